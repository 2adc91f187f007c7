// Header and footer text frames through the report's load and save: the
// sample with styled spans, fields, entities and a picture, and the same
// header's markup held as an encoded block, read, saved, read again and
// compared run by run; fields expanded when a frame is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MainApp.h"
#include "MainDoc.h"
#include "Picture.h"
#include "RichText.h"
#include "TextFrame.h"
#include "XMLDocument.h"
#include "progdir.h"
#include "scratch.h"
#include "vDC.h"

namespace {

// Loads reports with header and footer frames, flattens each frame into lines of text with
// Snapshot, and compares those lines across loads and saves. EncodedHeaderReport derives a second
// source from the sample, whose header must give the same lines. Stored text keeps its fields
// between 0x7F markers, and they are expanded only on drawing, which RecordingDC captures. The
// conversion is initialised before each test, and the tests remove their scratch files at the end.
const std::string M = "\x7F";

// The build makes the text-frame sample beside the programs.
std::string Sample(const std::string &name) { return vqwin::ProgramDirectory() + "/data/reports/" + name; }

std::string Slurp(const std::string &path) {
  // Binary mode keeps picture bytes and line ends as they are on disk. A file that cannot be
  // opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample with its header's markup moved from the Text element's content
// into an encoded block on the element; the path of that report.
std::string EncodedHeaderReport() {
  std::string report = Slurp(Sample("textframes.zrx"));
  const size_t frame = report.find("<TextFrame Type=\"header\">");
  // Searching on from the header frame keeps the footer's Text out. A failed search passes npos on
  // to the next one, which then fails too, so the check below catches every case.
  const size_t from = report.find("<Text>", frame), to = report.find("</Text>", from);
  if (frame == std::string::npos || from == std::string::npos || to == std::string::npos) return "";
  // The 7 is the length of "</Text>", so the closing tag is cut out with the element.
  const std::string element = report.substr(from, to + 7 - from);
  CXMLDocument parsed;
  // The parser wants a declaration at the start, which the cut-out element lacks.
  CXMLTextSource source(("<?xml?>" + element).c_str());
  if (!parsed.Parse(source) || !parsed.GetRoot() || !parsed.GetRoot()->FindChild("Text")) return "";
  // The markup as the reader takes it from the element: decoded once.
  const CXMLString &markup = parsed.GetRoot()->FindChild("Text")->GetStoredText();
  // The new element is added beside the parsed one, not in its place, because markup still refers
  // to the text held there.
  CXMLElement *encoded = parsed.GetRoot()->AddChild("Text");
  encoded->SetBinaryAttribute(kEncodedBlockAttribute, markup.GetLength(), markup.GetString());
  CXMLString written;
  encoded->Write(written, 0);
  report.replace(from, element.size(), written.GetString());
  const std::string path = vqtest::ScratchPath("text_frames_encoded.zrx");
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << report;
  return path;
}

// Everything a frame holds, as comparable text: per paragraph its
// alignment, per run its text, style and colour; then each picture.
std::vector<std::string> Snapshot(CTextFrame &frame) {
  std::vector<std::string> out;
  CZRTextCtrl &control = frame.GetTextCtrl();
  // A control without rich text adds no paragraph lines; its pictures are still listed below.
  if (CRichText *text = control.GetText()) {
    for (const auto &p : text->m_paragraphs) {
      out.push_back("P align=" + std::to_string(p->m_nAlign));
      for (const auto &r : p->m_runs) {
        const CRichStyle &s = *text->m_styles.at(size_t(r->m_nStyle));
        // The font is copied because the height is held in tenths of a point and Format wants
        // whole points; dividing in place would change the frame being compared.
        LOGFONTA points = s.m_logFont;
        points.lfHeight /= 10;
        // The weight is added as a number because Format's text does not spell out bold: a run of
        // weight 700 shows no font-weight there.
        out.push_back("  [" + std::string(static_cast<const char *>(r->m_strText), size_t(r->m_strText.GetLength())) +
                      "] " + std::string(CSpanStyle::Format(points, r->m_color)) + " w" +
                      std::to_string(s.m_logFont.lfWeight));
      }
    }
  }
  for (const auto &picture : control.GetPictures()) {
    const CRect &r = picture->GetRect();
    std::string line = "picture " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                       std::to_string(r.right) + "," + std::to_string(r.bottom);
    // A picture may have no bitmap; then only its rectangle is compared.
    if (CZRDib *dib = picture->GetDib())
      line += " " + std::string(reinterpret_cast<const char *>(dib->GetBlock()), dib->GetWrittenSize());
    out.push_back(line);
  }
  return out;
}

class TextFrames : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(GetMainApp().InitConversion(), 1); }
  std::unique_ptr<CMainDoc> Load(const std::string &path) {
    auto doc = std::make_unique<CMainDoc>();
    doc->GetSession().SetConnectString("sales");
    try {
      doc->LoadReport(path.c_str());
    } catch (const CString &text) {
      // A function that returns a value cannot use a fatal assertion, so the failure is recorded
      // and the document is returned as far as it was loaded.
      ADD_FAILURE() << static_cast<const char *>(text);
    }
    return doc;
  }
};

