/*
 * Keeps the currency each measure is shown in and makes the data server agree with it. Binding to
 * a datagrid takes a reference on its currency collection, finds the default currency and pairs
 * each eligible measure with it once the server has accepted the setting. A later choice by
 * currency code changes the pair, tells the server, then empties the data caches and recalculates.
 * Loading replays each saved entry as such a choice, so the pairs must exist before the settings
 * are read.
 */
#include "DisplayCurrency.h"

#include "CatExp.h"
#include "DGNamePool.h"
#include "DataManager.h"
#include "EntityCollection.h"
#include "EntityStore.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"
#include "zrds32.h"

namespace {

// Walks the cube's currencies in collection order until the visitor
// answers true; a currency that cannot be loaded leaves the collection.
template <class VISIT> void ForEachCurrency(CCurrencyCollection *pCurrencies, VISIT visit) {
  if (!pCurrencies) return;
  CCurrencyCollectionProxy proxy;
  proxy.SetCollection(pCurrencies);
  CCurrencyIterator currency;
  proxy.AttachIterator(currency);
  for (currency.First(); !currency.IsDone(); currency.Next())
    if (visit(currency)) return;
}

}  // namespace

CDisplayCurrencyList::CDisplayCurrencyList(CZRDatagrid *pDatagrid) : m_pDatagrid(pDatagrid) { Init(); }

CDisplayCurrencyList::~CDisplayCurrencyList() { Clear(); }

void CDisplayCurrencyList::Clear() {
  m_pairs.RemoveAll();
  m_default.SetEntity(nullptr);
  // Gives back the reference Init took. The pointer is then set to null so that a second Clear, as
  // from the destructor, does not release it again.
  if (m_pCurrencies) m_pCurrencies->Release();
  m_pCurrencies = nullptr;
}

void CDisplayCurrencyList::Init() {
  Clear();
  CCurrencyCollection *pCurrencies = m_pDatagrid ? m_pDatagrid->GetCurrencies() : nullptr;
  if (!pCurrencies) return;
  m_pCurrencies = pCurrencies;
  m_pCurrencies->AddRef();
  // The first currency with a nonzero flag word is the default; WriteXml uses the same test to
  // leave default pairs out.
  ForEachCurrency(m_pCurrencies, [&](CCurrencyIterator &currency) {
    if (!currency.GetFlagWord()) return false;
    m_default.Assign(currency);
    return true;
  });

  CZRServerAPI *pSession = m_pDatagrid->GetSession();
  if (!m_default.IsValid() || !pSession) return;
  CMeasureCollectionProxy measures;
  if (!m_pDatagrid->GetMeasureCollection(measures)) return;
  CMeasureIterator measure;
  measures.AttachIterator(measure);
  for (measure.First(); !measure.IsDone(); measure.Next()) {
    if (measure.GetId() == 0 || !measure.IsStatusFlag12Clear()) continue;
    // The pair is added only after the server has accepted the currency. One failure ends the run:
    // the pairs made so far stay, and the line that sets m_bComplete is not reached.
    if (zrdsSetDisplayCurrency(pSession->GetHandle(), measure.GetId(), m_default.GetId()) != 0) {
      pSession->HandleError();
      return;
    }
    CMeasureLCID pair;
    pair.m_currency.Assign(m_default);
    pair.m_measure.Assign(measure);
    Add(pair);
  }
  m_bComplete = 1;
}

