// Pictures of text frames and the text-measuring font: a real bitmap read
// and written back byte for byte (and opened again by an independent
// decoder), crafted blocks that lie about their sizes, the rectangle
// rules, and truncating and fitting text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MessageText.h"
#include "Picture.h"
#include "XMLDocument.h"
#include "ZRFont.h"
#include "scratch.h"
#include "vDC.h"

namespace {

using Bytes = std::vector<BYTE>;

// Opens in binary so that no byte is translated. A path that can't be opened gives an empty vector
// rather than an error, so callers have to check the size before they index into the result.
Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Picture(const char *name) { return std::string(VQ_TEST_DATA_DIR) + "/pictures/" + name; }

// Writes v least significant byte first, the order bitmap headers use: 40 becomes 28 00 00 00 in
// hex. Nothing checks the range, so b must already hold at least at + 4 bytes.
void Put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

// A TextFrame holding one Picture whose ImageSpec carries the bytes.
struct Frame {
  CXMLDocument doc;
  // Points into doc, which owns the element, so it is valid only as long as this Frame lives.
  CXMLElement *frame = nullptr;
  // The default attributes describe CRect(2, 1, 30, 40): L and T become left and top. Tests of the
  // rectangle rules pass their own attribute text, which goes into the Picture tag as it stands.
  explicit Frame(const char *attributes = "T=\"1\" L=\"2\" R=\"30\" B=\"40\"") {
    CXMLTextSource source(
        (std::string("<?xml version=\"1.0\"?><TextFrame><Picture ") + attributes + "/></TextFrame>").c_str());
    EXPECT_TRUE(doc.Parse(source));
    frame = doc.FindElement("TextFrame");
  }
  CXMLElement *Pic() { return frame->FindChild("Picture"); }
  // Adds a new ImageSpec child on each call, so call it once per Frame and before ReadXml. A Frame
  // on which it was not called stands for a picture without a bitmap.
  void SetBytes(const Bytes &bytes) {
    CXMLElement *spec = Pic()->AddChild("ImageSpec");
    spec->SetBinaryAttribute(kEncodedBlockAttribute, int(bytes.size()), bytes.data());
  }
};

// What a Picture written by the object holds in its ImageSpec.
Bytes WrittenBytes(const CFrameObject &object) {
  // Writes into a fresh document, so what comes back was produced by the object and is not left
  // over from the XML it was read from.
  CXMLDocument doc;
  CXMLTextSource source("<?xml version=\"1.0\"?><TextFrame/>");
  doc.Parse(source);
  CXMLElement *frame = doc.FindElement("TextFrame");
  object.WriteXml(frame);
  CXMLElement *spec = frame->FindChild("Picture.ImageSpec");
  // An object that writes no ImageSpec gives an empty result, which the tests see as 0 bytes
  // written.
  if (!spec) return {};
  CXMLString out;
  spec->FindAttribute(kEncodedBlockAttribute)->GetBinaryValue(out);
  // Copies by length and not up to a terminator, because bitmap data is full of zero bytes.
  return Bytes(out.GetString(), out.GetString() + out.GetLength());
}

TEST(Picture, RealBitmapsComeBackByteForByte) {
  for (const char *name : {"checker8.bmp", "checker8_rgb.bmp"}) {
    SCOPED_TRACE(name);
    const Bytes file = ReadFile(Picture(name));
    // 54 is the 14-byte file header plus a 40-byte info header. This also stops the test here when
    // the sample file could not be read, before the iterator arithmetic below.
    ASSERT_GT(file.size(), 54u);
    const Bytes dib(file.begin() + 14, file.end());  // the file header stripped
    Frame f;
    f.SetBytes(dib);
    CFrameObject object;
    object.ReadXml(f.Pic());
    ASSERT_NE(object.GetDib(), nullptr);
    // One reference means that the frame object is the sole holder of the bitmap after reading.
    EXPECT_EQ(object.GetDib()->GetRefCount(), 1);
    EXPECT_EQ(object.GetRect(), CRect(2, 1, 30, 40));
    EXPECT_EQ(object.GetDib()->GetLayout().nWidth, 8);
    EXPECT_EQ(object.GetDib()->GetLayout().nHeight, 8);
    const Bytes written = WrittenBytes(object);
    EXPECT_EQ(written, dib);

    // Wrapped in a file header again, an independent decoder sees the
    // original's pixels.
    Bytes wrapped(file.begin(), file.begin() + 14);
    // The original file header can be reused because its sizes and offsets still hold when the
    // written block equals the stripped one.
    wrapped.insert(wrapped.end(), written.begin(), written.end());
    const std::string path = vqtest::ScratchPath(std::string("rewrapped_") + name);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the decoder opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(wrapped.data()), wrapped.size());
    // The script exits with 0 only if the original is 8 x 8 and both images have the same pixels
    // after conversion to RGB. A decoder that raises an error also gives a nonzero exit.
    const std::string command = std::string(VQ_PIL_PYTHON) +
                                " -c \"import sys; from PIL import Image; a = Image.open(sys.argv[1]).convert('RGB'); "
                                "b = Image.open(sys.argv[2]).convert('RGB'); sys.exit(0 if a.size == (8, 8) and "
                                "list(a.getdata()) == list(b.getdata()) else 1)\" " +
                                Picture(name) + " " + path;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(path.c_str());
  }
}

