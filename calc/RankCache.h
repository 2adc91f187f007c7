// The ranks one ranking pass gave the members of the other axis, with the
// slicing they were computed under: the context categories of the dimension
// line and the layer member. Ranks that are not recomputed automatically are
// saved with the report (the RankCache element inside RankInfo) and reused
// while that slicing still applies.
#pragma once

#include <memory>

#include "Collections.h"
#include "MemberValueMap.h"
#include "wintypes.h"

class CAxisMember;
class CReportAxes;
class CZRDatagrid;
class CXMLElement;

class CRankCache {
public:
  // The filter count of a cache that recorded no dimension line, and the
  // layer id of one made without a layer.
  static constexpr DWORD kNone = 0xFFFFFFFFu;

  CRankCache() = default;
  CRankCache(const CRankCache &other) { CopyFrom(other); }
  CRankCache &operator=(const CRankCache &) = delete;
  ~CRankCache();

  // Binds the cache to a datagrid: records its dimension line, binds the
  // ranks to its axes and records the document's current layer (its cube
  // category id, kNone without one). 0 without a datagrid or axes; the
  // count is not used.
  int Attach(CZRDatagrid *pDatagrid, LONG nCount);
  // The dimension line's context ids, in line order (nothing happens
  // without a dimension line).
  void CaptureDimLineFilter();

  void SetRank(LONG nRank, CAxisMember *pMember);
  // Readers look a member's rank up here (Lookup/LookupMember tell whether
  // the member has one).
  CMemberValueMap &GetRanks() { return m_ranks; }
  const CMemberValueMap &GetRanks() const { return m_ranks; }

  // Where the report saved now loads with another slicing than the one
  // recorded, and the ranks do not depend on the difference: the ids its
  // RankCache element records instead, so that the loaded report finds its
  // ranks current. Attaching or reading the cache forgets them.
  void SetSavedFilterIds(const CDWordArray &ids);

  // Whether the ranks still apply to the document's slicing.
  bool IsValid(CReportAxes *pAxes) const;
  bool IsDimLineFilterCurrent() const;
  bool HasFilterId(DWORD id) const;
  bool IsLayerInDimLine() const;

  // Datagrid, slicing and every rank of the other cache (keys copied on
  // their own heaps).
  void CopyFrom(const CRankCache &other);

  // The RankCache child of the given RankInfo element. A cache read while
  // no datagrid was bound cannot resolve its members: it keeps the element
  // as read and writes it back unchanged.
  void WriteXml(CXMLElement *pRankInfo) const;
  // Nothing happens without a RankCache child. What the element holds
  // replaces the recorded slicing: a cache read without DimLineFilter
  // records none and is never valid.
  void ReadXml(CXMLElement *pRankInfo);

  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  DWORD GetFilterCount() const { return m_nFilterCount; }
  const CDWordArray &GetFilterIds() const { return m_filterIds; }
  DWORD GetLayerId() const { return m_dwLayerId; }

private:
  CMemberValueMap m_ranks;
  CZRDatagrid *m_pDatagrid = nullptr;
  DWORD m_nFilterCount = kNone;
  CDWordArray m_filterIds;
  CDWordArray m_savedFilterIds;
  DWORD m_dwLayerId = kNone;
  std::unique_ptr<CXMLElement> m_pSaved;
};
