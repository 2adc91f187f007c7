// The image device context: the engine's exported bitmap written as a whole
// BMP file, compared with the file the engine writes itself; bytes that
// hold no whole bitmap write nothing; text is measured as CvDC measures it;
// the engine's text lines are kept, and a pie's moved into its rectangle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageDC.h"
#include "kx_vzsdk.h"
#include "scratch.h"

namespace {

using Bytes = std::vector<BYTE>;

// A file that cannot be opened gives an empty vector, the same as an empty file, so a comparison
// of two reads proves something only once one of them is known to hold bytes.
Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) { return std::ifstream(path).good(); }

// Stores the value lowest byte first whatever the host's byte order, as BMP headers need:
// 0x40000000 becomes 00 00 00 40. An offset beyond the vector throws through at().
void Put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = BYTE(v >> (8 * i));
}

// An 8-bit bitmap without file header: 40-byte header, `colors` table
// entries, width x height pixels (width a multiple of 8, as the engine
// writes them).
Bytes EightBitDib(int32_t width, int32_t height, uint32_t colors) {
  // For 8 x 2 pixels and 3 colours this is 40 + 12 + 16 = 68 bytes. A width that is a multiple of
  // 8 needs no row padding, since BMP rows end on 4-byte boundaries.
  Bytes b(40 + 4 * colors + size_t(width) * size_t(height), 0);
  Put32(b, 0, 40);
  Put32(b, 4, uint32_t(width));
  Put32(b, 8, uint32_t(height));
  // Planes and bits per pixel are 16-bit fields; their high bytes stay 0 from the fill.
  b[12] = 1;
  b[14] = 8;
  Put32(b, 20, uint32_t(width * height));
  Put32(b, 32, colors);
  // The remainder keeps each pixel an index into the table, so colors must not be 0 when there are
  // pixels. The table entries themselves stay zero.
  for (size_t i = 40 + 4 * colors; i < b.size(); ++i) b[i] = BYTE(i % colors);
  return b;
}

// What the engine exports of a fresh graph, without and with file header.
struct EngineImages {
  Bytes bare;
  Bytes file;
};

// Both exports come from one graph, so they show the same picture. A step that fails leaves its
// vector empty, and the file at path stays for the caller to remove.
EngineImages ExportFreshGraph(INT16 width, INT16 height, const std::string &path) {
  EngineImages out;
  Graph *graph = AllocGraphPtr();
  if (!graph) return out;
  RamFile *ram = nullptr;
  INT32 size = 0;
  if (ExportBMPtoRamFile(graph, &ram, &size, width, height, 0) == 0 && ram) {
    const BYTE *bytes = GetRamFileBuffer(ram);
    // Copied here because the buffer goes away with the RAM file freed below.
    out.bare.assign(bytes, bytes + size);
  }
  if (ram) FreeRamFile(ram);
  if (ExportBMP(graph, path.c_str(), width, height) == 0) out.file = ReadFile(path);
  FreeGraphPtr(graph);
  return out;
}

}  // namespace

TEST(ImageDC, WritesTheEngineBitmapAsTheEngineWritesItsOwnFile) {
  const std::string own = vqtest::ScratchPath("engine_own.bmp");
  const std::string taken = vqtest::ScratchPath("image_dc.bmp");
  // 100 is not a multiple of 8: the engine widens the image to 104.
  const EngineImages engine = ExportFreshGraph(100, 50, own);
  ASSERT_FALSE(engine.bare.empty());
  // Also proves that the engine's file was read: two empty reads would otherwise pass the
  // comparison below.
  ASSERT_EQ(engine.file.size(), engine.bare.size() + CImageDC::kFileHeaderSize);

  CImageDC dc(taken);
  EXPECT_EQ(dc.TakeBitmap(engine.bare.data(), DWORD(engine.bare.size()), 100, 50), 1);
  EXPECT_TRUE(dc.IsWritten());
  EXPECT_EQ(dc.GetBytes(), engine.bare);
  // The size comes from the bitmap's own header, not from the 100 x 50 passed in.
  EXPECT_EQ(dc.GetImageWidth(), 104);
  EXPECT_EQ(dc.GetImageHeight(), 50);
  EXPECT_EQ(ReadFile(taken), engine.file);
  EXPECT_FALSE(Exists(taken + ".part"));
  std::remove(own.c_str());
  std::remove(taken.c_str());
}