// A 40-byte header of a 24-bit 2 x 2 bitmap with the given image-size and
// height words, followed by `extra` bytes.
Bytes InfoDib(int32_t height, uint32_t imageSize, size_t extra, uint16_t bits = 24, uint32_t colors = 0) {
  // The bytes after the header are 0xAB, so they differ from the zeroed header fields. For the
  // default 24 bits, a row of 2 pixels takes 6 bytes, padded to 8, and two rows need 16 bytes.
  Bytes b(40 + extra, 0xAB);
  std::memset(b.data(), 0, 40);
  Put32(b, 0, 40);
  Put32(b, 4, 2);
  // A negative height marks a top-down bitmap; the cast keeps its two's complement bit pattern.
  Put32(b, 8, uint32_t(height));
  b[12] = 1;
  // Stores just the low byte of the bit count, so bits has to stay below 256.
  b[14] = BYTE(bits);
  Put32(b, 20, imageSize);
  Put32(b, 32, colors);
  return b;
}

// Each block is read, written back and drawn. A usable block comes back cut to the bytes it needs
// or has, whichever is less, and an unusable one leaves nothing to write.
TEST(Picture, CraftedBlocksNeverReachPastTheirBytes) {
  struct Case {
    const char *name;
    Bytes block;
    bool kept;
    size_t written;
  };
  Bytes core(12 + 6 + 8, 0x11);  // 2 x 2 at 1 bit: two colours of 3 bytes, rows of 4 bytes
  std::memset(core.data(), 0, 12);
  Put32(core, 0, 12);
  // The 12-byte core header has 16-bit fields: width at 4, height at 6, planes at 8 and bit count
  // at 10.
  core[4] = 2;
  core[6] = 2;
  core[8] = 1;
  core[10] = 1;
  // 14 bytes hold the header and just 2 of the 6 colour table bytes.
  Bytes coreShort(core.begin(), core.begin() + 14);
  // Grows the block to 140 bytes, so that the 124-byte header size set next leaves exactly 16
  // bytes of pixels.
  Bytes v5 = InfoDib(2, 0, 84 + 16);
  Put32(v5, 0, 124);
  // The last number of a case is header plus colour table plus pixels: 40 + 16 = 56, or 40 + 5 =
  // 45 when just 5 pixel bytes exist. At 8 bits a colour count of 0 means 256 entries of 4 bytes,
  // 1024 in all, which 100 bytes can't hold. The count 0x40000000 times 4 would wrap to 0 in 32
  // bits and seem to fit, yet the block must be refused.
  const std::vector<Case> cases = {
      {"exact, size given", InfoDib(2, 16, 16), true, 56},
      {"image size 0 computed from the rows", InfoDib(2, 0, 16), true, 56},
      {"trailing bytes are not written", InfoDib(2, 0, 40), true, 56},
      {"image size lies high", InfoDib(2, 0x7FFFFFF0, 16), true, 56},
      {"short bits", InfoDib(2, 16, 5), true, 45},
      {"top-down kept", InfoDib(-2, 0, 16), true, 56},
      {"the most negative height", InfoDib(INT32_MIN, 0, 16), true, 56},
      {"8-bit without its colour table", InfoDib(2, 0, 100, 8, 0), false, 0},
      {"colour count lies high", InfoDib(2, 0, 100, 8, 0x40000000), false, 0},
      {"8-bit with its table", InfoDib(2, 0, 1024 + 8, 8, 0), true, 40 + 1024 + 8},
      {"core header, no image-size field", core, true, core.size()},
      {"core header without its bits", coreShort, false, 0},
      {"too short for a header", Bytes{40, 0, 0, 0, 2, 0}, false, 0},
      {"header size of no known header", [] { Bytes b = InfoDib(2, 0, 16); Put32(b, 0, 20); return b; }(), false, 0},
      {"larger header of the same layout", v5, true, 124 + 16},
      {"three bytes", Bytes{1, 2, 3}, false, 0},
      {"negative width", [] { Bytes b = InfoDib(2, 0, 16); Put32(b, 4, uint32_t(-2)); return b; }(), false, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Frame f;
    f.SetBytes(k.block);
    CFrameObject object;
    object.ReadXml(f.Pic());
    // A refused block still leaves a bitmap object behind; HasBitmap tells whether it holds
    // anything.
    ASSERT_NE(object.GetDib(), nullptr);
    EXPECT_EQ(object.GetDib()->HasBitmap(), k.kept);
    const Bytes written = WrittenBytes(object);
    EXPECT_EQ(written.size(), k.written);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), k.block.begin()));
    CvDC dc;
    object.Draw(&dc, 1, 1);  // paints nothing, reads nothing
  }
}

