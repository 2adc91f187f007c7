// A report chart that draws nothing and records every call a drawing makes
// of it, for the compound chart's sections; and the label-layout tests'
// frame holding one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MainView.h"
#include "VZBase.h"
#include "layout/sections/LayoutFixture.h"

namespace charttiles_test {

// One call a drawing made of the chart. SetTile: (first row, first column,
// rows, columns); the others: the rectangle and, for Render, the flags.
struct ChartCall {
  std::string op;
  int a = 0, b = 0, c = 0, d = 0;
  unsigned flags = 0;
  bool operator==(const ChartCall &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const ChartCall &c) {
  out << c.op << "(" << c.a << "," << c.b << "," << c.c << "," << c.d;
  if (c.op == "Render") out << ",flags 0x" << std::hex << c.flags << std::dec;
  return out << ")";
}

class FakeChart : public CVZBase {
public:
  explicit FakeChart(int nType, BOOL bSingleRow = 0) : m_nType(nType), m_bSingleRow(bSingleRow) {}

  int GetChartType() const override { return m_nType; }
  BOOL IsSingleRow() const override { return m_bSingleRow; }
  BOOL IsXYChart() const override { return m_nType == CHART_CORRELATION || m_nType == CHART_SCATTER; }
  int SetTile(int nRow, int nCol, int nRows, int nCols) override {
    calls.push_back({"SetTile", nRow, nCol, nRows, nCols});
    return 1;
  }
  int BeginTile(CDC *, int l, int t, int r, int b) override {
    calls.push_back({"BeginTile", l, t, r, b});
    return 1;
  }
  void Draw(CDC *, int l, int t, int r, int b) override { calls.push_back({"Draw", l, t, r, b}); }
  int Render(CDC *, int l, int t, int r, int b, CellPos *, unsigned nFlags) override {
    calls.push_back({"Render", l, t, r, b, nFlags});
    return 1;
  }

  // The calls of one kind, in order.
  std::vector<ChartCall> Calls(const std::string &op) const {
    std::vector<ChartCall> out;
    for (const ChartCall &c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }

  std::vector<ChartCall> calls;

private:
  int m_nType;
  BOOL m_bSingleRow;
};

// The label-layout tests' frame holding a chart of the type; the device
// context does not lay out by pages unless a test asks.
class ChartFrame : public sections_test::LayoutFixture {
public:
  explicit ChartFrame(int nChartType = CHART_SIMPLE_BAR, BOOL bSingleRow = 0) : chart(nChartType, bSingleRow) {
    frame.SetChart(&chart);
    dc.m_bPageLayout = 0;
  }
  ~ChartFrame() { frame.SetChart(nullptr); }

  CMainView &View() { return *doc->GetMainView(); }

  FakeChart chart;
};

}  // namespace charttiles_test
