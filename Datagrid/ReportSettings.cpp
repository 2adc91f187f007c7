// The ReportSettings element and the ReportAxis elements beside it. Reading
// binds the model to the open cube first. What other owners keep inside
// ReportSettings read and write it themselves; children nobody reads are
// carried through as read.
#include <cstdlib>
#include <cstring>

#include "CatExp.h"
#include "DGNamePool.h"
#include "ElementNumbers.h"
#include "FormatList.h"
#include "DataManager.h"
#include "DisplayCurrency.h"
#include "EntityStore.h"
#include "LayoutServices.h"
#include "MainDoc.h"
#include "QueryMap.h"
#include "RankInfo.h"
#include "StandardReporting.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ReportElements.h"
#include "Suppression.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

struct NamedValue {
  const char *name;
  int value;
};

// The words are compared exactly, as saved reports and peers expect.
constexpr NamedValue kValueModes[] = {{"values", 0},
                                      {"percent-row-total", 1},
                                      {"percent-column-total", 2},
                                      {"percent-layer-total", 4},
                                      {"percent-grand-total", 8},
                                      {"percent-row-subtotals", 16},
                                      {"percent-column-subtotals", 32}};
constexpr const char *kZeroModes[] = {"none", "zero", "zero-suppress-rows", "zero-suppress-cols"};
constexpr const char *kExceptionModes[] = {"none", "80-20", "80-20-suppress-rows", "80-20-suppress-cols"};

int WordIndex(const char *pszText, const char *const *words, int count) {
  for (int i = 0; pszText && i < count; ++i)
    if (std::strcmp(pszText, words[i]) == 0) return i;
  return 0;
}

// The format list's element follows the StandardReporting element (the
// display currencies' follows too, but it is written last, never carried).
BOOL IsAfterStandardReporting(const char *pszName) { return std::strcmp(pszName, "FormatList") == 0; }

// Children this datagrid reads and writes itself.
BOOL IsOwnChild(const char *pszName) {
  return std::strcmp(pszName, "Ranking") == 0 || std::strcmp(pszName, "StandardReporting") == 0 ||
         std::strcmp(pszName, "Currency") == 0;
}


// The format list stops translating saved ids however the axes' read ends.
class CFormatReadingScope {
public:
  explicit CFormatReadingScope(CFormatList *pFormats) : m_pFormats(pFormats) {}
  ~CFormatReadingScope() {
    if (m_pFormats) m_pFormats->CancelRead();
  }
  CFormatReadingScope(const CFormatReadingScope &) = delete;
  CFormatReadingScope &operator=(const CFormatReadingScope &) = delete;
  void End() {
    if (m_pFormats) m_pFormats->EndRead();
  }

private:
  CFormatList *m_pFormats;
};

}  // namespace

CZRSuppression *CZRDatagrid::GetSuppression() const { return m_pDocument ? m_pDocument->GetSuppression() : nullptr; }

int CZRDatagrid::ReadReportSettings(CXMLElement *pReport) {
  BindCube();
  CCurrentHeapScope scope(m_pHeap);
  m_pDimensionLine->Build(m_pSession, m_pDataManager, m_pDocument);
  m_pDataManager->Attach(this, m_pSession, m_pDimensionLine);
  m_pDataManager->SetGridSize(0, 0, 0, 1);
  m_pDataManager->SetFetchCapacity(300);
  m_pNamePool->ResolveLevels();
  ReadDimensionLineFilter(pReport);

  CXMLElement *pLayout = pReport ? pReport->FindChild(kReportLayoutElement) : nullptr;
  CXMLElement *pSettings = pLayout ? pLayout->FindChild("ReportSettings") : nullptr;
  if (pSettings)
    ReadSettingsElement(pSettings);
  else if (pLayout && m_pDisplayCurrencies)
    m_pDisplayCurrencies->Init();
  // The formats come before the axes: the members' saved format ids are
  // translated as they are read, and formats the axes make while being
  // read are never taken for saved ones.
  CFormatList *pFormats = m_pDocument ? m_pDocument->GetFormatList() : nullptr;
  if (pFormats) {
    pFormats->InitMeasureNumberFormats();
    pFormats->BeginRead(pSettings);
  }
  // The sets need the saved queries, read with the settings, and their
  // formats translated like the members'.
  if (CStandardReporting *pStandard = m_pDocument ? m_pDocument->GetStandardReporting() : nullptr)
    if (pSettings) pStandard->ReadXml(pSettings);
  CFormatReadingScope reading(pFormats);
  int nests = pLayout ? m_pAxes->ReadXml(pLayout) : 0;
  reading.End();
  KeepSavedRankMembers();
  return nests;
}

