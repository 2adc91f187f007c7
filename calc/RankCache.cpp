#include "RankCache.h"

#include "MemoryException.h"
#include "XMLDocument.h"

namespace {

std::unique_ptr<CXMLElement> CopyElement(const CXMLElement &src) {
  auto copy = std::make_unique<CXMLElement>();
  if (!copy->CopyFrom(src)) ThrowMemoryException();
  return copy;
}

}  // namespace

CRankCache::CRankCache(const CRankCache &other)
    : m_pDatagrid(other.m_pDatagrid), m_nLayerMember(other.m_nLayerMember) {
  if (other.m_pSaved) m_pSaved = CopyElement(*other.m_pSaved);
}

CRankCache::~CRankCache() = default;

BOOL CRankCache::Attach(CZRDatagrid *pDatagrid, LONG nLayerMember) {
  if (!pDatagrid) return FALSE;
  m_pDatagrid = pDatagrid;
  m_nLayerMember = nLayerMember;
  return TRUE;
}

void CRankCache::WriteXml(CXMLElement *pRankInfo) const {
  if (!pRankInfo || !m_pSaved) return;
  CXMLElement *child = pRankInfo->AddChild("RankCache");
  if (!child || !child->CopyFrom(*m_pSaved)) ThrowMemoryException();
}

void CRankCache::ReadXml(CXMLElement *pRankInfo) {
  CXMLElement *saved = pRankInfo ? pRankInfo->FindChild("RankCache") : nullptr;
  if (saved) m_pSaved = CopyElement(*saved);
}
