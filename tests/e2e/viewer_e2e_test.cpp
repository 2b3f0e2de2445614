// The real viewer under Xvfb and the openbox window manager, driven with
// xdotool: left and right drags turn and zoom the view, an arrow key reaches
// the focused exposure slider, the exposure label moves under "Auto", File >
// Exit and Ctrl+Q end with status 0 and Escape does not; Ctrl+K opens the
// Camera and Keyframes panel, whose Add button adds a keyframe; a zoom-out
// held for 15 s leaves a view that still turns; the status bar reads the
// texel under the pointer (read back with tesseract); an idle viewer uses
// under 2 % of a core. The view is measured by the red pillar that the sample
// shows straight ahead. The windows are moved so that their client areas
// start at known screen points.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <sstream>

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

// The exit status of `pid` within `timeout`, or -1 (the process is then
// killed); with `killLate` false, -2 for a process still running.
int WaitExit(pid_t pid, std::chrono::milliseconds timeout, bool killLate = true) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < end);
  if (!killLate) return -2;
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
    m_xvfb = Spawn({"Xvfb", m_display, "-screen", "0", "1400x900x24", "-nolisten", "tcp"}, {},
                   (m_dir / "xvfb.log").string());
    ASSERT_GT(m_xvfb, 0);
    for (int i = 0; i < 100 && Tool("xdotool getdisplaygeometry").empty(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(Tool("xdotool getdisplaygeometry").empty()) << "Xvfb did not start";
    // Users run the viewer under a window manager: decorations, placement and focus are its.
    if (!HaveTool("openbox")) GTEST_SKIP() << "openbox is not installed";
    m_wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + m_display}, (m_dir / "openbox.log").string());
    ASSERT_GT(m_wm, 0);
    for (int i = 0; i < 100 && Tool("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
  }
  void TearDown() override {
    if (m_viewer > 0) WaitExit(m_viewer, 0ms);
    if (m_wm > 0) {
      kill(m_wm, SIGTERM);
      WaitExit(m_wm, 2000ms);
    }
    if (m_xvfb > 0) {
      kill(m_xvfb, SIGTERM);
      WaitExit(m_xvfb, 2000ms);
    }
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
  }
  // What the viewer printed, for the message of a failed check on its exit.
  std::string ViewerLog() const { return "the viewer's output:\n" + FileText((m_dir / "viewer.log").string()); }
  std::string Tool(const std::string& command) { return RunCommand("DISPLAY=" + m_display + " " + command + " 2>/dev/null"); }
  Screenshot Shot(const char* name) {
    const std::string path = (m_dir / (std::string(name) + ".ppm")).string();
    Tool("import -window root -depth 8 ppm:" + path);
    Screenshot shot;
    EXPECT_TRUE(ReadPpm(path, shot)) << name;
    return shot;
  }
  void SaveForReadme(const char* name) {
    if (const char* dir = std::getenv("SKYVUE_SCREENSHOT_DIR")) {
      Tool("import -window root -crop " + std::to_string(m_windowWidth) + "x" + std::to_string(m_windowHeight) +
           "+" + std::to_string(kLeft) + "+" + std::to_string(kTop) + " " + (fs::path(dir) / name).string());
    }
  }

  // Starts the viewer with its profile in the test's folder, waits for its
  // window and puts the client area's top left at (kLeft, kTop).
  std::string Launch(const std::vector<std::string>& args) {
    const std::string log = (m_dir / "viewer.log").string();
    std::vector<std::string> argv{SKYVUE_VIEWER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    m_viewer = Spawn(argv,
                     {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (m_dir / "config").string()},
                     log);
    if (m_viewer <= 0) return "";
    const std::string window = WaitForWindow("Skyvue HDR");
    if (window.empty()) {
      ADD_FAILURE() << "no viewer window; " << ViewerLog();
      return "";
    }
    Tool("xdotool windowmove --sync " + window + " " + std::to_string(kLeft) + " " + std::to_string(kTop));
    std::this_thread::sleep_for(200ms);
    const std::string geometry = Tool("xdotool getwindowgeometry --shell " + window);
    m_windowWidth = std::stoi(geometry.substr(geometry.find("WIDTH=") + 6));
    m_windowHeight = std::stoi(geometry.substr(geometry.find("HEIGHT=") + 7));
    // The client area is 672 × 652 (the template's 632 rows and the status bar) under the menu bar.
    m_menuBar = m_windowHeight - 652;
    EXPECT_GE(m_menuBar, 0);
    m_viewLeft = kLeft + 16;
    m_viewTop = kTop + m_menuBar + 16;
    return window;
  }
  std::string WaitForWindow(const std::string& name) {
    std::string window;
    for (int i = 0; i < 600 && window.empty(); ++i) {
      window = Tool("xdotool search --onlyvisible --name '" + name + "'");
      if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    return window.substr(0, window.find('\n'));
  }
  // Waits until the pillar straight ahead shows (the map is loaded).
  Marker WaitForPillar() {
    Marker m;
    for (int i = 0; i < 100 && m.pixels <= 50; ++i) {
      std::this_thread::sleep_for(100ms);
      m = FindPillar(Shot("loading"), m_viewLeft, m_viewTop);
    }
    return m;
  }
  // The text tesseract reads in a screen rectangle, for each of a few ways of
  // enlarging it (small interface text reads better some ways than others).
  std::vector<std::string> ReadText(int x, int y, int w, int h) {
    std::vector<std::string> reads;
    const std::string crop = (m_dir / "crop.png").string();
    Tool("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
         std::to_string(y) + " +repage " + crop);
    for (const char* how : {"-resize 400% -colorspace Gray", "-resize 600% -colorspace Gray -threshold 60%",
                            "-filter Lanczos -resize 500% -colorspace Gray -level 20%,80%"}) {
      const std::string big = (m_dir / "big.png").string();
      RunCommand("convert " + crop + " " + how + " -bordercolor white -border 20 " + big);
      std::string text = RunCommand("tesseract " + big + " - --psm 7 -c tessedit_char_whitelist='0123456789.-/RGBazel ' 2>/dev/null");
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      reads.push_back(text);
    }
    return reads;
  }
  double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoll(field);
      if (i == 15) stime = std::stoll(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  static constexpr int kLeft = 40;
  static constexpr int kTop = 40;
  fs::path m_dir;
  std::string m_display;
  pid_t m_wm = -1;
  int m_menuBar = 0, m_viewLeft = 0, m_viewTop = 0;
  pid_t m_xvfb = -1;
  pid_t m_viewer = -1;
  int m_windowWidth = 0, m_windowHeight = 0;
};

TEST_F(ViewerEndToEnd, DragsTurnAndZoomTheViewAndExitEndsTheProgram) {
  // The viewer writes "debug.txt" into its working directory: keep it in ours.
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  const std::string window = Launch({SKYVUE_SAMPLE_PATH});
  ASSERT_FALSE(window.empty());
  const int centreX = m_viewLeft + 320, centreY = m_viewTop + 240;

  // The map is loaded once the pillar straight ahead shows.
  const Marker before = WaitForPillar();
  ASSERT_GT(before.pixels, 50) << "the pillar straight ahead is not in view";
  EXPECT_NEAR(before.x, centreX, 40);
  const Screenshot start = Shot("start");
  SaveForReadme("screenshot-e2e-start.png");

  // Under "Auto" the exposure keeps moving toward the sample's for seconds
  // (from 1, where it climbed with no map): the label changes.
  const int labelY = kTop + m_menuBar + 508;
  bool labelChanged = false;
  for (int i = 0; i < 50 && !labelChanged; ++i) {
    std::this_thread::sleep_for(100ms);
    labelChanged = !SameRegion(start, Shot("later"), kLeft + 12, labelY, 110, 14);
  }
  EXPECT_TRUE(labelChanged) << "the exposure label did not change";
  std::this_thread::sleep_for(1000ms);

  // At start an arrow key goes to the focused exposure slider, which switches
  // the exposure to "Manual": the two exposure buttons change their look.
  const Screenshot beforeKey = Shot("before-key");
  Tool("xdotool windowfocus --sync " + window + " key Right");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(SameRegion(beforeKey, Shot("after-key"), kLeft + 126, kTop + m_menuBar + 513, 114, 17))
      << "the arrow key did not reach the exposure slider";

  // Left drag to the right: the view turns right, the pillar moves left. The
  // drag acts as a rate, so the button is held until the turn shows (however
  // fast this machine draws).
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY) + " mousedown 1");
  Tool("xdotool mousemove " + std::to_string(centreX + 30) + " " + std::to_string(centreY));
  Marker turning = before;
  for (int i = 0; i < 60 && turning.pixels > 0 && turning.x > before.x - 15; ++i) {
    std::this_thread::sleep_for(100ms);
    turning = FindPillar(Shot("turning"), m_viewLeft, m_viewTop);
  }
  Tool("xdotool mouseup 1");
  std::this_thread::sleep_for(300ms);
  const Marker turned = FindPillar(Shot("turned"), m_viewLeft, m_viewTop);
  ASSERT_GT(turned.pixels, 0) << "the pillar left the view: the turn was far too fast";
  EXPECT_LT(turned.x, before.x - 10);
  // The drag ended with the button: the view stands still now.
  std::this_thread::sleep_for(300ms);
  const Marker still = FindPillar(Shot("still"), m_viewLeft, m_viewTop);
  EXPECT_NEAR(still.x, turned.x, 2.0);

  // Right drag downwards: the view zooms in, the pillar grows.
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY) + " mousedown 3");
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY + 60));
  Marker zooming = turned;
  for (int i = 0; i < 60 && zooming.pixels < turned.pixels * 1.5; ++i) {
    std::this_thread::sleep_for(100ms);
    zooming = FindPillar(Shot("zooming"), m_viewLeft, m_viewTop);
  }
  Tool("xdotool mouseup 3");
  std::this_thread::sleep_for(300ms);
  const Marker zoomed = FindPillar(Shot("zoomed"), m_viewLeft, m_viewTop);
  EXPECT_GT(zoomed.pixels, turned.pixels * 1.2);

  // File > Exit: the program ends with status 0.
  Tool("xdotool mousemove " + std::to_string(kLeft + 18) + " " + std::to_string(kTop + m_menuBar / 2) + " click 1");
  std::this_thread::sleep_for(300ms);
  SaveForReadme("screenshot-e2e-menu.png");
  Tool("xdotool key Up Return");
  EXPECT_EQ(WaitExit(m_viewer, 5000ms), 0) << ViewerLog();
  m_viewer = -1;
}

