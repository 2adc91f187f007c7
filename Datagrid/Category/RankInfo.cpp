/*
 * Copies ranking settings and converts them to and from a RankInfo child element, together with
 * the results object that each CRankInfo owns. WriteXml leaves out values that ReadXml supplies by
 * itself, so the two must change together. Saved results are written and read only while
 * autoReRank is 0, which is why ReadXml settles that flag before it looks for a RankCache child.
 */
#include "RankInfo.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "MemoryException.h"
#include "RankCache.h"
#include "XMLDocument.h"

namespace {

const char *OrderText(int32_t order) { return order == 2 ? "ascending" : "descending"; }

// Exactly "ascending" is ascending; every other text was written as, or
// stands for, descending.
int32_t OrderFromText(const char *pszText) { return std::string_view(pszText) == "ascending" ? 2 : 1; }

}  // namespace

CBool CBool::FromText(const char *pszText) {
  return CBool(XmlIsTrue(pszText));
}

CRankInfo::CRankInfo(const CRankInfo &other) : CObject() {
  if (other.m_pRankCache) m_pRankCache = new (std::nothrow) CRankCache;
  try {
    Assign(other);
  } catch (const std::bad_alloc &) {
    // The copy keeps its settings without results.
    DeleteRankCache();
  }
}

CRankInfo::~CRankInfo() { DeleteRankCache(); }

void CRankInfo::Assign(const CRankInfo &other) {
  if (this == &other) return;
  axis = other.axis;
  topRank = other.topRank;
  sortOrder = other.sortOrder;
  catCount = other.catCount;
  pre8020Count = other.pre8020Count;
  sequence = other.sequence;
  autoReRank = other.autoReRank;
  label = other.label;
  isGoverning = other.isGoverning;
  summary = other.summary;
  orginalSortOrder = other.orginalSortOrder;
  if (!other.m_pRankCache) {
    DeleteRankCache();
    return;
  }
  // The copy is made before the old cache is deleted, so when memory runs out the object still
  // owns its old cache. The settings above have been taken over by then.
  CRankCache *copy = new (std::nothrow) CRankCache(*other.m_pRankCache);
  if (!copy) ThrowMemoryException();
  DeleteRankCache();
  m_pRankCache = copy;
}

int CRankInfo::CreateRankCache(CZRDatagrid *pDatagrid, LONG nLayerMember) {
  CRankCache *cache = new (std::nothrow) CRankCache;
  if (!cache) return 0;
  DeleteRankCache();
  m_pRankCache = cache;
  // The new cache stays installed when Attach fails; only the result tells the caller.
  return cache->Attach(pDatagrid, nLayerMember) ? 0 : 1;
}

void CRankInfo::DeleteRankCache() {
  delete m_pRankCache;
  m_pRankCache = nullptr;
}

void CRankInfo::WriteXml(CXMLElement *pCategory) const {
  CXMLElement *e = pCategory->AddChild("RankInfo");
  if (!e) ThrowMemoryException();
  if (topRank == 0) e->SetAttribute("BottomRank", "true");
  // The value left out is 0, not the member's default of 2: a missing SortOrder reads back as 0,
  // so 2 has to be written as "ascending".
  if (sortOrder != 0) e->SetAttribute("SortOrder", OrderText(sortOrder));
  if (catCount != -1) e->SetAttribute("CatCount", int(catCount));
  if (pre8020Count != -1) e->SetAttribute("Pre8020Count", int(pre8020Count));
  if (sequence != 1) e->SetAttribute("Sequence", "LowestGetsOne");
  if (autoReRank == 0) e->SetAttribute("AutoReRank", "false");
  if (isGoverning) e->SetAttribute("IsGoverning", "true");
  if (orginalSortOrder != 0) e->SetAttribute("OrginalSortOrder", OrderText(orginalSortOrder));
  if (!label.IsEmpty()) e->SetAttribute("Label", static_cast<const char *>(label));
  if (summary) e->SetAttribute("Summary", "true");
  if (autoReRank == 0 && m_pRankCache) m_pRankCache->WriteXml(e);
}

void CRankInfo::ReadXml(CXMLElement *pCategory, CZRDatagrid *pDatagrid) {
  CXMLElement *e = pCategory ? pCategory->FindChild("RankInfo") : nullptr;
  if (!e) return;
  // BottomRank is the negation of topRank: "true" gives 1, negated 0, while a missing attribute
  // counts as "false" and gives topRank 1.
  std::unique_ptr<CBool> bottom(!CBool::FromText(e->GetAttribute("BottomRank", "false")));
  topRank = bottom->GetValue();
  const char *text = e->GetAttribute("SortOrder", nullptr);
  sortOrder = text ? OrderFromText(text) : 0;
  // From here on a missing attribute leaves the member as it was, so defaults come back only in a
  // newly made object.
  if (CXMLAttribute *a = e->FindAttribute("CatCount")) a->GetValue(catCount);
  if (CXMLAttribute *a = e->FindAttribute("Pre8020Count")) a->GetValue(pre8020Count);
  // Presence alone counts: the writer only ever writes the non-default
  // value, so saved reports round-trip.
  if (e->FindAttribute("Sequence")) sequence = 0;
  if (e->FindAttribute("AutoReRank")) autoReRank = 0;
  if (e->FindAttribute("IsGoverning")) isGoverning = 1;
  if ((text = e->GetAttribute("OrginalSortOrder", nullptr))) orginalSortOrder = OrderFromText(text);
  if ((text = e->GetAttribute("Label", nullptr))) label = text;
  if ((text = e->GetAttribute("Summary", nullptr))) summary = std::string_view(text) == "true";
  if (autoReRank == 0 && e->FindChild("RankCache")) {
    // A cache already held is reused. The pointer is tested again because CreateRankCache can run
    // out of memory and leave none.
    if (!m_pRankCache) CreateRankCache(pDatagrid, -1);
    if (m_pRankCache) m_pRankCache->ReadXml(e);
  }
}
