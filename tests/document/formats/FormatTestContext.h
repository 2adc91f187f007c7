// A format-list context filled directly by the tests: factories, a measure
// collection, a name pool and display currencies. The factories work without
// a private heap, so LeakSanitizer sees every atom and format left behind.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FormatContext.h"
#include "FormatList.h"

// Answers the format list from public fields that a test sets beforehand; AddCategoryId goes the
// other way and collects ids for the test to read.
class FormatTestContext : public CFormatListContext {
 public:

  BOOL HasModel() override { return m_hasModel; }
  CAtomFactory *GetAtomFactory() override { return &m_atoms; }
  CAtomCollectionFactory *GetCollectionFactory() override { return &m_collections; }
  BOOL IsExplorerMode() override { return m_explorer; }
  LONG GetMeasureId() override { return m_measureId; }
  // Looked up by axis and member alone; the last two arguments don't matter. A pair not in the map
  // gives kNoFormat.
  DWORD GetMemberFormatId(int axis, int member, int, int) override {
    auto it = m_memberFormats.find({axis, member});
    return it == m_memberFormats.end() ? kNoFormat : it->second;
  }
  // Entries are appended in the order of m_measures, without clearing the array first; without a
  // collection it stays untouched.
  BOOL GetMeasures(CMeasureFormatArray &out) override {
    if (!m_hasMeasureCollection) return 0;
    for (auto &[id, text] : m_measures) {
      MeasureFormatEntry e;
      e.id = id;
      e.formatText = text.c_str();
      out.Add(e);
    }
    return 1;
  }
  // Works even when m_hasMeasureCollection is false. For a repeated id the first entry wins, and
  // an unknown id leaves the text unchanged.
  BOOL GetMeasureFormatText(DWORD id, CString &out) override {
    for (auto &[mid, text] : m_measures)
      if (mid == id) return out = text.c_str(), 1;
    return 0;
  }
  BOOL HasDisplayCurrencies() override { return m_hasCurrencies; }
  CLocaleFormatter *GetMeasureFormatter(DWORD id) override {
    auto it = m_formatters.find(id);
    return it == m_formatters.end() ? nullptr : it->second;
  }
  // Replaces the id in place; on 0 it keeps its value.
  BOOL MapRefId(DWORD &id) override {
    auto it = m_refIds.find(id);
    if (it == m_refIds.end()) return 0;
    id = it->second;
    return 1;
  }
  void AddCategoryId(DWORD id) override { m_added.push_back(id); }

  CAtomFactory m_atoms;
  CAtomCollectionFactory m_collections;
  BOOL m_hasModel = 1;
  BOOL m_explorer = 1;
  LONG m_measureId = -1;
  std::map<std::pair<int, int>, DWORD> m_memberFormats;
  bool m_hasMeasureCollection = true;
  std::vector<std::pair<DWORD, std::string>> m_measures;
  BOOL m_hasCurrencies = 0;
  // Borrowed pointers: the test must keep the formatters alive and free them.
  std::map<DWORD, CLocaleFormatter *> m_formatters;
  std::map<DWORD, DWORD> m_refIds;
  // Keeps call order and duplicates.
  std::vector<DWORD> m_added;
};