// What "make run" shows a new user: the sample with the mirror teapot in
// the middle of the view, reflecting the sky above the ground.
TEST_F(ViewerEndToEnd, FirstRunShowsTheSampleWithAMirrorTeapot) {
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  const std::string sampleDir = fs::path(SKYVUE_SAMPLE_PATH).parent_path().string();
  const std::string window =
      Launch({"--teapot", "--reflectance", "0.8", SKYVUE_SAMPLE_PATH, sampleDir + "/sample-diffuse.hdr"});
  ASSERT_FALSE(window.empty());
  // The maps are loaded once the pillar behind the teapot shows; then the
  // exposure settles for a moment.
  bool loaded = false;
  for (int i = 0; i < 100 && !loaded; ++i) {
    std::this_thread::sleep_for(100ms);
    loaded = FindPillar(Shot("loading"), m_viewLeft, m_viewTop).pixels > 20;
  }
  ASSERT_TRUE(loaded) << "the sample did not show";
  std::this_thread::sleep_for(2000ms);
  Shot("first-run");
  SaveForReadme("screenshot-viewer.png");
  // Turning the objects (the key "1", once the view has the focus) changes
  // the middle of the view, where the teapot stands, and not the sky around it.
  const int centreX = m_viewLeft + 320, centreY = m_viewTop + 240;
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
  EXPECT_TRUE(SameRegion(before, after, m_viewLeft + 10, m_viewTop + 10, 100, 60)) << "the background moved";
  // Escape no longer ends the program (a stray key would lose the keyframe
  // track); Ctrl+Q does, with status 0.
  Tool("xdotool windowfocus --sync " + window + " key Escape");
  EXPECT_EQ(WaitExit(m_viewer, 1500ms, false), -2) << "Escape ended the program";
  Tool("xdotool windowfocus --sync " + window + " key ctrl+q");
  const int status = WaitExit(m_viewer, 5000ms);
  m_viewer = -1;
  EXPECT_EQ(status, 0) << ViewerLog();
}

