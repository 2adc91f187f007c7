// The document's print settings, made from the report axes: which layers
// and rows print, with a report style of their own.
#pragma once

#include "PageLayout.h"

class CReportAxes;

class CPrintSettings {
public:
  // Page-list counters 2, 1, 1; the first list holds every layer index, the
  // second every row index (counted on each axis's displayed list). A null
  // or empty axis set gives empty lists.
  explicit CPrintSettings(CReportAxes *pAxes);
  CPrintSettings(const CPrintSettings &) = delete;
  CPrintSettings &operator=(const CPrintSettings &) = delete;

  CReportAxes *GetAxes() const { return m_pAxes; }

  CReportAxes *m_pAxes;
  int32_t m_nWords[2] = {0, 0};
  CReportStyle m_style;
  CPageListPair m_pages;
};