TEST(Picture, RectangleRules) {
  struct Case {
    const char *attributes;
    CRect rect;
  };
  // The four edges stand or fall together: one that is missing, not a number, followed by other
  // characters or too large for 32 bits turns the whole rectangle into zeros.
  for (Case k : {Case{"T=\"1\" L=\"2\" R=\"3\" B=\"4\"", CRect(2, 1, 3, 4)}, Case{"T=\"1\" L=\"2\" R=\"3\"", CRect(0, 0, 0, 0)},
                 Case{"T=\"1\" L=\"x\" R=\"3\" B=\"4\"", CRect(0, 0, 0, 0)},
                 Case{"T=\"1\" L=\"2\" R=\"3\" B=\"4pt\"", CRect(0, 0, 0, 0)},
                 Case{"T=\"-1\" L=\"-2\" R=\"3\" B=\"99999999999\"", CRect(0, 0, 0, 0)}}) {
    SCOPED_TRACE(k.attributes);
    Frame f(k.attributes);
    f.SetBytes(InfoDib(2, 0, 16));
    CFrameObject object;
    object.ReadXml(f.Pic());
    EXPECT_EQ(object.GetRect(), k.rect);
    EXPECT_EQ(WrittenBytes(object).size(), 56u) << "the bitmap stays";
  }
  // Without ImageSpec there is no bitmap and nothing but the rectangle.
  Frame bare;
  CFrameObject object;
  object.ReadXml(bare.Pic());
  EXPECT_EQ(object.GetDib(), nullptr);
  CXMLDocument doc;
  CXMLTextSource source("<?xml version=\"1.0\"?><TextFrame/>");
  doc.Parse(source);
  object.WriteXml(doc.FindElement("TextFrame"));
  CXMLElement *pic = doc.FindElement("TextFrame.Picture");
  ASSERT_NE(pic, nullptr);
  std::string order;
  for (CXMLAttribute *a = pic->GetFirstAttribute(); a; a = a->GetNext()) order += a->GetName();
  // The rectangle is written even without a bitmap, with its attributes in this fixed order.
  EXPECT_EQ(order, "TLRB");
  EXPECT_FALSE(pic->HasChildren());
}