// Finds the currency by code, then the measure's pair by id. An unknown code or a measure without
// a pair changes no pair and makes no server call, but the caches are still emptied and the
// recalculation still runs. A null code is compared as an empty one.
void CDisplayCurrencyList::SetDisplayCurrency(CMeasureInterface &measure, const char *pszCode) {
  CZRServerAPI *pSession = m_pDatagrid ? m_pDatagrid->GetSession() : nullptr;
  if (!pSession) return;
  CCurrencyProxy chosen;
  ForEachCurrency(m_pCurrencies, [&](CCurrencyIterator &currency) {
    if (currency.GetCode().CompareNoCase(pszCode ? pszCode : "") != 0) return false;
    chosen.Assign(currency);
    return true;
  });
  if (chosen.HasEntity()) {
    for (int i = 0; i < m_pairs.GetSize(); ++i) {
      if (m_pairs[i].m_measure.GetId() != measure.GetId()) continue;
      m_pairs[i].m_currency.Assign(chosen);
      if (zrdsSetDisplayCurrency(pSession->GetHandle(), measure.GetId(), chosen.GetId()) != 0) {
        pSession->HandleError();
        return;
      }
      break;
    }
  }
  if (CZRDataManager *pData = m_pDatagrid->GetDataManager()) pData->ClearAllCaches();
  m_pDatagrid->Recalculate(0, 0, 1, 0);
}

CLocaleFormatter *CDisplayCurrencyList::GetMeasureFormatter(DWORD measureId) {
  for (int i = 0; i < m_pairs.GetSize(); ++i)
    if (m_pairs[i].m_measure.GetId() == measureId) return m_pairs[i].m_currency.GetValue2();
  return nullptr;
}

void CDisplayCurrencyList::WriteXml(CXMLElement *pSettings) {
  if (!pSettings) return;
  CXMLElement *pCurrency = nullptr;
  CDGNamePool *pPool = m_pDatagrid ? m_pDatagrid->GetNamePool() : nullptr;
  for (int i = 0; i < m_pairs.GetSize(); ++i) {
    CMeasureLCID &pair = m_pairs[i];
    if (pair.m_currency.GetFlagWord()) continue;
    // The Currency element is made with the first pair worth writing, so a report that uses only
    // the default currency gets none.
    if (!pCurrency && !(pCurrency = pSettings->AddChild("Currency"))) return;
    CXMLElement *pInfo = pCurrency->AddChild("CurrencyInfo");
    if (!pInfo) return;
    pInfo->SetAttribute("Currency", static_cast<const char *>(pair.m_currency.GetCode()));
    pInfo->SetAttribute("RefId", unsigned(pair.m_measure.GetId()));
    // The id written as RefId is also handed to the name pool, because ReadXml takes it through
    // the pool's MapRefId before it looks up the measure.
    if (pPool) pPool->AddCategoryId(pair.m_measure.GetId());
  }
}

void CDisplayCurrencyList::ReadXml(CXMLElement *pSettings) {
  CXMLElement *pCurrency = pSettings ? pSettings->FindChild("Currency") : nullptr;
  if (!pCurrency) return;
  CDGNamePool *pPool = m_pDatagrid->GetNamePool();
  CEntityLoader *pLoader = m_pDatagrid->GetLoader();
  // From the first CurrencyInfo on, every later sibling counts whatever
  // its name.
  for (CXMLElement *p = pCurrency->FindChild("CurrencyInfo"); p; p = p->GetNextSibling()) {
    if (p->GetType() != XML_NODE_ELEMENT) continue;
    const char *pszRefId = p->GetAttribute("RefId", nullptr);
    const char *pszCode = p->GetAttribute("Currency", nullptr);
    DWORD id = 0;
    // An entry with a missing attribute, an unreadable RefId or one the pool cannot map is passed
    // over, and the entries after it are still read.
    if (!pszRefId || !pszCode || !ParseDecimalId(pszRefId, id)) continue;
    if (!pPool || !pPool->MapRefId(id)) continue;
    CMeasureProxy measure;
    measure.SetEntity(pLoader ? pLoader->GetMeasure(id, TRUE) : nullptr);
    SetDisplayCurrency(measure, pszCode);
  }
  // Runs once after all entries, when the currencies of the measures are settled.
  if (CMainDoc *pDocument = m_pDatagrid->GetDocument()) {
    CFormatRef formats(pDocument, DWORD(-1));
    formats.RefreshNumberFormats();
  }
}