TEST_F(TextFrames, TheSampleReadsItsHeaderAndFooter) {
  auto doc = Load(Sample("textframes.zrx"));
  const auto header = Snapshot(*doc->GetHeaderFrame());
  // Three paragraphs, three runs and one picture make seven lines. The size is asserted first
  // because the checks below index into them.
  ASSERT_EQ(header.size(), 7u);
  EXPECT_EQ(header[0], "P align=6");
  EXPECT_EQ(header[1], "  [  Sales & margin\t] font: 14pt Times New Roman; font-weight: normal; color: rgb(0,0,160) w400");
  EXPECT_EQ(header[2], "P align=2");
  // The markers and field names are still in the text here: loading does not expand them.
  EXPECT_EQ(header[3], "  [Cube " + M + "MDC FILE NAME" + M + " at " + M + "DIMENSION LINE" + M +
                           "] font: 9pt Arial; font-style: italic: strikeout; text-decoration: underline; "
                           "color: rgb(0,0,0) w700");
  EXPECT_EQ(header[4], "  [ printed " + M + "DATE(dd/MM/yyyy)" + M +
                           "] font: 9pt Courier New; color: rgb(255,0,0) w700")
      << "the Span's own text, then its Var";
  EXPECT_EQ(header[5], "P align=0");
  // The picture's bytes are the bitmap file's without its file header.
  const std::string file = Slurp(std::string(VQ_TEST_DATA_DIR) + "/pictures/checker8.bmp");
  // A BMP file header takes 14 bytes, so the comparison starts at the info header behind it.
  EXPECT_EQ(header[6], "picture 20,10,60,50 " + file.substr(14));
  const auto footer = Snapshot(*doc->GetFooterFrame());
  ASSERT_EQ(footer.size(), 2u);
  EXPECT_EQ(footer[1], "  [Page " + M + "PAGE #" + M + " of " + M + "# PAGES" + M + " - " + M + "CURRENT LAYER" + M +
                           "] font: 10pt Arial; color: rgb(0,0,0) w700");
  // The header's markup held as an encoded block reads the same.
  const std::string encodedPath = EncodedHeaderReport();
  ASSERT_FALSE(encodedPath.empty());
  auto encoded = Load(encodedPath);
  EXPECT_EQ(Snapshot(*encoded->GetHeaderFrame()), header);
  std::remove(encodedPath.c_str());
}

