// The real viewer under Xvfb, driven with xdotool: left and right drags turn
// and zoom the view, an arrow key reaches the focused exposure slider, the
// exposure label moves under "Auto", and File > Exit ends with status 0.
// The view is measured by the red pillar that the sample shows straight ahead.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The extra entries replace inherited ones of the same name (the test
  // runner sets QT_QPA_PLATFORM=offscreen, which the real window must not get).
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extraEnv) replaced = replaced || x.compare(0, name.size(), name) == 0;
    if (!replaced) envStore.push_back(entry);
  }
  for (const std::string& e : extraEnv) envStore.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status of `pid` within `timeout`, or -1 (the process is then killed).
int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM written by ImageMagick's import.
bool ReadPpm(const std::string& path, Screenshot& shot) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> shot.width >> shot.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || shot.width <= 0 || shot.height <= 0) return false;
  shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
  in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  return static_cast<bool>(in);
}

// Centre x and pixel count of the red pillar inside the view rectangle.
struct Marker {
  double x = -1;
  int pixels = 0;
};

Marker FindPillar(const Screenshot& shot, int left, int top) {
  Marker m;
  if (shot.rgb.empty()) return m;
  double sum = 0;
  for (int y = top; y < top + 480 && y < shot.height; ++y)
    for (int x = left; x < left + 640 && x < shot.width; ++x) {
      const unsigned char* p = shot.At(x, y);
      if (p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2]) {
        sum += x;
        ++m.pixels;
      }
    }
  if (m.pixels) m.x = sum / m.pixels;
  return m;
}

bool SameRegion(const Screenshot& a, const Screenshot& b, int x0, int y0, int w, int h) {
  if (a.width < x0 + w || a.height < y0 + h || b.width < x0 + w || b.height < y0 + h) return false;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c)
        if (a.At(x, y)[c] != b.At(x, y)[c]) return false;
  return true;
}

class ViewerEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    m_dir = fs::temp_directory_path() / ("skyvue-e2e-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    // A display number no other server holds.
    for (int n = 140; n < 200; ++n) {
      if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock") && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
        m_display = ":" + std::to_string(n);
        break;
      }
    }
    ASSERT_FALSE(m_display.empty());
    m_xvfb = Spawn({"Xvfb", m_display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                   (m_dir / "xvfb.log").string());
    ASSERT_GT(m_xvfb, 0);
    for (int i = 0; i < 100 && Tool("xdotool getdisplaygeometry").empty(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(Tool("xdotool getdisplaygeometry").empty()) << "Xvfb did not start";
  }
  void TearDown() override {
    if (m_viewer > 0) WaitExit(m_viewer, 0ms);
    if (m_xvfb > 0) {
      kill(m_xvfb, SIGTERM);
      WaitExit(m_xvfb, 2000ms);
    }
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
  }
  std::string Tool(const std::string& command) { return RunCommand("DISPLAY=" + m_display + " " + command + " 2>/dev/null"); }
  Screenshot Shot(const char* name) {
    const std::string path = (m_dir / (std::string(name) + ".ppm")).string();
    Tool("import -window root -depth 8 ppm:" + path);
    Screenshot shot;
    EXPECT_TRUE(ReadPpm(path, shot)) << name;
    return shot;
  }
  // The viewer's window moved to the top-left corner, its size taken; "" when
  // none appears.
  std::string WaitForWindow() {
    std::string window;
    for (int i = 0; i < 600 && window.empty(); ++i) {
      window = Tool("xdotool search --onlyvisible --name 'Skyvue HDR'");
      if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    if (window.empty()) return window;
    window = window.substr(0, window.find('\n'));
    Tool("xdotool windowmove " + window + " 0 0");
    const std::string geometry = Tool("xdotool getwindowgeometry --shell " + window);
    m_windowWidth = std::stoi(geometry.substr(geometry.find("WIDTH=") + 6));
    m_windowHeight = std::stoi(geometry.substr(geometry.find("HEIGHT=") + 7));
    return window;
  }
  void SaveForReadme(const char* name) {
    if (const char* dir = std::getenv("SKYVUE_SCREENSHOT_DIR")) {
      Tool("import -window root -crop " + std::to_string(m_windowWidth) + "x" + std::to_string(m_windowHeight) +
           "+0+0 " + (fs::path(dir) / name).string());
    }
  }

  fs::path m_dir;
  std::string m_display;
  pid_t m_xvfb = -1;
  pid_t m_viewer = -1;
  int m_windowWidth = 0, m_windowHeight = 0;
};

TEST_F(ViewerEndToEnd, DragsTurnAndZoomTheViewAndExitEndsTheProgram) {
  const std::string log = (m_dir / "viewer.log").string();
  // The viewer writes "debug.txt" into its working directory: keep it in ours.
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  m_viewer = Spawn({SKYVUE_VIEWER_PATH, SKYVUE_SAMPLE_PATH}, {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb"}, log);
  ASSERT_GT(m_viewer, 0);
  std::string window;
  for (int i = 0; i < 600 && window.empty(); ++i) {
    window = Tool("xdotool search --onlyvisible --name 'Skyvue HDR'");
    if (window.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(window.empty()) << "no viewer window; its output:\n" << FileText(log);
  window = window.substr(0, window.find('\n'));
  Tool("xdotool windowmove " + window + " 0 0");
  const std::string geometry = Tool("xdotool getwindowgeometry --shell " + window);
  ASSERT_NE(geometry.find("HEIGHT="), std::string::npos);
  m_windowWidth = std::stoi(geometry.substr(geometry.find("WIDTH=") + 6));
  m_windowHeight = std::stoi(geometry.substr(geometry.find("HEIGHT=") + 7));
  // The client area is 672 × 632 under the menu bar; the view sits at (16, 16) in it.
  const int menuBar = m_windowHeight - 632;
  ASSERT_GE(menuBar, 0);
  const int viewLeft = 16, viewTop = 16 + menuBar;
  const int centreX = viewLeft + 320, centreY = viewTop + 240;

  // The map is loaded once the pillar straight ahead shows.
  Screenshot start;
  Marker before;
  for (int i = 0; i < 100 && before.pixels <= 50; ++i) {
    std::this_thread::sleep_for(100ms);
    start = Shot("start");
    before = FindPillar(start, viewLeft, viewTop);
  }
  ASSERT_GT(before.pixels, 50) << "the pillar straight ahead is not in view";
  EXPECT_NEAR(before.x, centreX, 40);
  SaveForReadme("screenshot-e2e-start.png");

  // Under "Auto" the exposure keeps moving toward the sample's for seconds
  // (from 1, where it climbed with no map): the label changes.
  bool labelChanged = false;
  for (int i = 0; i < 50 && !labelChanged; ++i) {
    std::this_thread::sleep_for(100ms);
    labelChanged = !SameRegion(start, Shot("later"), 12, menuBar + 508, 110, 14);
  }
  EXPECT_TRUE(labelChanged) << "the exposure label did not change";
  std::this_thread::sleep_for(1000ms);

  // At start an arrow key goes to the focused exposure slider, which switches
  // the exposure to "Manual": the two exposure buttons change their look.
  const Screenshot beforeKey = Shot("before-key");
  Tool("xdotool windowfocus --sync " + window + " key Right");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(SameRegion(beforeKey, Shot("after-key"), 126, menuBar + 513, 114, 17))
      << "the arrow key did not reach the exposure slider";

  // Left drag to the right: the view turns right, the pillar moves left. The
  // drag acts as a rate, so the button is held until the turn shows (however
  // fast this machine draws).
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY) + " mousedown 1");
  Tool("xdotool mousemove " + std::to_string(centreX + 30) + " " + std::to_string(centreY));
  Marker turning = before;
  for (int i = 0; i < 60 && turning.pixels > 0 && turning.x > before.x - 15; ++i) {
    std::this_thread::sleep_for(100ms);
    turning = FindPillar(Shot("turning"), viewLeft, viewTop);
  }
  Tool("xdotool mouseup 1");
  std::this_thread::sleep_for(300ms);
  const Marker turned = FindPillar(Shot("turned"), viewLeft, viewTop);
  ASSERT_GT(turned.pixels, 0) << "the pillar left the view: the turn was far too fast";
  EXPECT_LT(turned.x, before.x - 10);
  // The drag ended with the button: the view stands still now.
  std::this_thread::sleep_for(300ms);
  const Marker still = FindPillar(Shot("still"), viewLeft, viewTop);
  EXPECT_NEAR(still.x, turned.x, 2.0);

  // Right drag downwards: the view zooms in, the pillar grows.
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY) + " mousedown 3");
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY + 60));
  Marker zooming = turned;
  for (int i = 0; i < 60 && zooming.pixels < turned.pixels * 1.5; ++i) {
    std::this_thread::sleep_for(100ms);
    zooming = FindPillar(Shot("zooming"), viewLeft, viewTop);
  }
  Tool("xdotool mouseup 3");
  std::this_thread::sleep_for(300ms);
  const Marker zoomed = FindPillar(Shot("zoomed"), viewLeft, viewTop);
  EXPECT_GT(zoomed.pixels, turned.pixels * 1.2);

  // File > Exit: the program ends with status 0.
  Tool("xdotool mousemove 18 " + std::to_string(menuBar / 2) + " click 1");
  std::this_thread::sleep_for(300ms);
  SaveForReadme("screenshot-e2e-menu.png");
  Tool("xdotool key Up Return");
  EXPECT_EQ(WaitExit(m_viewer, 5000ms), 0);
  m_viewer = -1;
}

