/*
 * Checks the basic value types: points, rectangles, strings and the packing of words into message
 * parameters.
 */
#include "platform/win/afx_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CPoint, UnpacksSignedSixteenBitCoordinates) {
  // As a WORD, -7 is 65529; it must be sign-extended when unpacked, or x would be 65529.
  CPoint p(MAKELPARAM(static_cast<WORD>(-7), static_cast<WORD>(300)));
  EXPECT_EQ(p.x, -7);
  EXPECT_EQ(p.y, 300);
  EXPECT_EQ(CPoint(5, 9) - CPoint(2, 3), CPoint(3, 6));
}

TEST(CRect, IsHalfOpen) {
  CRect r(16, 16, 656, 496);
  EXPECT_EQ(r.Width(), 640);
  EXPECT_EQ(r.Height(), 480);
  EXPECT_TRUE(r.PtInRect(CPoint(16, 16)));
  EXPECT_TRUE(r.PtInRect(CPoint(655, 495)));
  // The right and bottom edges lie outside, which is why the width is 656 - 16 = 640 with no extra
  // one.
  EXPECT_FALSE(r.PtInRect(CPoint(656, 100)));
  EXPECT_FALSE(r.PtInRect(CPoint(100, 496)));
}

TEST(CString, FormatsLikePrintfAtAnyLength) {
  CString s;
  s.Format("%0.2f", 85.714);
  EXPECT_STREQ(s, "85.71");
  std::string big(5000, 'x');
  // 5000 characters plus "!" make 5001, so a short fixed buffer would fail here.
  s.Format("%s!", big.c_str());
  EXPECT_EQ(s.GetLength(), 5001);
  s += "?";
  EXPECT_EQ(s.Str().back(), '?');
}

TEST(Words, PackAndUnpack) {
  WPARAM w = MAKEWPARAM(1015, EN_CHANGE);
  EXPECT_EQ(LOWORD(w), 1015);
  EXPECT_EQ(HIWORD(w), EN_CHANGE);
  EXPECT_EQ(WM_TIMER, 0x0113u);
  EXPECT_EQ(OFN_EXPLORER | OFN_FILEMUSTEXIST, 0x81000u);
}

}  // namespace
