// Ranking results kept when ranks are not recomputed automatically. Until
// ranking itself is computed here, the cache carries its saved RankCache
// element as read and writes it back unchanged, so nothing a report holds
// is lost.
#pragma once

#include <memory>

#include "MemberValueMap.h"
#include "wintypes.h"

class CAxisMember;

class CZRDatagrid;
class CXMLElement;

class CRankCache {
public:
  CRankCache() = default;
  CRankCache(const CRankCache &other);
  CRankCache &operator=(const CRankCache &) = delete;
  ~CRankCache();

  // Binds the cache to a datagrid and its current layer member (-1 none);
  // FALSE without a datagrid.
  BOOL Attach(CZRDatagrid *pDatagrid, LONG nLayerMember);
  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  LONG GetLayerMember() const { return m_nLayerMember; }

  // The RankCache child of the given RankInfo element.
  void WriteXml(CXMLElement *pRankInfo) const;
  void ReadXml(CXMLElement *pRankInfo);
  const CXMLElement *GetSavedElement() const { return m_pSaved.get(); }

  // The ranks of the members of the other axis, by member key.
  void SetRank(LONG nRank, CAxisMember *pMember) { m_ranks.SetMember(pMember, DWORD(nRank)); }
  CMemberValueMap &GetRanks() { return m_ranks; }

private:
  CMemberValueMap m_ranks;
  std::unique_ptr<CXMLElement> m_pSaved;
  CZRDatagrid *m_pDatagrid = nullptr;
  LONG m_nLayerMember = -1;
};