TEST(ImageDC, FileHeaderFieldsFollowTheBitmap) {
  const std::string path = vqtest::ScratchPath("three_colours.bmp");
  const Bytes dib = EightBitDib(8, 2, 3);
  CImageDC dc(path);
  ASSERT_EQ(dc.TakeBitmap(dib.data(), DWORD(dib.size()), 8, 2), 1);
  const Bytes file = ReadFile(path);
  // 14 + 40 + 12 + 16 bytes. It stops the test on a mismatch because the reads below index the
  // file unchecked.
  ASSERT_EQ(file.size(), 82u);
  auto u32 = [&](size_t at) {
    // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more cannot
    // overflow a signed int.
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(u32(2), 14 + dib.size());
  EXPECT_EQ(u32(6), 0u);
  // The pixels start at 66, right after three table entries; a full table of 256 would put them at
  // 1078.
  EXPECT_EQ(u32(10), 14u + 40u + 4u * 3u);
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14));
  std::remove(path.c_str());
}

TEST(ImageDC, BytesWithoutAWholeBitmapWriteNothing) {
  const std::string path = vqtest::ScratchPath("refused.bmp");
  const Bytes good = EightBitDib(8, 2, 3);
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes core(12, 0);
  Put32(core, 0, 12);
  Bytes topDown = good;
  // A negative height marks rows stored from the top down; -2 is stored as 0xFFFFFFFE.
  Put32(topDown, 8, uint32_t(-2));
  Bytes lyingColours = good;
  // Four bytes for each of 0x40000000 entries make 2^32, which wraps to 0 in 32 bits. A size check
  // done in 32 bits would see no table at all and accept the 68 bytes.
  Put32(lyingColours, 32, 0x40000000u);
  const struct {
    const char *name;
    const BYTE *data;
    DWORD size;
  } cases[] = {
      {"no bytes", nullptr, 0},
      {"size 0", good.data(), 0},
      {"shorter than its header", good.data(), 20},
      {"a pixel missing", truncated.data(), DWORD(truncated.size())},
      {"core header", core.data(), DWORD(core.size())},
      {"rows top-down", topDown.data(), DWORD(topDown.size())},
      {"colour table beyond the bytes", lyingColours.data(), DWORD(lyingColours.size())},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A file from before stays as it was.
    std::ofstream(path, std::ios::binary) << "before";
    // A new context for each case, so nothing kept from one can answer for the next.
    CImageDC dc(path);
    EXPECT_EQ(dc.TakeBitmap(c.data, c.size, 8, 2), 0);
    EXPECT_FALSE(dc.IsWritten());
    EXPECT_TRUE(dc.GetBytes().empty());
    EXPECT_EQ(dc.GetImageWidth(), 0);
    const Bytes left = ReadFile(path);
    EXPECT_EQ(std::string(left.begin(), left.end()), "before");
  }
  std::remove(path.c_str());
}

TEST(ImageDC, AFileThatCannotBeMadeIsReportedAndLeavesNothing) {
  const std::string path = vqtest::ScratchPath("no_such_folder/image.bmp");
  const Bytes dib = EightBitDib(8, 2, 3);
  CImageDC dc(path);
  // The same bitmap is accepted in the header test above, so the refusal comes from the missing
  // folder, which this test must never create.
  EXPECT_EQ(dc.TakeBitmap(dib.data(), DWORD(dib.size()), 8, 2), 0);
  EXPECT_FALSE(dc.IsWritten());
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(path + ".part"));
}

