// The printed page of a report: margins, paper, orientation and source,
// and the report style; the PageLayout element inside ChartLayout. Margins
// and page sizes are in tenths of a millimetre, the paper table and the
// printable size in hundredths of an inch.
#pragma once

#include <cstdint>

#include "CString.h"
#include "Collections.h"
#include "ObjectRoot.h"

class CMainDoc;
class CXMLElement;

// Which parts of a report repeat on every printed page and how it prints.
class CReportStyle {
public:
  void WriteXml(CXMLElement *pParent) const;
  // Without a ReportStyle child nothing changes; with one every field takes
  // its attribute or its default.
  void ReadXml(CXMLElement *pParent);

  int32_t m_nPageLayout = 1;  // 0: "PageLayout" true
  int32_t m_bAxesAllPages = 0;
  int32_t m_bSummaryRowAllPages = 0;
  int32_t m_bSummaryColAllPages = 0;
  int32_t m_bTitleAllPages = 0;
  int32_t m_bIncludeLegends = 1;
  int32_t m_bColorsAsPatterns = 0;
  int32_t m_nFurther[3] = {0, 0, 1};
};

// Page indexes of the printed layers and rows.
class CPageListPair {
public:
  int32_t m_nCounters[3] = {0, 0, 0};
  CList<int32_t, int32_t> m_lists[2];
};

// One row of the paper table.
struct PaperSize {
  int16_t id;
  const char *name;
  int16_t width;   // hundredths of an inch
  int16_t height;
};
constexpr int kPaperSizeCount = 41;
extern const PaperSize kPaperSizes[kPaperSizeCount];
// The row of a paper id, or null.
const PaperSize *FindPaperSize(int id);

// Flag 2: tenths of a millimetre to inches; else flag 1: inches to tenths of
// a millimetre; else 0.
float ConvertPageUnits(float value, int flags);

class CPageLayout : public CObject {
public:
  // Reads ChartLayout.PageLayout of VorquayReport; missing elements and
  // attributes leave the current values.
  void ReadXml(CXMLElement *pReport);
  // Writes PageLayout into ChartLayout, or nothing when all is default.
  void WriteXml(CXMLElement *pChartLayout) const;
  // Printable width and height for the stored orientation or a given one;
  // any orientation other than 1 is landscape.
  void GetPrintableSize(int &width, int &height) const { GetPrintableSizeFor(m_nOrientation, width, height); }
  void GetPrintableSizeFor(int orientation, int &width, int &height) const;

  float m_fLeft = 127.0f;
  float m_fRight = 127.0f;
  float m_fTop = 254.0f;
  float m_fBottom = 254.0f;
  int16_t m_nPaperType = 1;
  int16_t m_nPageWidth = 2159;
  int16_t m_nPageHeight = 2794;
  int16_t m_nOrientation = 1;
  int16_t m_nPaperSource = 0;
  CMainDoc *m_pDoc = nullptr;
  CString m_strNumberFormat = "%1.2f";
  CReportStyle m_style;
  CPageListPair m_pages;
};
