// The Panorama Image Options dialog opened by "Panorama Settings": what it
// shows from the window's members and what OK stores back.
#include <cmath>

#include "app/PanoramaOptions.h"
#include "tests/app/handler_test_support.h"

namespace {

// The tests press the settings button of the main window with a scripted user queued beforehand,
// then compare the window's members, which hold radians, with the dialog's texts, which show
// degrees. Open queues the script, clicks and returns what the controls held before the edit,
// while Type builds the common edit. Several tests open the dialog twice: first with OK to store
// values, then with Cancel to read them back without changing them.
constexpr double kPi = 3.141592653589793;

struct Shown {
  std::string xFov, top, bottom;
  // -1 is no check state, so a field the script never filled cannot pass for BST_UNCHECKED, which
  // is 0.
  int spherical = -1, cylindrical = -1, flat = -1, useDirect3D = -1;
  bool useDirect3DEnabled = false;
};

class PanoramaOptionsTest : public HandlerTest {
 protected:
  static std::string TextOf(CDialog& d, int id) {
    CString text;
    d.GetDlgItem(id)->GetWindowText(text);
    return text.Str();
  }
  static int CheckOf(CDialog& d, int id) { return static_cast<CButton*>(d.GetDlgItem(id))->GetCheck(); }
  // Opens the dialog, records what it shows, lets `edit` change it and
  // presses OK (or Cancel).
  Shown Open(const std::function<void(CDialog&)>& edit = {}, bool ok = true) {
    // The script fills this by reference. That works because the dialog runs and closes inside the
    // Click below, while this frame still exists.
    Shown shown;
    Backend().QueueDialog([&](CDialog& d) {
      shown.xFov = TextOf(d, IDC_PANO_XFOV);
      shown.top = TextOf(d, IDC_PANO_YTOP);
      shown.bottom = TextOf(d, IDC_PANO_YBOTTOM);
      shown.spherical = CheckOf(d, IDC_PANO_SPHERICAL);
      shown.cylindrical = CheckOf(d, IDC_PANO_CYLINDRICAL);
      shown.flat = CheckOf(d, IDC_PANO_FLAT);
      shown.useDirect3D = CheckOf(d, IDC_PANO_USE_DIRECT3D);
      shown.useDirect3DEnabled = d.GetDlgItem(IDC_PANO_USE_DIRECT3D)->IsWindowEnabled();
      // The edit comes after the readings, so the result describes the dialog as it opened, even
      // when the edit changes the same controls.
      if (edit) edit(d);
      UserClickButton(d.GetDlgItem(ok ? IDOK : IDCANCEL));
    });
    Click(IDC_PANORAMA_SETTINGS);
    // A script still in the queue would mean that the click opened no dialog, and the readings
    // would be the starting values of Shown.
    EXPECT_EQ(Backend().PendingActions(), 0u);
    EXPECT_TRUE(Backend().ScriptErrors().empty());
    return shown;
  }
  // The returned function outlives this call, so it captures its arguments by value. A radio of 0
  // leaves the projection alone and an empty xFov leaves that box alone, so an empty horizontal
  // extent cannot be typed through this helper.
  static std::function<void(CDialog&)> Type(std::string top, std::string bottom, int radio = 0,
                                            std::string xFov = "") {
    return [=](CDialog& d) {
      UserTypeText(d.GetDlgItem(IDC_PANO_YTOP), top.c_str());
      UserTypeText(d.GetDlgItem(IDC_PANO_YBOTTOM), bottom.c_str());
      if (!xFov.empty()) UserTypeText(d.GetDlgItem(IDC_PANO_XFOV), xFov.c_str());
      if (radio) UserClickButton(d.GetDlgItem(radio));
    };
  }
};

TEST_F(PanoramaOptionsTest, FirstOpeningShowsTheStartDescription) {
  const Shown s = Open({}, false);
  EXPECT_EQ(Backend().DialogsRun(), (std::vector<UINT>{IDD_PANORAMA_OPTIONS}));
  EXPECT_EQ(s.xFov, "360.00");
  EXPECT_EQ(s.top, "90.00");
  EXPECT_EQ(s.bottom, "-90.00");
  EXPECT_EQ(s.spherical, BST_CHECKED);
  EXPECT_EQ(s.cylindrical, BST_UNCHECKED);
  EXPECT_EQ(s.flat, BST_UNCHECKED);
  EXPECT_EQ(s.useDirect3D, BST_CHECKED);  // the device is ready here
  EXPECT_TRUE(s.useDirect3DEnabled);
  // Cancel kept everything.
  EXPECT_EQ(Dlg().m_panoFovX, 6.2831855f);
  EXPECT_EQ(Dlg().m_panoFovY, 3.1415927f);
  EXPECT_EQ(Dlg().m_useDirect3D, TRUE);
}

TEST_F(PanoramaOptionsTest, TopAndBottomAnglesRoundTrip) {
  Open(Type("60", "-30"));
  // The extent is 60 - (-30) = 90 degrees, or pi/2. The middle lies at (60 - 30) / 2 = 15 degrees,
  // or pi/12, and is stored with the opposite sign: a centre above the horizon is negative.
  EXPECT_NEAR(Dlg().m_panoFovY, kPi / 2, 1e-6);
  EXPECT_NEAR(Dlg().m_panoCenterY, -kPi / 12, 1e-6);
  EXPECT_NEAR(Dlg().m_panoFovX, 2 * kPi, 1e-6);  // "360.00" read back
  EXPECT_EQ(Dlg().m_panoProjection, 0);
  const Shown again = Open({}, false);
  EXPECT_EQ(again.top, "60.00");
  EXPECT_EQ(again.bottom, "-30.00");
}

TEST_F(PanoramaOptionsTest, SwappedAnglesKeepTheExtentAndTheCentre) {
  Open(Type("-90", "90"));
  // -90 - 90 gives -180, but the extent is stored as its size, pi. The order typed is therefore
  // lost, and the dialog reopens with the larger angle on top.
  EXPECT_NEAR(Dlg().m_panoFovY, kPi, 1e-6);
  EXPECT_EQ(Dlg().m_panoCenterY, 0.0f);
  const Shown again = Open({}, false);
  EXPECT_EQ(again.top, "90.00");
  EXPECT_EQ(again.bottom, "-90.00");
}

TEST_F(PanoramaOptionsTest, ProjectionRadioButtonsStoreTheirKind) {
  struct Case {
    int radio;
    int stored;
    int shownRadio;
  };
  // Cubic and radial have no stored value of their own: both store 0, so the dialog reopens with
  // spherical checked.
  const Case cases[] = {{IDC_PANO_CYLINDRICAL, 1, IDC_PANO_CYLINDRICAL},
                        {IDC_PANO_CUBIC, 0, IDC_PANO_SPHERICAL},
                        {IDC_PANO_FLAT, 2, IDC_PANO_FLAT},
                        {IDC_PANO_RADIAL, 0, IDC_PANO_SPHERICAL},
                        {IDC_PANO_SPHERICAL, 0, IDC_PANO_SPHERICAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    // The start value always differs from the expected one, 2 where 1 is expected and 1 otherwise,
    // so a member that OK left untouched cannot pass.
    Dlg().m_panoProjection = c.stored == 1 ? 2 : 1;  // something else before
    Open(Type("90", "-90", c.radio));
    EXPECT_EQ(Dlg().m_panoProjection, c.stored);
    const Shown again = Open({}, false);
    EXPECT_EQ(again.spherical, c.shownRadio == IDC_PANO_SPHERICAL ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(again.cylindrical, c.shownRadio == IDC_PANO_CYLINDRICAL ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(again.flat, c.shownRadio == IDC_PANO_FLAT ? BST_CHECKED : BST_UNCHECKED);
  }
}

TEST_F(PanoramaOptionsTest, FlatTakesTheHorizontalExtentFromThePanoramaAspect) {
  // 640 by 320 supplies the factor 2 in the expected angle; 45 and -45 make the half extent 45
  // degrees, whose tangent is 1.
  Dlg().m_panoramaImage.Allocate(640, 320);
  Open(Type("45", "-45", IDC_PANO_FLAT, "10"));
  EXPECT_EQ(Dlg().m_panoProjection, 2);
  CString degrees;
  degrees.Format("%0.2f", Dlg().m_panoFovX * 180.0 / kPi);
  EXPECT_EQ(degrees.Str(), "126.87");  // 2 atan(tan 45° · 2), not the typed 10
  EXPECT_EQ(Open({}, false).xFov, "126.87");
}

// No picture, no aspect: the typed horizontal extent is kept rather than
// dividing by a zero height.
TEST_F(PanoramaOptionsTest, FlatWithoutPanoramaKeepsTheTypedHorizontalExtent) {
  ASSERT_EQ(Dlg().m_panoramaImage.m_rows, nullptr);
  Open(Type("30", "-30", IDC_PANO_FLAT, "100"));
  EXPECT_EQ(Dlg().m_panoProjection, 2);
  // The expected value is narrowed to float because the comparison is exact and the member holds a
  // float.
  EXPECT_EQ(Dlg().m_panoFovX, static_cast<float>(100 * kPi / 180));
  EXPECT_TRUE(std::isfinite(Dlg().m_panoFovX));
}

TEST_F(PanoramaOptionsTest, UseDirect3DFollowsTheCheckBoxAndTextReadsAsZero) {
  Open([](CDialog& d) {
    UserClickButton(d.GetDlgItem(IDC_PANO_USE_DIRECT3D));
    UserTypeText(d.GetDlgItem(IDC_PANO_XFOV), "wide");
  });
  EXPECT_EQ(Dlg().m_useDirect3D, FALSE);
  EXPECT_EQ(Dlg().m_panoFovX, 0.0f);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Open({}, false).useDirect3D, BST_UNCHECKED);
  // The box opens unchecked from the stored FALSE, so one more click turns it on again.
  Open([](CDialog& d) { UserClickButton(d.GetDlgItem(IDC_PANO_USE_DIRECT3D)); });
  EXPECT_EQ(Dlg().m_useDirect3D, TRUE);
}

}  // namespace
