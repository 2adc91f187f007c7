// Stands in for a report chart until the charts themselves are built: it
// keeps the chart's part of its frame element as read, writes it back
// unchanged after the frame's own, and answers the frames' queries from the
// charts' construction values and the kept settings. It draws nothing.
#pragma once

#include <memory>

#include "VZBase.h"

class CXMLElement;

class CChartCarrier : public CVZBase {
public:
  CChartCarrier(int nType, CMainDoc *pDoc, int nRows, int nCols);
  ~CChartCarrier() override;

  // Appends the kept attributes and children; 1.
  int WriteXml(CXMLElement *pElement) override;
  // Keeps every attribute and child the view and the frame do not read.
  void ReadXml(CXMLElement *pElement) override;
  void Draw(CDC *, int, int, int, int) override {}
  int Render(CDC *, int, int, int, int, CellPos *, unsigned) override { return 0; }
  // Binds the document only: a carrier shows no data.
  int LoadData(CMainDoc *pDoc, int, int) override {
    m_pDoc = pDoc;
    return 1;
  }
  int GetChartType() const override { return m_nType; }
  BOOL IsSingleRow() const override;
  BOOL IsXYChart() const override;
  BOOL GetSliceLabels() const override;

  // Whether the view or the frame reads this attribute (child) of a chart
  // element: the carrier leaves those to them.
  static bool IsFrameAttribute(const char *pszName);
  static bool IsFrameChild(const char *pszName);

private:
  void ReadSettings(const CXMLElement *pKept);

  int m_nType;
  // The kept attributes and children, in their order, on an element of
  // their own.
  std::unique_ptr<CXMLElement> m_pKept;
};