// Ctrl+K opens "Camera and Keyframes" beside the window; its Add button adds
// a keyframe to the main window's track ("/ 1" in its label), and ending the
// program then asks whether to save it first.
TEST_F(ViewerEndToEnd, PanelAddsAKeyframeAndEndingAsksToSaveIt) {
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  const std::string window = Launch({SKYVUE_SAMPLE_PATH});
  ASSERT_FALSE(window.empty());
  ASSERT_GT(WaitForPillar().pixels, 50);
  Tool("xdotool windowfocus --sync " + window + " key ctrl+k");
  const std::string panel = WaitForWindow("Camera and Keyframes");
  ASSERT_FALSE(panel.empty()) << "Ctrl+K opened no panel";
  // The panel's client area at a known place, right of the main window.
  const int panelLeft = kLeft + 700, panelTop = kTop;
  Tool("xdotool windowmove --sync " + panel + " " + std::to_string(panelLeft) + " " + std::to_string(panelTop));
  std::this_thread::sleep_for(500ms);
  // Places in the panel template (dialog units, 6 × 13 base units): the
  // count label at (228, 18) 30 × 8, Add at (196, 34) 38 × 14.
  const int labelX = panelLeft + 342, labelY = panelTop + 29, labelW = 45, labelH = 14;
  const Screenshot before = Shot("panel-before");
  SaveForReadme("screenshot-panel.png");
  Tool("xdotool mousemove " + std::to_string(panelLeft + 322) + " " + std::to_string(panelTop + 66) + " click 1");
  bool changed = false;
  for (int i = 0; i < 30 && !changed; ++i) {
    std::this_thread::sleep_for(100ms);
    changed = !SameRegion(before, Shot("panel-after"), labelX, labelY, labelW, labelH);
  }
  EXPECT_TRUE(changed) << "the keyframe count did not change";
  if (HaveTool("tesseract")) {
    const std::vector<std::string> reads = ReadText(labelX - 2, labelY - 2, labelW + 4, labelH + 4);
    EXPECT_TRUE(std::count(reads.begin(), reads.end(), "/1") > 0) << "read: " << reads[0] << " | " << reads[1];
  }
  // Escape closes the panel, not the program.
  Tool("xdotool windowfocus --sync " + panel + " key Escape");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(WaitExit(m_viewer, 500ms, false), -2) << "Escape ended the program";
  EXPECT_TRUE(Tool("xdotool search --onlyvisible --name 'Camera and Keyframes'").empty());
  // Ctrl+Q with an unsaved keyframe asks first; "No" ends with status 0.
  Tool("xdotool windowfocus --sync " + window + " key ctrl+q");
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(WaitExit(m_viewer, 200ms, false), -2) << "the program ended without asking";
  Tool("xdotool key alt+n");
  const int status = WaitExit(m_viewer, 5000ms);
  m_viewer = -1;
  EXPECT_EQ(status, 0) << ViewerLog();
}