void CZRDatagrid::ReadSettingsElement(CXMLElement *pSettings) {
  CMainView *pView = m_pDocument ? m_pDocument->GetMainView() : nullptr;
  if (m_pDocument) {
    const char *pszMode = pSettings->GetAttribute("ValueMode", nullptr);
    int mode = 0;
    for (const NamedValue &v : kValueModes)
      if (pszMode && std::strcmp(pszMode, v.name) == 0) mode = v.value;
    m_pDocument->SetValueMode(mode);
  }
  int32_t layout = 0;
  ReadLongAttribute(pSettings, "ReportSettings", "ViewMode", layout);
  if (pView) {
    pView->SetLayoutMode(layout, 1);
    const char *pszLegend = pSettings->GetAttribute("ShowLegend", nullptr);
    pView->m_bShowLegend = pszLegend ? CBool::FromText(pszLegend).GetValue() : TRUE;
  }
  if (CZRSuppression *pSuppression = GetSuppression()) {
    pSuppression->m_nZeroMode = WordIndex(pSettings->GetAttribute("Suppression", nullptr), kZeroModes, 4);
    pSuppression->GetThresholdInfo()->m_nMode =
        WordIndex(pSettings->GetAttribute("8020Suppression", nullptr), kExceptionModes, 4);
  }
  if (m_pDocument) {
    const char *pszCalc = pSettings->GetAttribute("ShowCalcCategories", nullptr);
    int32_t show = pszCalc ? CBool::FromText(pszCalc).GetValue() : 1;
    if (!pszCalc || show != m_pDocument->m_bShowCalcCategories) {
      SetShowCalcCategories(show);
      m_pDocument->m_bShowCalcCategories = show;
    }
    m_pDocument->SetAutoExcept(CBool::FromText(pSettings->GetAttribute("AutoExcept", nullptr)).GetValue());
    int32_t sensitivity = 0;
    if (ReadLongAttribute(pSettings, "ReportSettings", "AutoExceptSensitivity", sensitivity)) m_pDocument->SetAutoExceptSensitivity(sensitivity);
  }
  if (CXMLElement *pStandard = pSettings->FindChild("StandardReporting"))
    if (CQueryMap *pMap = m_pDocument ? m_pDocument->GetQueryMap() : nullptr) pMap->ReadXml(pStandard);
  if (m_pDisplayCurrencies) {
    m_pDisplayCurrencies->Init();
    m_pDisplayCurrencies->ReadXml(pSettings);
  }
  // After the display currencies: each one read recalculates the grid, whose
  // axes are not read yet, and that refresh would drop a rank index naming a
  // member it cannot see.
  if (CXMLElement *pRanking = pSettings->FindChild("Ranking")) {
    ReadLongAttribute(pRanking, "ReportSettings", "LastRankID", m_nLastRankId);
    ReadLongAttribute(pRanking, "ReportSettings", "RowRankIndex", m_nRowRankIndex);
    ReadLongAttribute(pRanking, "ReportSettings", "ColRankIndex", m_nColRankIndex);
  }
  // The rest waits, as read, for the owners still to come.
  const BOOL bFormatsRead = m_pDocument && m_pDocument->GetFormatList();
  m_carriedSettings.GetRoot()->DeleteChildren();
  for (CXMLElement *p = pSettings->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (p->GetType() != XML_NODE_ELEMENT || IsOwnChild(p->GetName()) || (bFormatsRead && std::strcmp(p->GetName(), "FormatList") == 0))
      continue;
    if (CXMLElement *pCopy = m_carriedSettings.GetRoot()->AddChild(p->GetName())) pCopy->CopyFrom(*p);
  }
}

namespace {

// The format list collects what a save uses while the save runs.
class CFormatSavingScope {
public:
  explicit CFormatSavingScope(CFormatList *pFormats) : m_pFormats(pFormats) {
    if (m_pFormats) m_pFormats->SetSaving(1);
  }
  ~CFormatSavingScope() {
    if (m_pFormats) m_pFormats->SetSaving(0);
  }
  CFormatSavingScope(const CFormatSavingScope &) = delete;
  CFormatSavingScope &operator=(const CFormatSavingScope &) = delete;

private:
  CFormatList *m_pFormats;
};

}  // namespace

