// The settings of a ranked category, saved as its RankInfo element, with the
// ranking results kept when ranks are not recomputed automatically.
#pragma once

#include "CString.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CRankCache;
class CZRDatagrid;
class CXMLElement;

class CBool {
public:
  explicit CBool(BYTE value = 0) : m_value(value ? 1 : 0) {}
  virtual ~CBool() = default;
  // "true" or "1" in any letter case; anything else, a null text too, is 0.
  static CBool FromText(const char *pszText);
  // A new holder of the negated value, owned by the caller.
  CBool *operator!() const { return new CBool(!m_value); }
  BYTE GetValue() const { return m_value; }

private:
  BYTE m_value;
};

class CRankInfo : public CObject {
public:
  CRankInfo() = default;
  CRankInfo(const CRankInfo &other);
  CRankInfo &operator=(const CRankInfo &) = delete;
  ~CRankInfo() override;

  void Assign(const CRankInfo &other);
  // 0 when bound (or when no cache could be had; the old one stays), 1 when
  // the binding failed.
  int CreateRankCache(CZRDatagrid *pDatagrid, LONG nLayerMember);
  void DeleteRankCache();
  CRankCache *GetRankCache() const { return m_pRankCache; }

  void WriteXml(CXMLElement *pCategory) const;
  // Nothing changes when the category element has no RankInfo child;
  // `pDatagrid` binds a cache made for a saved RankCache.
  void ReadXml(CXMLElement *pCategory, CZRDatagrid *pDatagrid);

  int32_t axis = 0;
  int32_t topRank = 1;
  int32_t sortOrder = 2;  // 0 none, 1 descending, 2 ascending
  int32_t catCount = -1;
  int32_t pre8020Count = -1;
  int32_t sequence = 1;
  int32_t autoReRank = 1;
  CString label;
  int32_t isGoverning = 0;
  int32_t summary = 0;
  int32_t orginalSortOrder = 0;

private:
  CRankCache *m_pRankCache = nullptr;
};
