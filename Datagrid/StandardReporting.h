// The custom sets of a reporter-mode report that are tied to saved category
// queries. The document owns it while it is in reporter mode; after a report
// has been read the sets fill the subset locations the axes recorded.
#pragma once

#include <vector>

#include "Collections.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CMainDoc;
class CSet;
class CTreeMember;
class CXMLElement;

class CStandardReporting : public CObject {
public:
  // The message a set that cannot be applied ends the conversion with.
  static constexpr int kCannotOpenMessage = 1027;

  explicit CStandardReporting(CMainDoc *pDocument) : m_pDocument(pDocument) {}
  ~CStandardReporting() override;
  CStandardReporting(const CStandardReporting &) = delete;
  CStandardReporting &operator=(const CStandardReporting &) = delete;

  int GetCount() const { return int(m_sets.size()); }
  CSet *GetSet(int n) const { return n >= 0 && n < GetCount() ? m_sets[n] : nullptr; }
  // Appends the sets of the key in list order: 1 when any was appended.
  int GetSetsForKey(BYTE key, std::vector<CSet *> &out) const;
  // Whether the member at (axis, position, level) of the displayed list
  // belongs to a set, stored in *ppSet when asked.
  int GetMemberSet(int nAxis, int nPosition, int nLevel, CSet **ppSet) const;
  // The set holding the member; null for none. Members are compared, never
  // read: one that left the axes by another road is not touched.
  CSet *FindSetOf(const CTreeMember *pMember) const;
  // Calculations of the sets of the key that were placed for the old member
  // now name the new one. Takes key + 1; 0.
  int ReplaceMember(int nKeyPlusOne, CTreeMember *pOld, CTreeMember *pNew);
  // Every set re-places its calculations, the last first.
  void RefreshSets();
  // Fills the datagrid's subset locations from their sets; raises message
  // 1027 for a set that cannot be applied.
  void ApplySets();

  // A StandardReporting child holding the sets; nothing without sets.
  void WriteXml(CXMLElement *pSettings);
  // The Set children of StandardReporting; a set whose key names no saved
  // category query is dropped.
  void ReadXml(CXMLElement *pSettings);

private:
  CMainDoc *m_pDocument;
  std::vector<CSet *> m_sets;  // owned, in reading order
};
