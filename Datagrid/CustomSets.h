// Custom sets: a saved category query placed on an axis. Its answer becomes
// a nesting group of members, with per-member display settings and
// calculations placed beside the members. Standard reporting owns the sets
// and writes each as a Set element inside its own element.
#pragma once

#include <memory>
#include <vector>

#include "AxisIterators.h"
#include "Blank.h"
#include "CString.h"
#include "EntityInterface.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CCategoryQuery;
class CDGNamePool;
class CMainDoc;
class CNestingGroup;
class CReportAxis;
class CTreeMember;
class CXMLElement;
class CZRCategory;
class CZRDatagrid;
struct CCalcDefinition;

class CSet : public CObject {
public:
  // The display settings a set keeps for one member (or one calculation).
  class CSetFormatEntry {
  public:
    CSetFormatEntry() = default;
    CSetFormatEntry(const CSetFormatEntry &) = delete;
    CSetFormatEntry &operator=(const CSetFormatEntry &) = delete;

    // The member category's settings, its blank rows copied.
    void TakeFrom(CZRCategory &category);
    // Format, extents, hidden and blank rows onto the member's category.
    void ApplyTo(CTreeMember *pMember) const;
    // Differs from an entry that changes nothing.
    BOOL HasSettings() const;

    // A SetFormatEntries child of the parent.
    void WriteXml(CXMLElement *pParent, CDGNamePool &names);
    // Raises "Failed to resolve category id." for a RefId the name pool does
    // not know.
    void ReadXml(CXMLElement *pElement, CZRDatagrid &grid);

    LONG m_nFormatId = -1;
    int16_t m_nRowExtent = -1;
    int16_t m_nColExtent = -1;
    int32_t m_bHidden = 0;
    CZRCategoryPropGroups m_blanks;
    CCategoryProxy m_category;
  };

  // One calculation the set places beside its members.
  class CSetCalculation {
  public:
    CSetCalculation() = default;
    CSetCalculation(const CSetCalculation &) = delete;
    CSetCalculation &operator=(const CSetCalculation &) = delete;

    // A SetCalculation child of the Set element.
    void WriteXml(CXMLElement *pSet, CDGNamePool &names);
    void ReadXml(CXMLElement *pElement, CZRDatagrid &grid);
    // The record calculated-category insertion takes.
    void ToDefinition(CCalcDefinition &out) const;

    DWORD m_dwDetails = 0;
    DWORD m_dwOptions = 0;
    DWORD m_dwOperations = 0;
    int32_t m_bGroup = 0;
    int32_t m_bReverseOrder = 0;
    DWORD m_dwType = 0;
    double m_dValue = 0;
    int32_t m_nDim = 0;
    DWORD m_dwCatIdx = DWORD(-1);
    CString m_strLabel;
    int32_t m_bDefaultLabel = 1;
    int32_t m_nClassMark = 0;
    CSetFormatEntry m_format;
    CTreeMember *m_pMember = nullptr;  // the calculated member placed, not saved
  };

  CSet() = default;
  ~CSet() override;
  CSet(const CSet &) = delete;
  CSet &operator=(const CSet &) = delete;

  // Runs the query and places its answer after the member m, into the group
  // g, or at the stored place: 1 done, 0 nothing could be done (the axis is
  // then as it was).
  int Apply(CTreeMember *pMember, CNestingGroup *pGroup, LONG nArgument);
  // Re-places the calculations over the set's members; recalculates the
  // datagrid when asked.
  void Refresh(BOOL bRecalculate);
  void RemoveCalculation(int nIndex);
  void SelectMembers(BOOL bRecalculate) { SetMembersSelected(1, bRecalculate); }
  void DeselectMembers(BOOL bRecalculate) { SetMembersSelected(0, bRecalculate); }
  BOOL HasMember(const CTreeMember *pMember) const;
  void AddMember(CTreeMember *pMember);
  // The member leaves the axes: the set's ends move to its neighbours.
  void ForgetMember(CTreeMember *pMember);
  // The members of the set's calculations that no saved expression holds
  // (a rank or an intersection of its members, which only the Set element
  // saves) leave the axes: a report without the set cannot keep them.
  void TakeOutUnsavableCalculations();

  // A Set child of the parent.
  void WriteXml(CXMLElement *pParent, CZRDatagrid &grid);
  // Nothing without QueryKey; entries and calculations that cannot be read
  // are skipped.
  void ReadXml(CXMLElement *pElement, CZRDatagrid &grid);

  void SetQuery(CCategoryQuery *pQuery, CMainDoc *pDocument);
  CCategoryQuery *GetQuery() const { return m_pQuery; }
  BYTE GetQueryKey() const { return m_queryKey; }
  BOOL IsActive() const { return m_bInactive == 0; }

  int32_t m_nAxis = -1;
  int32_t m_nPosition = -1;
  int32_t m_nLevel = 0;
  std::vector<CTreeMember *> m_members;
  CTreeMember *m_pFirstMember = nullptr;
  CTreeMember *m_pLastMember = nullptr;
  BYTE m_queryKey = 0;
  int32_t m_nQueryCount = 0;
  int32_t m_bInactive = 0;
  std::vector<std::unique_ptr<CSetCalculation>> m_calculations;
  int32_t m_bUseDefault = 1;
  LONG m_nFormatId = -1;
  CZRCategoryPropGroups m_properties;
  int16_t m_nRowExtent = -1;
  int16_t m_nColExtent = -1;
  int32_t m_bHidden = 0;
  std::vector<std::unique_ptr<CSetFormatEntry>> m_formatEntries;

private:
  // Fills the group by the query's kind: 0, or 1 when it could not be filled.
  int FillGroup(CNestingGroup *pGroup, CReportAxis *pAxis);
  // Placement of the filled group: 1 placed, 0 not (the group is then still
  // the caller's).
  int Place(CNestingGroup *pNew, CTreeMember *pMember, CNestingGroup *pGroup, CReportAxis *pAxis, LONG nArgument);
  void ApplyDisplaySettings();
  void SetMembersSelected(BOOL bSelected, BOOL bRecalculate);
  // Axis, position and level of the first member.
  void TakePlaceFromMembers();
  CZRDatagrid *Grid() const;

  CCategoryQuery *m_pQuery = nullptr;  // the document's query map holds it
};

// Collects the members a set produced: each becomes one of the set's.
class CSetHandler : public CIteratorHandler {
public:
  explicit CSetHandler(CSet *pSet) : m_pSet(pSet) {}
  int OnNext(CReportMemberInterface &handle) override;

private:
  CSet *m_pSet;
};
