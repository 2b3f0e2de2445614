/*
 * Checks drawing through device contexts by reading the bytes of the dialog's client target
 * afterwards. CClientDC and GetDC both draw into that one target, so results are visible in memory
 * at once. Pixels that nothing has drawn on keep the face colour, whose bytes read 240, and the
 * tests use this to find writes that went too far.
 */
#include "platform/win/dc.h"

#include <gtest/gtest.h>

#include "tests/platform/win/test_dialog.h"

namespace {

class DcTest : public TestDialogTest {
 protected:
  // Points at the blue byte of a pixel; green and red follow. There is no range check, so x and y
  // must lie inside the target.
  const BYTE* Pixel(int x, int y) {
    const PixelTarget& t = m_dlg.State()->client;
    return t.bits + y * t.pitch + x * 4;
  }
};

TEST_F(DcTest, ClientTargetIsBgrxAtClientSizeStartingWithTheFaceColour) {
  const PixelTarget& t = m_dlg.State()->client;
  EXPECT_EQ(t.width, 300);
  EXPECT_EQ(t.height, 163);
  // 300 pixels of 4 bytes, with no padding at the row end.
  EXPECT_EQ(t.pitch, 1200);
  EXPECT_EQ(Pixel(299, 162)[0], 240);
}

TEST_F(DcTest, ClientDcDrawsIntoTheWindowsTarget) {
  {
    CClientDC dc(&m_dlg);
    ASSERT_NE(dc.GetSafeHdc(), nullptr);
    // The right and bottom edges are excluded, so this fills pixels 10 and 11 of row 20 and leaves
    // 12 alone.
    dc.FillSolidRect(RECT{10, 20, 12, 21}, RGB(0x11, 0x22, 0x33));
  }
  EXPECT_EQ(Pixel(10, 20)[0], 0x33);  // blue first
  EXPECT_EQ(Pixel(10, 20)[1], 0x22);
  EXPECT_EQ(Pixel(10, 20)[2], 0x11);
  EXPECT_EQ(Pixel(12, 20)[0], 240);
  CDC* dc = m_dlg.GetDC();
  ASSERT_NE(dc, nullptr);
  // The context refers to the window's own pixels, not to a copy.
  EXPECT_EQ(dc->m_hDC->target.bits, m_dlg.State()->client.bits);
  EXPECT_EQ(m_dlg.ReleaseDC(dc), 1);
}

TEST_F(DcTest, ControlsHaveNoClientTarget) {
  EXPECT_EQ(m_dlg.GetDlgItem(kCheck)->GetDC(), nullptr);
  EXPECT_EQ(GetDC(nullptr), nullptr);
}

TEST_F(DcTest, DrawIconLeavesMaskedPixelsAlone) {
  HICON icon = LoadIconResource(128);
  ASSERT_NE(icon, nullptr);
  // A second load gives the same handle.
  EXPECT_EQ(LoadIconResource(128), icon);
  EXPECT_EQ(LoadIconResource(129), nullptr);
  CClientDC dc(&m_dlg);
  EXPECT_TRUE(dc.DrawIcon(4, 5, icon));
  EXPECT_EQ(Pixel(4, 5)[2], 0xFF);  // red at the top left
  EXPECT_EQ(Pixel(4, 5)[0], 0x00);
  EXPECT_EQ(Pixel(5, 5)[1], 0xFF);  // green to its right
  EXPECT_EQ(Pixel(4, 6)[0], 0xFF);  // blue below
  EXPECT_EQ(Pixel(5, 6)[0], 240);   // transparent: the face colour stays
  // Clipped at the edges: only the pixels inside the target are written.
  EXPECT_TRUE(dc.DrawIcon(299, 162, icon));
  // Only the icon's top left pixel fits at the last corner, and it is red.
  EXPECT_EQ(Pixel(299, 162)[2], 0xFF);
  EXPECT_TRUE(dc.DrawIcon(-1, -1, icon));
  EXPECT_EQ(Pixel(0, 0)[2], 240);  // the icon's masked corner lands there
}

TEST_F(DcTest, PaintDcMarksTheWindowPainted) {
  m_dlg.Invalidate();
  EXPECT_TRUE(m_dlg.State()->needsPaint);
  { CPaintDC dc(&m_dlg); }
  EXPECT_FALSE(m_dlg.State()->needsPaint);
}

TEST(SystemMetrics, IconsAre32Square) {
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
}

}  // namespace