// A zoom-out drag held for 15 s stops at the widest view the projection
// draws; the view still updates and still turns with a left drag.
TEST_F(ViewerEndToEnd, ALongZoomOutLeavesAViewThatStillTurns) {
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  const std::string window = Launch({SKYVUE_SAMPLE_PATH});
  ASSERT_FALSE(window.empty());
  ASSERT_GT(WaitForPillar().pixels, 50);
  const int centreX = m_viewLeft + 320, centreY = m_viewTop + 240;
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY) + " mousedown 3");
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY - 200));
  std::this_thread::sleep_for(15000ms);
  Tool("xdotool mouseup 3");
  std::this_thread::sleep_for(500ms);
  const Screenshot wide = Shot("wide");
  const Marker pillar = FindPillar(wide, m_viewLeft, m_viewTop);
  EXPECT_GT(pillar.pixels, 0) << "the pillar straight ahead is gone: the view no longer draws";
  // Turn: hold the left button right of where it was pressed until the view changes.
  Tool("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY) + " mousedown 1");
  Tool("xdotool mousemove " + std::to_string(centreX + 60) + " " + std::to_string(centreY));
  bool turned = false;
  for (int i = 0; i < 50 && !turned; ++i) {
    std::this_thread::sleep_for(100ms);
    turned = !SameRegion(wide, Shot("wide-turning"), m_viewLeft, m_viewTop + 100, 640, 280);
  }
  Tool("xdotool mouseup 1");
  EXPECT_TRUE(turned) << "the view did not turn after the long zoom";
  const Marker moved = FindPillar(Shot("wide-turned"), m_viewLeft, m_viewTop);
  if (pillar.pixels > 0 && moved.pixels > 0) {
    EXPECT_LT(moved.x, pillar.x);
  }
  Tool("xdotool windowfocus --sync " + window + " key ctrl+q");
  EXPECT_EQ(WaitExit(m_viewer, 5000ms), 0) << ViewerLog();
  m_viewer = -1;
}

