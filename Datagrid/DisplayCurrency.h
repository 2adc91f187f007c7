// The display currency of every measure the data server can convert: one
// pair (measure, currency) per measure, all set to the cube's default
// currency when the cube is bound and changed by the report's saved
// choices (the Currency element inside ReportSettings).
#pragma once

#include "Collections.h"
#include "EntityInterface.h"
#include "PrivateHeap.h"

class CZRDatagrid;
class CCurrencyCollection;
class CLocaleFormatter;
class CXMLElement;

class CMeasureLCID {
public:
  CMeasureLCID() = default;
  CMeasureLCID(const CMeasureLCID &other) { *this = other; }
  CMeasureLCID &operator=(const CMeasureLCID &other) {
    m_currency.Assign(other.m_currency);
    m_measure.Assign(other.m_measure);
    return *this;
  }

  CCurrencyProxy m_currency;
  CMeasureProxy m_measure;
};

class CDisplayCurrencyList : public CPrivateHeapObject {
public:
  // Made on the datagrid's heap, which is current; runs Init.
  explicit CDisplayCurrencyList(CZRDatagrid *pDatagrid);
  CDisplayCurrencyList(const CDisplayCurrencyList &) = delete;
  CDisplayCurrencyList &operator=(const CDisplayCurrencyList &) = delete;
  ~CDisplayCurrencyList();

  // Sets every convertible measure to the default currency. Each run
  // starts from an empty list and holds one reference on the currencies,
  // so a second run (the settings reader's) leaves one pair per measure.
  void Init();
  // Points the measure's pair at the currency of that code (any letter
  // case) and tells the data server; then the values are fetched again.
  void SetDisplayCurrency(CMeasureInterface &measure, const char *pszCode);
  // The formatter of the measure's display currency; null without a pair.
  CLocaleFormatter *GetMeasureFormatter(DWORD measureId);
  void Add(const CMeasureLCID &pair) { m_pairs.Add(pair); }

  // The Currency child of ReportSettings: one CurrencyInfo per measure
  // whose currency is not the default.
  void WriteXml(CXMLElement *pSettings);
  void ReadXml(CXMLElement *pSettings);

  BOOL IsComplete() const { return m_bComplete; }
  int GetCount() const { return m_pairs.GetSize(); }
  CMeasureLCID &GetAt(int index) { return m_pairs[index]; }
  CCurrencyProxy &GetDefaultCurrency() { return m_default; }

private:
  void Clear();

  CCurrencyProxy m_default;
  CZRDatagrid *m_pDatagrid;
  int32_t m_bComplete = 0;
  CCurrencyCollection *m_pCurrencies = nullptr;
  CArray<CMeasureLCID, const CMeasureLCID &> m_pairs;
};
