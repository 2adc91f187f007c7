// The data feed's answers until the feed is built: no value, no text, and
// the record installed with the counts and the host alone.
#include "VZBase.h"

int CVZBase::InstallDataInfo() {
  m_DataInfo.nPages = 1;
  m_DataInfo.nRows = ChartEngine::HoldCount(m_nRows);
  m_DataInfo.nColumns = ChartEngine::HoldCount(m_nCols);
  m_DataInfo.nTransferCount = 0;
  m_HostRecord.pDoc = m_pDoc;
  m_HostRecord.pChart = this;
  m_DataInfo.pContext = &m_HostRecord;
  return ChartEngine::SetDataInfo(m_pGraph, m_DataInfo);
}

void CVZBase::GetTitleText(CString &text) { text.Empty(); }
void CVZBase::GetSubtitleText(CString &text) { text.Empty(); }
void CVZBase::GetSeriesTitleText(CString &text) { text.Empty(); }
void CVZBase::GetGroupTitleText(CString &text) { text.Empty(); }
void CVZBase::GetY1TitleText(CString &text) { text.Empty(); }
void CVZBase::GetY2TitleText(CString &text) { text.Empty(); }
void CVZBase::GetXTitleText(CString &text) { text.Empty(); }
int CVZBase::GetValue(int, int, double *pValue, int) {
  if (pValue)
    *pValue = 0.0;
  return 0;
}
BOOL CVZBase::IsRowShown(int) { return 0; }
BOOL CVZBase::IsDetailRow(int) { return 0; }
int CVZBase::GetLabelText(int, int, CString &text) {
  text.Empty();
  return 0;
}
int CVZBase::GetValueLabel(int, int, double, CNumFormatAtom *, CString &text) {
  text.Empty();
  return 0;
}
int CVZBase::GetNestedLabel(int, int, CString &text) {
  text.Empty();
  return 0;
}
CString CVZBase::GetTitleRecordText(int) { return CString(); }
int CVZBase::GetGroupSpan(int, int, int &nSpan) {
  nSpan = 1;
  return 0;
}
int CVZBase::FormatByCell(int, int, double, CNumFormatAtom *, CString &text) {
  text.Empty();
  return 0;
}
CSize CVZBase::MeasureAxisLabel(CDC *, int) { return CSize(20, 0); }