// A cross whose every texel is (0.5, 0.5, 0.5) but for the +x face, which
// faces the start-up view: under the pointer the status bar reads that face's
// value as the file holds it.
TEST_F(ViewerEndToEnd, StatusBarReadsTheTexelUnderThePointer) {
  if (!HaveTool("tesseract") || !HaveTool("convert")) GTEST_SKIP() << "tesseract or ImageMagick is not installed";
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  // A flat (uncompressed) Radiance file, 24 × 32: faces of 8 texels. Cross
  // cell (1, 1) is world +x. RGBE: 3.0 = 192 · 2^(130 - 136); the reader
  // takes the texel centre, (m + 0.5) / 256 · 2^(e - 128).
  const int face = 8, width = 3 * face, height = 4 * face;
  std::string bytes = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                      std::to_string(width) + "\n";
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const bool plusX = row / face == 1 && column / face == 1;
      const unsigned char texel[4] = {static_cast<unsigned char>(plusX ? 192 : 128),
                                      static_cast<unsigned char>(plusX ? 96 : 128),
                                      static_cast<unsigned char>(plusX ? 48 : 128),
                                      static_cast<unsigned char>(plusX ? 130 : 128)};
      bytes.append(reinterpret_cast<const char*>(texel), 4);
    }
  const std::string cross = (m_dir / "marked.hdr").string();
  std::ofstream(cross, std::ios::binary) << bytes;
  const std::string window = Launch({cross});
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1500ms);
  Tool("xdotool mousemove " + std::to_string(m_viewLeft + 320) + " " + std::to_string(m_viewTop + 240));
  std::this_thread::sleep_for(500ms);
  SaveForReadme("screenshot-status.png");
  // The status bar's first part: under the view, 20 rows, the first 560 columns.
  const std::vector<std::string> reads = ReadText(kLeft + 2, kTop + m_menuBar + 632 + 1, 560, 18);
  // (192.5 / 256) · 4, (96.5 / 256) · 4, (48.5 / 256) · 4.
  const std::string expected = "R3.008G1.508B0.758";
  bool found = false;
  for (const std::string& r : reads) found = found || r.find(expected) != std::string::npos;
  EXPECT_TRUE(found) << "read: " << reads[0] << " | " << reads[1] << " | " << reads[2];
  bool centre = false;  // the view's centre looks along azimuth 0, elevation 0
  for (const std::string& r : reads) centre = centre || r.rfind("az0.", 0) == 0 || r.rfind("az-0.", 0) == 0;
  EXPECT_TRUE(centre) << reads[0];
  Tool("xdotool windowfocus --sync " + window + " key ctrl+q");
  EXPECT_EQ(WaitExit(m_viewer, 5000ms), 0) << ViewerLog();
  m_viewer = -1;
}