// What "make run" shows a new user: the sample with the mirror teapot in
// the middle of the view, reflecting the sky above the ground.
TEST_F(ViewerEndToEnd, FirstRunShowsTheSampleWithAMirrorTeapot) {
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  const std::string sampleDir = fs::path(SKYVUE_SAMPLE_PATH).parent_path().string();
  m_viewer = Spawn({SKYVUE_VIEWER_PATH, "--teapot", "--reflectance", "0.8", SKYVUE_SAMPLE_PATH,
                    sampleDir + "/sample-diffuse.hdr"},
                   {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb"}, (m_dir / "viewer.log").string());
  ASSERT_GT(m_viewer, 0);
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << "no viewer window; its output:\n" << FileText((m_dir / "viewer.log").string());
  const int viewTop = 16 + m_windowHeight - 632;
  // The maps are loaded once the pillar behind the teapot shows; then the
  // exposure settles for a moment.
  bool loaded = false;
  for (int i = 0; i < 100 && !loaded; ++i) {
    std::this_thread::sleep_for(100ms);
    loaded = FindPillar(Shot("loading"), 16, viewTop).pixels > 20;
  }
  ASSERT_TRUE(loaded) << "the sample did not show";
  std::this_thread::sleep_for(2000ms);
  Shot("first-run");
  SaveForReadme("screenshot-viewer.png");
  // Turning the objects (the key "1", once the view has the focus) changes
  // the middle of the view, where the teapot stands, and not the sky around it.
  const int centreX = 16 + 320, centreY = viewTop + 240;
  // First hold the exposure still: an arrow key on the focused exposure slider
  // switches it to "Manual".
  Tool("xdotool windowfocus --sync " + window + " key Right");
  std::this_thread::sleep_for(300ms);
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY) + " click 1");
  std::this_thread::sleep_for(300ms);
  const Screenshot before = Shot("before-turn");
  Tool("xdotool windowfocus --sync " + window + " key 1");
  std::this_thread::sleep_for(500ms);
  const Screenshot after = Shot("after-turn");
  EXPECT_FALSE(SameRegion(before, after, centreX - 60, centreY - 40, 120, 80)) << "no object turned in the middle";
  EXPECT_TRUE(SameRegion(before, after, 16 + 10, viewTop + 10, 100, 60)) << "the background moved";
  // Esc ends the program (status 0).
  Tool("xdotool windowfocus --sync " + window + " key Escape");
  const int status = WaitExit(m_viewer, 5000ms);
  m_viewer = -1;
  EXPECT_EQ(status, 0);
}

}  // namespace

// A real latitude-longitude OpenEXR world map of Debian's blender-data, named
// on the command line, fills the view (a failed load leaves it black).
TEST_F(ViewerEndToEnd, AnOpenExrWorldMapOpensFromTheCommandLine) {
  std::string world;
  if (fs::exists("/usr/share/blender/datafiles/studiolights/world/forest.exr"))
    world = "/usr/share/blender/datafiles/studiolights/world/forest.exr";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/share/blender", ec)) {
    const fs::path versioned = entry.path() / "datafiles/studiolights/world/forest.exr";
    if (world.empty() && fs::exists(versioned, ec)) world = versioned.string();
  }
  if (world.empty()) GTEST_SKIP() << "blender-data is not installed";
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  m_viewer = Spawn({SKYVUE_VIEWER_PATH, world}, {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb"},
                   (m_dir / "viewer.log").string());
  ASSERT_GT(m_viewer, 0);
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << "no viewer window; its output:\n" << FileText((m_dir / "viewer.log").string());
  const int viewTop = 16 + m_windowHeight - 632;
  // Shown once the view holds many distinct colours; then the exposure settles.
  auto distinctColours = [&](const Screenshot& shot) {
    std::vector<bool> seen(1 << 15, false);
    int count = 0;
    for (int y = viewTop; y < viewTop + 480 && y < shot.height; y += 3)
      for (int x = 16; x < 16 + 640 && x < shot.width; x += 3) {
        const unsigned char* p = shot.At(x, y);
        const int key = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
        if (!seen[key]) {
          seen[key] = true;
          ++count;
        }
      }
    return count;
  };
  int colours = 0;
  for (int i = 0; i < 100 && colours < 200; ++i) {
    std::this_thread::sleep_for(100ms);
    colours = distinctColours(Shot("loading"));
  }
  EXPECT_GE(colours, 200) << "the world map did not show; the viewer's output:\n"
                          << FileText((m_dir / "viewer.log").string());
  std::this_thread::sleep_for(2000ms);
  SaveForReadme("screenshot-openexr.png");
  Tool("xdotool windowfocus --sync " + window + " key Escape");
  EXPECT_EQ(WaitExit(m_viewer, 5000ms), 0);
  m_viewer = -1;
}
