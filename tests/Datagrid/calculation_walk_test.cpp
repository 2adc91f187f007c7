// Reports whose calculations name each other as long, as often or as widely
// as a report can make them: loaded, switched to explorer mode and saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CatExp.h"
#include "Datagrid/loaded_report.h"
#include "MainDoc.h"
#include "ReportElements.h"
#include "MessageText.h"
#include "scratch.h"

namespace {

// A report on the sample cube whose DataPool holds the CatExp `catExp(k)`
// gives for k = 1..count, with `rowRef` alone on the rows and two years on
// the columns.
std::string CalculationReport(int count, const std::function<std::string(int)> &catExp, const std::string &rowRef) {
  std::string text = "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>";
  for (int k = 1; k <= count; ++k) text += catExp(k);
  text +=
      "<Dimension DimIdx=\"0\" Code=\"Years\"/><Dimension DimIdx=\"1\" Code=\"Products\"/>"
      "<Dimension DimIdx=\"2\" Code=\"Regions\"/><Dimension DimIdx=\"3\" Code=\"Channels\"/>"
      "<Dimension DimIdx=\"4\" Code=\"Measures\"/><ZRDSID CatId=\"1039\" DimIdx=\"1\" Code=\"Road\"/>"
      "<ZRDSID CatId=\"1041\" DimIdx=\"1\" Code=\"City\"/><ZRDSID CatId=\"1001\" DimIdx=\"0\" Code=\"2024\"/>"
      "<ZRDSID CatId=\"1002\" DimIdx=\"0\" Code=\"2025\"/></DataPool></ZRDSConnection><" +
      std::string(kReportLayoutElement) + ">"
      "<ReportAxis Identifier=\"row\"><NestGroup><Category RefId=\"" +
      rowRef +
      "\"/></NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup><Category RefId=\"1001\"/>"
      "<Category RefId=\"1002\"/></NestGroup></ReportAxis></" +
      kReportLayoutElement + "></VorquayReport></Document>";
  return text;
}

std::string T(int k) { return "T" + std::to_string(k); }

std::string Sum(int k, const std::string &operands) {
  return "<CatExp ExpId=\"" + T(k) + "\"><Op Code=\"+\">" + operands + "</Op></CatExp>";
}

std::string RefTo(const std::string &id) { return "<Ref RefId=\"" + id + "\"/>"; }

// The report in a scratch file, loaded as a conversion loads it.
struct ScratchReport : report_test::LoadedFile {
  ScratchReport(const std::string &name, const std::string &text)
      : LoadedFile(Write(name, text)), path(vqtest::ScratchPath(name)) {}
  static std::string Write(const std::string &name, const std::string &text) {
    std::string path = vqtest::ScratchPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ~ScratchReport() { std::remove(path.c_str()); }
  std::string path;
};

// The calculations of a report: T1 = Road + City, then a chain of `chain`
// (each the one before plus Road), references doubled `doubling` times
// (each the one before twice) or a sum of `wide` references to T1; the
// last is the one shown.
struct Shape {
  std::string name;
  int count;
  std::function<std::string(int)> catExp;
};

std::vector<Shape> Shapes(int chain, int doubling, int wide) {
  const std::string base = Sum(1, RefTo("1039") + RefTo("1041"));
  return {
      {"a chain of " + std::to_string(chain), chain,
       [=](int k) { return k == 1 ? base : Sum(k, RefTo(T(k - 1)) + RefTo("1039")); }},
      {"doubling " + std::to_string(doubling) + " times", doubling,
       [=](int k) { return k == 1 ? base : Sum(k, RefTo(T(k - 1)) + RefTo(T(k - 1))); }},
      {"a sum of " + std::to_string(wide) + " references", 2,
       [=](int k) {
         if (k == 1) return base;
         std::string refs;
         for (int i = 0; i < wide; ++i) refs += RefTo(T(1));
         return Sum(k, refs);
       }},
  };
}

}  // namespace

// A calculation alone on the rows that names another through a chain of
// tens of thousands, through references that double at every step, or
// through a sum of many references to one, is kept by the switch to
// explorer mode: no walk of it takes a frame per reference or expands what
// is shared.
TEST(CalculationWalk, LongDoublingAndWideReferencesSwitchToExplorer) {
  for (const Shape &c : Shapes(30000, 40, 20000)) {
    ScratchReport r("calculation_walk.zrx", CalculationReport(c.count, c.catExp, T(c.count)));
    ASSERT_EQ(r.failure, "") << c.name;
    r.doc->Refresh(0);
    ASSERT_EQ(r.doc->ToggleReportMode(), 1) << c.name;
    const std::string saved = r.Save();
    EXPECT_NE(saved.find("<Category RefId=\"" + T(c.count) + "\""), std::string::npos) << c.name;
    EXPECT_NE(saved.find("<CatExp ExpId=\"" + T(c.count) + "\""), std::string::npos) << c.name;
  }
}

// A report saved as it was loaded writes its calculations without trying
// their forms again: the load checked that each writes back, and nothing
// it read has changed. The save is as long as the report, however its
// calculations refer to each other.
TEST(CalculationWalk, ASaveDoesNotCheckAgainWhatTheLoadChecked) {
  for (const Shape &c : Shapes(2000, 30, 2000)) {
    ScratchReport r("calculation_save.zrx", CalculationReport(c.count, c.catExp, T(c.count)));
    ASSERT_EQ(r.failure, "") << c.name;
    const uint64_t before = CountCatExpFormTrials();
    const std::string saved = r.Save();
    EXPECT_EQ(CountCatExpFormTrials(), before) << c.name;
    for (int k = 1; k <= c.count; ++k)
      ASSERT_NE(saved.find("<CatExp ExpId=\"" + T(k) + "\""), std::string::npos) << c.name << ": " << T(k);
  }
}

// A cycle through a thousand calculations leaves each out; the load prints
// the first few warnings, each naming the member the left-out one refers
// to, and one line for the rest.
TEST(CalculationWalk, TheWarningsOfALoadAreBounded) {
  constexpr int kCycle = 1000;
  auto catExp = [](int k) { return Sum(k, RefTo(T(k % kCycle + 1)) + RefTo("1039")); };
  testing::internal::CaptureStderr();
  {
    ScratchReport r("calculation_cycle.zrx", CalculationReport(kCycle, catExp, "1039"));
    EXPECT_EQ(r.failure, "");
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = printed.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(printed.substr(at, end - at));
  ASSERT_EQ(lines.size(), size_t(kWarningsShown + 1)) << printed;
  for (int i = 0; i < kWarningsShown; ++i) {
    // Expression T<k> is left out ... (Expression T<k> refers to T<k + 1>, ...)
    const std::string &line = lines[size_t(i)];
    size_t at = line.find("(Expression T");
    ASSERT_NE(at, std::string::npos) << line;
    const int k = std::stoi(line.substr(at + 13));
    EXPECT_NE(line.find("(Expression " + T(k) + " refers to " + T(k % kCycle + 1) + ", which leads back to it)"),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(lines.back(), "Warning: warnings not shown: " + std::to_string(kCycle - kWarningsShown) + " more.");
}