TEST_F(TextFrames, ConvertedThereAndBackTheFramesKeepEverything) {
  const std::string encodedPath = EncodedHeaderReport();
  ASSERT_FALSE(encodedPath.empty());
  for (const std::string &source : {Sample("textframes.zrx"), encodedPath}) {
    SCOPED_TRACE(source);
    auto first = Load(source);
    const auto header = Snapshot(*first->GetHeaderFrame());
    const auto footer = Snapshot(*first->GetFooterFrame());
    // Without this, two loads that both lost the header would compare equal.
    ASSERT_FALSE(header.empty());
    const std::string once = vqtest::ScratchPath("frames_once.zrx"), twice = vqtest::ScratchPath("frames_twice.zrx");
    ASSERT_EQ(first->SaveReport(once.c_str()), 1);
    auto second = Load(once);
    EXPECT_EQ(Snapshot(*second->GetHeaderFrame()), header);
    EXPECT_EQ(Snapshot(*second->GetFooterFrame()), footer);
    ASSERT_EQ(second->SaveReport(twice.c_str()), 1);
    const std::string a = Slurp(once), b = Slurp(twice);
    // The text is cut at the first frame because TITLE, which stands before it, holds the file
    // name and so differs between the two saves.
    const auto frames = [](const std::string &text) { return text.substr(text.find("<TextFrame")); };
    EXPECT_EQ(frames(a), frames(b)) << "the written frames are settled";
    EXPECT_NE(a.find("<TextFrame Type=\"header\">"), std::string::npos);
    EXPECT_NE(a.find("<TextFrame Type=\"footer\">"), std::string::npos);
    for (const std::string &path : {once, twice})
      EXPECT_EQ(std::system(("xmllint --noout " + path + " 2>/dev/null").c_str()), 0) << path;
    std::remove(once.c_str());
    std::remove(twice.c_str());
  }
  std::remove(encodedPath.c_str());
}

TEST_F(TextFrames, OnlyTheFirstHeaderIsReadAndOthersAreCarried) {
  std::string report = Slurp(Sample("textframes.zrx"));
  const std::string extra = "<TextFrame Type=\"header\"><Text>second</Text></TextFrame>"
                            "<TextFrame Type=\"Header\"><Text>other case</Text></TextFrame>";
  // Replacing zero characters inserts the extra frames before the footer, behind the sample's own
  // header.
  report.replace(report.find("<TextFrame Type=\"footer\">"), 0, extra);
  const std::string source = vqtest::ScratchPath("two_headers.zrx"), saved = vqtest::ScratchPath("two_headers_out.zrx");
  std::ofstream(source) << report;
  auto doc = Load(source);
  auto sample = Load(Sample("textframes.zrx"));
  EXPECT_EQ(Snapshot(*doc->GetHeaderFrame()), Snapshot(*sample->GetHeaderFrame()));
  ASSERT_EQ(doc->SaveReport(saved.c_str()), 1);
  const std::string text = Slurp(saved);
  EXPECT_NE(text.find("<Text>second</Text>"), std::string::npos) << "carried through as read";
  EXPECT_NE(text.find("<Text>other case</Text>"), std::string::npos);
  auto again = Load(saved);
  // The saved file must still have the sample's header ahead of the carried ones, or this load
  // would take "second" as its header.
  EXPECT_EQ(Snapshot(*again->GetHeaderFrame()), Snapshot(*sample->GetHeaderFrame()));
  std::remove(source.c_str());
  std::remove(saved.c_str());
}

// Output succeeds and is recorded.
class RecordingDC : public CvDC {
public:
  LONG TabbedTextOut(int x, int, UINT, const CRect *, const char *text, int n, int, const int *) override {
    // The text comes with a length and need not end in a NUL, so exactly n characters are taken.
    written += std::string(text, size_t(n));
    return x;
  }
  std::string written;
};

TEST_F(TextFrames, FieldsAreExpandedWhenAFrameIsDrawn) {
  auto doc = Load(Sample("textframes.zrx"));
  doc->m_nPageCounters[CMainDoc::kTotalPages] = 9;
  RecordingDC dc;
  doc->GetFooterFrame()->DrawText(&dc, CRect(0, 0, 1000, 100), 3);
  // Searching back from position 0 is a test of the beginning only. The footer's own "Page " is
  // followed by the field's "Page 3", then " of " and the total 9; what comes after depends on the
  // layer.
  EXPECT_EQ(dc.written.rfind("Page Page 3 of 9", 0), 0u) << dc.written;
  EXPECT_EQ(dc.written.find(M), std::string::npos);
  // Every device state saved while drawing has to be restored by the end.
  EXPECT_EQ(dc.GetSavedCount(), 0);
  RecordingDC unnumbered;
  doc->GetFooterFrame()->DrawText(&unnumbered, CRect(0, 0, 1000, 100), -1);
  // With page -1 the page fields are drawn as their bare names, without markers.
  EXPECT_EQ(unnumbered.written.rfind("Page PAGE # of # PAGES", 0), 0u) << unnumbered.written;
}

}  // namespace