TEST(Picture, SharedBitmapsLiveWhileReferenced) {
  auto *dib = new CZRDib;
  // A new bitmap starts with no references, so its first holder has to call AddRef too. It must
  // come from the heap, since the last Release deletes it.
  EXPECT_EQ(dib->GetRefCount(), 0);
  dib->AddRef();
  dib->AddRef();
  EXPECT_EQ(dib->Release(), 1);
  EXPECT_EQ(dib->Release(), 0);  // deleted here; the address checker sees a leak otherwise
}

// Every character 10 wide.
class TenWide : public CvDC {
public:
  // Measures by count alone and ignores the characters, so a width of 80 holds exactly 8 of them.
  CSize GetTextExtent(const char *, int n) override { return CSize(10 * n, 12); }
};

TEST(ZRFontTest, TruncateAndFit) {
  ZRFont font;
  struct Cut {
    const char *text;
    int n;
    const char *result;
  };
  for (Cut k : {Cut{"abcde", 3, "abc"}, Cut{"abcde", 5, "abcde"}, Cut{"abcde", 9, "abcde"}, Cut{"", 0, ""},
                Cut{"abcde", 0, ""}, Cut{"ab\xE9\xE8z", 4, "ab\xE9\xE8"}}) {
    // The length is counted in bytes of a single-byte text, so the two accented characters count
    // as one each. A length beyond the end leaves the text unchanged.
    CString text(k.text);
    font.Truncate(text, k.n);
    EXPECT_STREQ(static_cast<const char *>(text), k.result);
  }
  TenWide dc;
  struct Fit {
    const char *text;
    int width, start, end;
  };
  // Positions in the text where the line ends.
  for (Fit k : {Fit{"hello world", 80, 0, 6},   // breaks after the first word
                Fit{"hello world", 200, 0, 11}, // all fits
                Fit{"   hi", 100, 0, 5},        // leading blanks skipped
                Fit{"abcdefgh", 35, 0, 3},      // no blank: the longest prefix that fits
                Fit{"abcdefgh", 5, 0, 1},       // at least one character
                Fit{"one two three", 75, 4, 8}, // from an offset
                Fit{"abc", 30, 0, 4}}) {        // exactly as wide: every prefix fits
    SCOPED_TRACE(k.text);
    // With width 80, "hello wo" fits and the line goes back to just after the blank, at 6. The
    // result is a position in the whole text, not a count from start: from 4 at width 75, "two
    // thr" fits and the line ends at 8. It can also lie one past the end, as 4 does for "abc", so
    // callers must allow for that.
    EXPECT_EQ(font.FitText(&dc, k.width, k.text, k.start, 0), k.end);
  }
  CvDC zero;
  EXPECT_EQ(font.FitText(&zero, 1, "a long line of words", 0, 0), 20) << "texts measure nothing here";

  LOGFONTA lf;
  // Fills the structure with a nonzero pattern, so that the zeros expected below must have been
  // written by the call.
  std::memset(&lf, 0x5A, sizeof lf);
  font.GetDefaultLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, 0);
  EXPECT_EQ(lf.lfFaceName[0], '\0');
  font.SetWeight(&lf, 700);
  font.SetPitchAndFamily(&lf, 34);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfPitchAndFamily, 34);
  font.MakeLogFont(&lf, 77, 120, 400);
  EXPECT_EQ(lf.lfHeight, 120);
  EXPECT_EQ(lf.lfWeight, 400);
  // The face name comes from message 77, cut to 31 characters because lfFaceName has 32 including
  // its terminator.
  EXPECT_STREQ(lf.lfFaceName, static_cast<const char *>(ResolveMessage(77).Left(31)));
  // The 34 set above is gone: MakeLogFont resets this field instead of keeping what the caller
  // had.
  EXPECT_EQ(lf.lfPitchAndFamily, 0);
  EXPECT_EQ(font.GetLength("abc\xE9"), 4);
}

}  // namespace
