/*
 * Checks fonts, pens, brushes, bitmaps and palettes, and the device context that selects them, by
 * what calls return and what can be read back afterwards. Objects are built from plain records and
 * compared with them, with uncreated objects, null arguments and extreme values among the cases.
 * The context tests then select such objects, change settings, and save and restore states.
 * Selected objects belong to the test and are compared by address, while the context's own pen and
 * palette are compared by content.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DeviceContext.h"
#include "DrawObjects.h"

namespace {

// The record starts zeroed and strncpy copies at most one byte less than the field, so the face
// name always ends in a zero.
LOGFONTA Font(LONG height, const char *face = "Arial") {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = 400;
  std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
  return font;
}

// A logical palette of n entries whose entry i is (i, i, i, 0).
std::vector<BYTE> Palette(WORD n) {
  // Four bytes of header and four per entry. At least one entry is allocated because LOGPALETTE
  // itself declares one.
  std::vector<BYTE> block(4 + 4 * size_t(n ? n : 1));
  LOGPALETTE *palette = reinterpret_cast<LOGPALETTE *>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = n;
  for (WORD i = 0; i < n; ++i) palette->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
  return block;
}

// In the small cases tenths of a point become pixels at 96 per inch, cut toward zero: 100 * 96 /
// 720 is 13.33, so 13, and 5 gives 0.67, so 0. The sign is kept.
TEST(DrawObjects, PointFontsAndLogicalFonts) {
  const struct {
    LONG tenths, want;
  } cases[] = {{120, 16}, {100, 13}, {95, 12}, {-120, -16}, {5, 0},
               // the extremes a report may hold: no overflow on the way
               {INT32_MAX, 298261616}, {INT32_MIN, -298261616}};
  for (const auto &c : cases) {
    CFont font;
    LOGFONTA given = Font(c.tenths);
    ASSERT_TRUE(font.CreatePointFontIndirect(&given));
    EXPECT_EQ(given.lfHeight, c.tenths);  // the caller's record is left as it was
    LOGFONTA got;
    // 60 is the full record: five 4-byte numbers, eight single bytes and 32 bytes of face name. It
    // has no padding, which is why memcmp can compare whole records below.
    EXPECT_EQ(font.GetLogFont(&got), 60);
    EXPECT_EQ(got.lfHeight, c.want) << c.tenths;
    EXPECT_TRUE(font.IsPointFont());
  }
  CFont font;
  EXPECT_EQ(font.GetLogFont(nullptr), 0);  // not created
  LOGFONTA given = Font(-13, "Tahoma");
  EXPECT_FALSE(font.CreateFontIndirect(nullptr));
  ASSERT_TRUE(font.CreateFontIndirect(&given));
  // A null record still answers the size once the font exists, so the result tells a created font
  // from an uncreated one.
  EXPECT_EQ(font.GetLogFont(nullptr), 60);
  unsigned char bytes[60];
  EXPECT_EQ(font.GetObject(sizeof bytes, bytes), 60);
  EXPECT_EQ(std::memcmp(bytes, &given, 60), 0);
  EXPECT_EQ(font.GetObject(10, bytes), 10);  // never more than asked for
  EXPECT_EQ(font.DeleteObject(), 1);
  EXPECT_EQ(font.GetObject(sizeof bytes, bytes), 0);
  EXPECT_EQ(font.GetSafeHandle(), 0u);
  EXPECT_EQ(CGdiObject::GetSafeHandle(nullptr), 0u);
}

TEST(DrawObjects, PaletteEntriesAreClippedToThePalette) {
  std::vector<BYTE> block = Palette(256);
  CPalette palette;
  PALETTEENTRY out[16];
  EXPECT_EQ(palette.GetPaletteEntries(0, 4, out), 0u);  // not created
  ASSERT_TRUE(palette.CreatePalette(reinterpret_cast<LOGPALETTE *>(block.data())));
  // Only entries 250 to 255 exist from this start, so 6 of the 10 are copied.
  EXPECT_EQ(palette.GetPaletteEntries(250, 10, out), 6u);
  EXPECT_EQ(out[0].peRed, 250);
  EXPECT_EQ(out[5].peRed, 255);
  EXPECT_EQ(palette.GetPaletteEntries(256, 10, out), 0u);
  // Without an output array the answer is the total entry count, whatever number was asked for.
  EXPECT_EQ(palette.GetPaletteEntries(0, 10, nullptr), 256u);
  PALETTEENTRY red{255, 0, 0, 0};
  // Only one entry is left from index 255. The clipping also keeps the call from reading beyond
  // the single colour given here.
  EXPECT_EQ(palette.SetPaletteEntries(255, 5, &red), 1u);
  EXPECT_EQ(palette.GetPaletteEntries(255, 1, out), 1u);
  EXPECT_EQ(out[0].peRed, 255);
  EXPECT_EQ(out[0].peGreen, 0);
  WORD count = 0;
  // For a palette the object data is just its 2-byte entry count.
  EXPECT_EQ(palette.GetObject(sizeof count, &count), 2);
  EXPECT_EQ(count, 256);
  // Unlike the font and the pen, a palette answers 0 here and stays created.
  EXPECT_EQ(palette.DeleteObject(), 0);
  EXPECT_TRUE(palette.IsCreated());
  // More than 256 entries are cut to 256.
  std::vector<BYTE> big = Palette(300);
  CPalette large;
  ASSERT_TRUE(large.CreatePalette(reinterpret_cast<LOGPALETTE *>(big.data())));
  EXPECT_EQ(large.GetEntryCount(), 256);
}

TEST(DrawObjects, PensBrushesAndBitmaps) {
  CPen pen(1, 3, 0x0000FF);
  LOGPEN logPen;
  ASSERT_EQ(pen.GetLogPen(&logPen), 1);
  EXPECT_EQ(logPen.lopnStyle, 1u);
  EXPECT_EQ(logPen.lopnWidthX, 3);
  EXPECT_EQ(logPen.lopnColor, 0x0000FFu);
  EXPECT_EQ(pen.GetObject(16, &logPen), 16);
  EXPECT_EQ(pen.DeleteObject(), 1);
  EXPECT_EQ(pen.GetLogPen(&logPen), 0);

  // Two rows of 4 bytes each, matching the height of 2 and the row size of 4 in the header.
  BYTE bits[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
  BITMAP header{0, 8, 2, 4, 1, 1, bits};
  CBitmap bitmap;
  EXPECT_FALSE(bitmap.CreateBitmapIndirect(nullptr));
  ASSERT_TRUE(bitmap.CreateBitmapIndirect(&header));
  bits[0] = 99;  // the bitmap keeps its own copy
  BITMAP got;
  ASSERT_TRUE(bitmap.GetBitmap(&got));
  EXPECT_NE(got.bmBits, static_cast<void *>(bits));
  EXPECT_EQ(static_cast<BYTE *>(got.bmBits)[0], 1);
  EXPECT_EQ(static_cast<BYTE *>(got.bmBits)[7], 8);
  EXPECT_FALSE(bitmap.GetBitmap(nullptr));
  // Byte 7 is read back below, so the size must come from the magnitude of the height: 2 rows * 4
  // bytes.
  BITMAP noBits{0, 8, -2, 4, 1, 1, nullptr};  // top-down, no bits: zeros
  CBitmap empty;
  ASSERT_TRUE(empty.CreateBitmapIndirect(&noBits));
  ASSERT_TRUE(empty.GetBitmap(&got));
  EXPECT_EQ(static_cast<BYTE *>(got.bmBits)[7], 0);

  CBrush brush;
  ASSERT_TRUE(brush.CreatePatternBrush(&bitmap));
  LOGBRUSH logBrush;
  EXPECT_EQ(brush.GetLogBrush(&logBrush), int(sizeof(LOGBRUSH)));
  EXPECT_EQ(logBrush.lbStyle, BS_PATTERN);
  // For a pattern brush the hatch field carries the address of a BITMAP record.
  const BITMAP *pattern = reinterpret_cast<const BITMAP *>(logBrush.lbHatch);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->bmWidth, 8);
  EXPECT_EQ(pattern->bmWidthBytes, 4);
  CBrush solid;
  EXPECT_EQ(solid.GetLogBrush(&logBrush), 0);
  ASSERT_TRUE(solid.CreateSolidBrush(0x123456));
  solid.GetLogBrush(&logBrush);
  EXPECT_EQ(logBrush.lbStyle, BS_SOLID);
  EXPECT_EQ(logBrush.lbColor, 0x123456u);
  EXPECT_EQ(logBrush.lbHatch, 0u);
}

class DeviceContext : public ::testing::Test {
protected:
  CDC dc;
};

TEST_F(DeviceContext, ConstructionAndCapabilities) {
  EXPECT_EQ(dc.GetSettings().crText, 0u);
  EXPECT_EQ(dc.GetSettings().crBk, 0xFFFFFFu);
  EXPECT_EQ(dc.GetSettings().nBkMode, 2);
  EXPECT_EQ(dc.GetSettings().pFont, GetStockFont());
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(dc.GetDeviceCaps(8), 0);
  EXPECT_EQ(dc.CreateDC("DISPLAY", nullptr, nullptr, nullptr), 1);
  // The setters answer the value they replace, so these three lines also confirm the starting
  // settings.
  EXPECT_EQ(dc.SetBkMode(1), 2);
  EXPECT_EQ(dc.SetBkColor(0x10), 0xFFFFFFu);
  EXPECT_EQ(dc.SetTextColor(0x20), 0u);
  dc.SetAttribDC(7);
  EXPECT_EQ(dc.GetAttribHandle(), 7u);
  dc.ReleaseAttribDC();
  EXPECT_EQ(dc.GetAttribHandle(), 0u);
  EXPECT_EQ(dc.IsPageLayout(), 1);
  EXPECT_EQ(dc.IsPrinting(), 0);
  EXPECT_EQ(dc.IsOutputKind(), 0);
  EXPECT_EQ(dc.GetTextExtent("abc", 3), CSize(0, 0));
  EXPECT_EQ(dc.OutputText("text", 1, 2), 1);
}

TEST_F(DeviceContext, SelectingObjects) {
  CFont font;
  LOGFONTA log = Font(-20);
  font.CreateFontIndirect(&log);
  EXPECT_EQ(dc.SelectObject(&font), GetStockFont());  // created: the previous one
  EXPECT_EQ(dc.GetSettings().pFont, &font);
  TEXTMETRICA metrics;
  // Filled with a non-zero pattern so that the zeros read below must have been written by the
  // call.
  std::memset(&metrics, 0x5A, sizeof metrics);
  EXPECT_EQ(dc.GetTextMetrics(&metrics), 1);
  EXPECT_EQ(metrics.tmHeight, 20);
  EXPECT_EQ(metrics.tmAscent, 0);
  EXPECT_EQ(metrics.tmCharSet, 0);
  // Heights at the ends of the 32-bit range: the magnitude saturates.
  for (LONG height : {INT32_MIN, INT32_MAX}) {
    CFont extreme;
    LOGFONTA extremeLog = Font(height);
    extreme.CreateFontIndirect(&extremeLog);
    dc.SelectObject(&extreme);
    EXPECT_EQ(dc.GetTextMetrics(&metrics), 1);
    EXPECT_EQ(metrics.tmHeight, INT32_MAX) << height;
  }
  // Null selects the stock font, which is never created: null comes back.
  EXPECT_EQ(dc.SelectObject(static_cast<CFont *>(nullptr)), nullptr);
  EXPECT_EQ(dc.GetSettings().pFont, GetStockFont());
  dc.GetTextMetrics(&metrics);
  EXPECT_EQ(metrics.tmHeight, 0);
  // An uncreated pen is still selected, but null comes back instead of the previous pen.
  CPen uncreated;
  EXPECT_EQ(dc.SelectObject(&uncreated), nullptr);
  EXPECT_EQ(dc.GetSettings().pPen, &uncreated);
  CPen pen(0, 1, 0xFF);
  EXPECT_EQ(dc.SelectObject(&pen), &uncreated);
  LOGPEN own;
  // The context also keeps a pen of its own with the selected values, separate from the address in
  // its settings.
  ASSERT_TRUE(dc.GetOwnObjects().pen.GetLogPen(&own));
  EXPECT_EQ(own.lopnColor, 0xFFu);
  std::vector<BYTE> block = Palette(4);
  CPalette palette;
  palette.CreatePalette(reinterpret_cast<LOGPALETTE *>(block.data()));
  palette.m_dwExtra = 77;
  EXPECT_EQ(dc.SelectPalette(&palette, FALSE), GetStockPalette());
  EXPECT_EQ(dc.GetOwnObjects().palette.GetEntryCount(), 4);
  EXPECT_EQ(dc.GetOwnObjects().palette.m_dwExtra, 77u);
  CPalette uncreatedPalette;
  EXPECT_EQ(dc.SelectPalette(&uncreatedPalette, FALSE), &palette);  // previous in every case
}

TEST_F(DeviceContext, SaveAndRestoreStates) {
  CFont big, small;
  LOGFONTA bigLog = Font(-30), smallLog = Font(-10);
  big.CreateFontIndirect(&bigLog);
  small.CreateFontIndirect(&smallLog);
  dc.SelectObject(&big);
  dc.SetMapMode(1);
  EXPECT_EQ(dc.SaveDC(), 1);
  dc.SelectObject(&small);
  dc.SetMapMode(2);
  dc.SetViewportOrg(5, 6);
  EXPECT_EQ(dc.SaveDC(), 2);
  dc.SetMapMode(3);
  // Restoring state 1 also removes it, so nothing is left saved. The viewport origin was set after
  // the first save and therefore returns to (0, 0).
  EXPECT_EQ(dc.RestoreDC(1), 1);  // the second state is discarded, the first restored
  EXPECT_EQ(dc.GetSavedCount(), 0);
  EXPECT_EQ(dc.GetSettings().nMapMode, 1);
  EXPECT_EQ(dc.GetSettings().pFont, &big);
  EXPECT_EQ(dc.GetSettings().viewportOrg, CPoint(0, 0));
  TEXTMETRICA metrics;
  // The metrics must follow the restored font, whose height is -30.
  dc.GetTextMetrics(&metrics);
  EXPECT_EQ(metrics.tmHeight, 30);
  EXPECT_EQ(dc.RestoreDC(-1), 0);

  dc.SaveDC();
  dc.SetMapMode(4);
  dc.SaveDC();
  dc.SetMapMode(5);
  EXPECT_EQ(dc.RestoreDC(-1), 1);  // only the most recent
  EXPECT_EQ(dc.GetSettings().nMapMode, 4);
  EXPECT_EQ(dc.GetSavedCount(), 1);
  EXPECT_EQ(dc.RestoreDC(9), 0);  // no match: every state is dropped
  EXPECT_EQ(dc.GetSavedCount(), 0);
  dc.SaveDC();  // left for the destructor
}

TEST_F(DeviceContext, CoordinateSettingsAnswerThePreviousValue) {
  dc.SetViewportOrg(10, 20);
  EXPECT_EQ(dc.OffsetViewportOrg(5, -5), CPoint(10, 20));
  EXPECT_EQ(dc.GetSettings().viewportOrg, CPoint(15, 15));
  dc.SetViewportExt(100, 200);
  // Each axis is multiplied first and then divided with truncation: 100 * 3 / 2 is 150 and 200 * 1
  // / 3 is 66.
  EXPECT_EQ(dc.ScaleViewportExt(3, 2, 1, 3), CSize(100, 200));
  EXPECT_EQ(dc.GetSettings().viewportExt, CSize(150, 66));
  // A zero divisor leaves that axis unchanged.
  EXPECT_EQ(dc.ScaleViewportExt(1, 0, 1, 0), CSize(150, 66));  // no division by zero
  EXPECT_EQ(dc.SetWindowExt(4, 5), CSize(0, 0));
  EXPECT_EQ(dc.SetWindowOrg(1, 2), CPoint(0, 0));
  EXPECT_EQ(dc.SetWindowOrg(3, 4), CPoint(1, 2));
}

}  // namespace