TEST(ImageDC, MeasuresAndDrawsTextAsCvDC) {
  CImageDC image(vqtest::ScratchPath("unused.bmp"));
  CvDC plain;
  for (const char *text : {"", "a", "a\tbc", "tab at end\t"}) {
    SCOPED_TRACE(text);
    const int n = int(std::strlen(text));
    CSize a, b;
    // Here the length is passed as -1, while the calls below pass the counted length.
    EXPECT_EQ(image.GetTabbedTextExtent(&a, text, -1, 10), plain.GetTabbedTextExtent(&b, text, -1, 10));
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_EQ(a.cy, b.cy);
    EXPECT_EQ(image.GetTextExtent(text, n).cx, plain.GetTextExtent(text, n).cx);
    EXPECT_EQ(image.TabbedTextOut(30, 0, 0, nullptr, text, n, 0, nullptr),
              plain.TabbedTextOut(30, 0, 0, nullptr, text, n, 0, nullptr));
  }
  EXPECT_EQ(image.IsLayoutQuery(), plain.IsLayoutQuery());
  EXPECT_EQ(image.IsChartOutput(), plain.IsChartOutput());
  EXPECT_EQ(image.EndChartOutput(1, 2, 3, 4), plain.EndChartOutput(1, 2, 3, 4));
}

// Labels are relative to the chart's corner, so the expected values leave out its 50 and 30. Every
// label drops by 4 and is cut to 0..200 across. One whose right edge lies left of the middle, 100,
// gets justification 2: a right edge of 99 turns, 100 does not.
TEST(ImageDC, KeepsTheEnginesTextLinesAndMovesAPiesIntoItsRectangle) {
  struct Case {
    const char *name;
    CRect placed;
    int justification;
    CRect moved;
    int adjusted;
  } cases[] = {
      {"inside, right half: only lower", CRect(120, 10, 180, 20), 1, CRect(120, 14, 180, 24), 1},
      {"ends at the middle: kept as placed", CRect(60, 10, 100, 20), 0, CRect(60, 14, 100, 24), 0},
      {"left half: turned towards the pie", CRect(20, 10, 99, 20), 0, CRect(20, 14, 99, 24), 2},
      {"out on the left: cut and turned", CRect(-30, 0, 40, 12), 1, CRect(0, 4, 40, 16), 2},
      {"out on the right: cut", CRect(170, 0, 260, 12), 0, CRect(170, 4, 200, 16), 0},
  };
  // A chart rectangle 200 wide, off the device's origin.
  const CRect chart(50, 30, 250, 130);
  CImageDC dc(vqtest::ScratchPath("unused.bmp"));
  // A chart drawn before keeps its lines where they were.
  EXPECT_EQ(dc.DrawChartText(CRect(-5, 0, 10, 10), 0, "earlier", "Arial", 10, 0x123456), 1);
  // Ends the earlier chart before the pie's labels are drawn. Its text starts at -5, which would
  // be cut to 0 if it were adjusted along with them.
  EXPECT_EQ(dc.EndChartOutput(0, 0, 10, 10), 0);
  for (const Case &c : cases) dc.DrawChartText(c.placed, c.justification, c.name, "Arial", 9, 0);
  dc.AdjustPieLabels(chart);
  const auto &texts = dc.GetChartTexts();
  // The earlier chart's text comes first, so case i is found at i + 1; the size must hold before
  // the indexing below.
  ASSERT_EQ(texts.size(), std::size(cases) + 1);
  EXPECT_EQ(texts[0].rect, CRect(-5, 0, 10, 10));
  EXPECT_EQ(texts[0].text, "earlier");
  EXPECT_EQ(texts[0].face, "Arial");
  EXPECT_EQ(texts[0].nSize, 10);
  EXPECT_EQ(texts[0].crColour, COLORREF(0x123456));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(texts[i + 1].rect, cases[i].moved);
    EXPECT_EQ(texts[i + 1].nJustification, cases[i].adjusted);
  }
}