void CZRDatagrid::WriteReportSettings(CXMLElement *pLayout) {
  if (!pLayout) return;
  CCurrentHeapScope scope(m_pHeap);
  CFormatList *pFormats = m_pDocument ? m_pDocument->GetFormatList() : nullptr;
  CFormatSavingScope saving(pFormats);
  for (int axis = 0; axis < 3; ++axis)
    if (CReportAxis *pAxis = m_pAxes->GetAxis(axis)) pAxis->WriteXml(pLayout);
  CXMLElement *pSettings = pLayout->AddChild("ReportSettings");
  if (!pSettings) return;
  CMainView *pView = m_pDocument ? m_pDocument->GetMainView() : nullptr;
  CXMLElement *pCarriedLegend = m_carriedSettings.GetRoot()->FindChild("GlobalLegendSettings");
  if (pCarriedLegend)
    if (CXMLElement *pLegend = pSettings->AddChild("GlobalLegendSettings")) pLegend->CopyFrom(*pCarriedLegend);
  if (m_pDocument) {
    int mode = m_pDocument->GetValueMode();
    for (const NamedValue &v : kValueModes)
      if (mode != 0 && mode == v.value) pSettings->SetAttribute("ValueMode", v.name);
  }
  if (pView && pView->GetLayoutMode() != 0) pSettings->SetAttribute("ViewMode", pView->GetLayoutMode());
  if (pView && !pView->m_bShowLegend) pSettings->SetAttribute("ShowLegend", "false");
  if (CZRSuppression *pSuppression = GetSuppression()) {
    int zero = pSuppression->m_nZeroMode;
    if (zero > 0 && zero < 4) pSettings->SetAttribute("Suppression", kZeroModes[zero]);
    int ranges = pSuppression->GetThresholdInfo()->GetMode();
    if (ranges > 0 && ranges < 4) pSettings->SetAttribute("8020Suppression", kExceptionModes[ranges]);
  }
  if (m_pDocument) {
    if (!m_pDocument->m_bShowCalcCategories) pSettings->SetAttribute("ShowCalcCategories", 0);
    if (m_pDocument->IsAutoExcept()) {
      pSettings->SetAttribute("AutoExcept", "true");
      pSettings->SetAttribute("AutoExceptSensitivity", m_pDocument->GetAutoExceptSensitivity());
    }
  }
  if (m_pDataManager && !m_pDataManager->m_bAutoData) pSettings->SetAttribute("AutoData", "false");
  // Ranking goes before the display currencies, which come last.
  BOOL bRankingWritten = 0;
  auto writeRanking = [&] {
    bRankingWritten = 1;
    if (m_nLastRankId == -1 && m_nRowRankIndex == -1 && m_nColRankIndex == -1) return;
    if (CXMLElement *pRanking = pSettings->AddChild("Ranking")) {
      if (m_nLastRankId != -1) pRanking->SetAttribute("LastRankID", int(m_nLastRankId));
      if (m_nRowRankIndex != -1) pRanking->SetAttribute("RowRankIndex", int(m_nRowRankIndex));
      if (m_nColRankIndex != -1) pRanking->SetAttribute("ColRankIndex", int(m_nColRankIndex));
    }
  };
  // StandardReporting is always written: the sets of a reporter-mode
  // document, then the query map's QueryList.
  BOOL bStandard = 0;
  auto writeQueries = [&] {
    bStandard = 1;
    if (CStandardReporting *pSets = m_pDocument ? m_pDocument->GetStandardReporting() : nullptr)
      pSets->WriteXml(pSettings);
    CXMLElement *pStandard = pSettings->FindChild("StandardReporting");
    if (!pStandard) pStandard = pSettings->AddChild("StandardReporting");
    CQueryMap *pMap = m_pDocument ? m_pDocument->GetQueryMap() : nullptr;
    if (pStandard && pMap) pMap->WriteXml(pStandard);
    // The format list follows StandardReporting.
    if (pFormats) {
      pFormats->CollectSaveSets();
      pFormats->WriteXml(pSettings);
    }
  };
  for (CXMLElement *p = m_carriedSettings.GetRoot()->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (p == pCarriedLegend) continue;
    if (!bStandard && IsAfterStandardReporting(p->GetName())) writeQueries();
    CXMLElement *pCopy = pSettings->AddChild(p->GetName());
    if (pCopy) pCopy->CopyFrom(*p);
  }
  if (!bStandard) writeQueries();
  if (!bRankingWritten) writeRanking();
  if (m_pDisplayCurrencies) m_pDisplayCurrencies->WriteXml(pSettings);
}