// Once the automatic exposure has settled and nothing moves, the viewer
// draws nothing: below 2 % of a core over 10 s.
TEST_F(ViewerEndToEnd, AnIdleViewerUsesUnderTwoPercentOfACore) {
#if defined(__SANITIZE_ADDRESS__)
  // The budget is the optimised viewer's; instrumented ticks cost several
  // times as much, and the release run of this test holds the bound.
  GTEST_SKIP() << "idle CPU is measured on the optimised build";
#endif
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  const std::string window = Launch({SKYVUE_SAMPLE_PATH});
  ASSERT_FALSE(window.empty());
  ASSERT_GT(WaitForPillar().pixels, 50);
  Tool("xdotool mousemove 1 " + std::to_string(kTop + 800));  // the pointer over nothing of ours
  // Settled: the exposure label stays the same for 3 s running.
  Screenshot last = Shot("settling");
  int stillFor = 0;
  for (int i = 0; i < 120 && stillFor < 30; ++i) {
    std::this_thread::sleep_for(100ms);
    const Screenshot now = Shot("settling");
    stillFor = SameRegion(last, now, kLeft + 12, kTop + m_menuBar + 508, 110, 14) ? stillFor + 1 : 0;
    last = now;
  }
  ASSERT_GE(stillFor, 30) << "the automatic exposure did not settle";
  const double start = CpuSeconds(m_viewer);
  std::this_thread::sleep_for(10000ms);
  const double used = CpuSeconds(m_viewer) - start;
  std::printf("idle: %.3f s of CPU in 10 s\n", used);
  EXPECT_LT(used, 0.2) << used * 10.0 << " % of a core";
  // Still alive: Ctrl+Q ends it.
  Tool("xdotool windowfocus --sync " + window + " key ctrl+q");
  EXPECT_EQ(WaitExit(m_viewer, 5000ms), 0) << ViewerLog();
  m_viewer = -1;
}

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
  const std::string window = Launch({world});
  ASSERT_FALSE(window.empty());
  // Shown once the view holds many distinct colours; then the exposure settles.
  auto distinctColours = [&](const Screenshot& shot) {
    std::vector<bool> seen(1 << 15, false);
    int count = 0;
    for (int y = m_viewTop; y < m_viewTop + 480 && y < shot.height; y += 3)
      for (int x = m_viewLeft; x < m_viewLeft + 640 && x < shot.width; x += 3) {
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
  EXPECT_GE(colours, 200) << "the world map did not show; " << ViewerLog();
  std::this_thread::sleep_for(2000ms);
  SaveForReadme("screenshot-openexr.png");
  Tool("xdotool windowfocus --sync " + window + " key ctrl+q");
  EXPECT_EQ(WaitExit(m_viewer, 5000ms), 0) << ViewerLog();
  m_viewer = -1;
}

}  // namespace
