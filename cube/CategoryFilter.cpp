/*
 * Filters written as byte code for the server and run as queries. A filter's WriteByteCode writes
 * its operands or its base first and the code that combines them after, so nested filters flatten
 * into one postfix stream. CFilterFactory makes the filters on its private heap, and its RunFilter
 * closes the stream, sends it through the session and has the loader turn the answer into a
 * category collection. A failed write can leave a partial stream behind, so its result has to be
 * checked before the stream is sent.
 */
#include "CategoryFilter.h"

#include "EntityStore.h"
#include "ServerQuery.h"
#include "ZRByteStream.h"
#include "ZRServerAPI.h"

namespace {

void PutCode(CZRByteStream &stream, BYTE code, DWORD operand) {
  stream.PutByte(stream.Cursor(), code);
  stream.PutULong(stream.Cursor(), operand);
}

// The operands follow in the order given, and that order is part of the code: ZRBC_DESCENDANTS,
// for one, takes the category first and the level second.
void PutCode(CZRByteStream &stream, BYTE code, DWORD first, DWORD second) {
  PutCode(stream, code, first);
  stream.PutULong(stream.Cursor(), second);
}

void PutByte(CZRByteStream &stream, BYTE b) { stream.PutByte(stream.Cursor(), b); }

}  // namespace

// ---- CCategoryFilter ----------------------------------------------------------------------

CCategoryFilter::CCategoryFilter(CZRServerAPI *pSession, DWORD kind) : m_pSession(pSession) { m_dwKind = kind; }

// The three parts go out in this order, and the first of the two checked steps to fail ends the
// writing. What is already in the stream stays there, so the caller must drop the stream on 0.
BOOL CCategoryFilter::WriteByteCode(CZRByteStream &stream) {
  if (!WriteValueResult(stream)) return 0;
  if (!WriteOwnCode(stream)) return 0;
  WriteFilterCode(stream);
  return 1;
}

// ---- CHierarchyFilter ---------------------------------------------------------------------

CHierarchyFilter::CHierarchyFilter(CZRServerAPI *pSession, CZRDSEntity *pEntity, LONG mode, CZRDSEntity *pLevel,
                                   CZRDSEntity *pToCategory, LONG depth1, LONG depth2)
    : CCategoryFilter(pSession, FILTER_KIND_HIERARCHY), m_nMode(mode), m_nDepth1(depth1), m_nDepth2(depth2) {
  m_entity.SetEntity(pEntity);
  m_level.SetEntity(pLevel);
  m_toCategory.SetEntity(pToCategory);
}

// Judges only the pairing of entity kind and mode. WriteOwnCode does not call it but decides by
// its own switch, so a new mode has to be entered in both.
BOOL CHierarchyFilter::IsValid() {
  switch (m_entity.GetEntityKind()) {
    case ENTITY_DIMENSION:
    case ENTITY_HIERARCHY: return m_nMode == HMODE_UNDER;
    case ENTITY_LEVEL:
      return m_nMode != HMODE_CHILDREN && m_nMode != HMODE_ALTERNATE_CHILDREN && m_nMode != HMODE_PARENTS &&
             m_nMode != HMODE_PARENTS_AT_LEVEL;
    default: return 1;
  }
}

// A level's codes start from the root category of its dimension, because they need a category as
// their first operand. The dimension is loaded before its root is asked for; without an entity or
// a dimension the root is 0.
DWORD CHierarchyFilter::RootOfLevel() {
  CDimension *pDimension = m_entity.GetEntity() ? m_entity.GetEntity()->GetDimension() : nullptr;
  if (!pDimension) return 0;
  pDimension->EnsureLoaded();
  return pDimension->GetRootCategoryId();
}

// The same mode gives different codes by the entity's kind: for a category, id is the starting
// point, while for a level it is the bound and the dimension's root is the starting point. A
// pairing without a case writes nothing and returns 0.
BOOL CHierarchyFilter::WriteOwnCode(CZRByteStream &stream) {
  CZRDSEntity *pEntity = m_entity.GetEntity();
  if (!pEntity) return 0;
  const DWORD id = pEntity->GetId(), level = m_level.GetId();
  switch (pEntity->GetEntityKind()) {
    case ENTITY_CATEGORY:
      switch (m_nMode) {
        case HMODE_SELF:
          PutCode(stream, ZRBC_ENTITY, id);
          PutByte(stream, ZRBC_LIST_SEPARATOR);
          return 1;
        case HMODE_CHILDREN: PutCode(stream, ZRBC_CHILDREN, id); return 1;
        case HMODE_ALTERNATE_CHILDREN: PutCode(stream, ZRBC_ALTERNATE_CHILDREN, id); return 1;
        case HMODE_PARENTS: PutCode(stream, ZRBC_PARENTS, id); return 1;
        case HMODE_ALTERNATE_PARENTS: PutCode(stream, ZRBC_ALTERNATE_PARENTS, id); return 1;
        case HMODE_DESCENDANTS:
          // A to-category wins over the depths, and the depths count only when the first is not 0.
          // The factory's default depths 0 and 1 therefore end in the plain descendants code.
          if (m_toCategory.HasEntity()) {
            PutCode(stream, ZRBC_ENTITY, id);
            PutCode(stream, ZRBC_DOWN_TO, level, m_toCategory.GetId());
          } else if (m_nDepth1 != 0) {
            PutCode(stream, ZRBC_BETWEEN, id);
            // The second depth goes first, and each is cut to one byte: depths 1 and 3 are written
            // as 3, 1.
            PutByte(stream, BYTE(m_nDepth2));
            PutByte(stream, BYTE(m_nDepth1));
          } else {
            PutCode(stream, ZRBC_DESCENDANTS, id, level);
          }
          return 1;
        case HMODE_SUBTREE: PutCode(stream, ZRBC_SUBTREE, id, level); return 1;
        case HMODE_ANCESTRY: PutCode(stream, ZRBC_ANCESTRY, id, level); return 1;
        case HMODE_PARENTS_AT_LEVEL: {
          // The level written here is the category's own, asked from the session, and not m_level;
          // without a session it stays 0.
          DWORD own = 0;
          if (m_pSession) m_pSession->GetCategoryLevel(id, own);
          PutCode(stream, ZRBC_PARENTS, id);
          PutCode(stream, ZRBC_AT_LEVEL, own);
          return 1;
        }
        case HMODE_UNDER: PutCode(stream, ZRBC_UNDER, id, 0); return 1;
        default: return 0;
      }
    case ENTITY_LEVEL: {
      const DWORD root = RootOfLevel();
      switch (m_nMode) {
        case HMODE_SELF:
          PutCode(stream, ZRBC_DESCENDANTS, root, id);
          PutByte(stream, ZRBC_LIST_SEPARATOR);
          return 1;
        case HMODE_DESCENDANTS:
          // Takes the subtree down to this level away from the subtree written with level 0, which
          // leaves what lies below the level. The order matters, since the difference removes the
          // second operand from the first.
          PutCode(stream, ZRBC_SUBTREE, root, 0);
          PutCode(stream, ZRBC_SUBTREE, root, id);
          PutByte(stream, ZRBC_DIFFERENCE);
          return 1;
        case HMODE_ANCESTRY:
          // The subtree down to the level, less the categories at the level itself, leaves those
          // above it.
          PutCode(stream, ZRBC_SUBTREE, root, id);
          PutCode(stream, ZRBC_DESCENDANTS, root, id);
          PutByte(stream, ZRBC_DIFFERENCE);
          return 1;
        case HMODE_UNDER: PutCode(stream, ZRBC_UNDER, root, id); return 1;
        default: return 0;
      }
    }
    case ENTITY_DIMENSION: {
      if (m_nMode != HMODE_UNDER) return 0;
      auto *pDimension = static_cast<CDimension *>(pEntity);
      pDimension->EnsureLoaded();
      PutCode(stream, ZRBC_UNDER, pDimension->GetRootCategoryId(), 0);
      return 1;
    }
    case ENTITY_HIERARCHY: {
      if (m_nMode != HMODE_UNDER) return 0;
      CCategory *pRoot = static_cast<CHierarchy *>(pEntity)->GetRootCategory();
      // A hierarchy without a root category is still written, with 0 as its root.
      PutCode(stream, ZRBC_UNDER, pRoot ? pRoot->GetId() : 0, 0);
      return 1;
    }
    default: return 0;
  }
}

// ---- CCompoundFilter ----------------------------------------------------------------------

CCompoundFilter::CCompoundFilter(CZRServerAPI *pSession, CFilterElement *pLeft, CFilterElement *pRight, LONG op)
    : CCategoryFilter(pSession, FILTER_KIND_COMPOUND), m_pLeft(pLeft), m_pRight(pRight), m_nOperator(op) {}

// Operands that are filters or collection proxies belong to this filter from construction on. The
// caller must not delete them, nor give the same one twice or to two compounds, or it would be
// freed twice.
CCompoundFilter::~CCompoundFilter() {
  DestroyOperand(m_pLeft);
  DestroyOperand(m_pRight);
}

void CCompoundFilter::DestroyOperand(CFilterElement *pOperand) {
  if (!pOperand) return;
  // Cube entities belong to the store; a collection proxy is the caller's
  // to give, and goes with the filter.
  if (auto *pFilter = dynamic_cast<CCategoryFilter *>(pOperand)) {
    delete pFilter;
  } else if (auto *pProxy = dynamic_cast<CCategoryCollectionProxy *>(pOperand)) {
    delete pProxy;
  }
}

// Left minus right, operator 2, becomes the left code, the right code, then ZRBC_DIFFERENCE. The
// operator is looked at only after both operands are written, so an unknown one fails with their
// code already in the stream.
BOOL CCompoundFilter::WriteOwnCode(CZRByteStream &stream) {
  if (!m_pLeft || !m_pRight) return 0;
  if (!m_pLeft->WriteByteCode(stream) || !m_pRight->WriteByteCode(stream)) return 0;
  switch (m_nOperator) {
    case 0: PutByte(stream, ZRBC_LIST_SEPARATOR); return 1;
    case 1: PutByte(stream, ZRBC_INTERSECT); return 1;
    case 2: PutByte(stream, ZRBC_DIFFERENCE); return 1;
    case 5: PutByte(stream, ZRBC_NORMALISE); return 1;
    default: return 0;
  }
}

// ---- CRefineFilter and its kinds -----------------------------------------------------------

CRefineFilter::CRefineFilter(CZRServerAPI *pSession, CFilterElement *pBase, LONG refineMode, CZRDSEntity *pCategory,
                             DWORD kind)
    : CCategoryFilter(pSession, kind), m_pBase(pBase), m_nRefineMode(refineMode) {
  m_category.SetEntity(pCategory);
}

// The refinement works on the base, so the base's code must come first. Mode 0 fails here;
// attribute and name filters pass it to the constructor because their own WriteOwnCode does not
// use the mode.
BOOL CRefineFilter::WriteOwnCode(CZRByteStream &stream) {
  if (!WriteBase(stream)) return 0;
  switch (m_nRefineMode) {
    case 1: PutCode(stream, ZRBC_EXPAND, m_category.GetId()); return 1;
    case 2: PutByte(stream, ZRBC_NORMALISE); return 1;
    case 3: PutCode(stream, ZRBC_REFINE3, 0, 4); return 1;
    default: return 0;
  }
}

CAttributeFilter::CAttributeFilter(CZRServerAPI *pSession, CFilterElement *pBase, CZRDSEntity *pAttribute,
                                   LONG attributeMode)
    : CRefineFilter(pSession, pBase, 0, nullptr, FILTER_KIND_ATTRIBUTE), m_nAttributeMode(attributeMode) {
  m_attribute.SetEntity(pAttribute);
}

// Attribute mode 0 keeps the part of the base that lies in the attribute's subtree, mode 1 removes
// that part; other modes are refused.
BOOL CAttributeFilter::WriteOwnCode(CZRByteStream &stream) {
  if (!WriteBase(stream)) return 0;
  if (m_nAttributeMode != 0 && m_nAttributeMode != 1) return 0;
  PutCode(stream, ZRBC_SUBTREE, m_attribute.GetId(), 0);
  PutByte(stream, m_nAttributeMode == 0 ? ZRBC_INTERSECT : ZRBC_DIFFERENCE);
  return 1;
}

// Bit 2 has the reverse sense of its field: it is set when wildCards is 0. A patternMatch of 1
// with wildCards 0 and matchCase set, but not matchWhole, gives 4 + 2 + 1 = 7.
BYTE CNameMatch::Flags() const {
  BYTE flags = 0;
  if (patternMatch == 1) flags |= 4;
  if (patternMatch == 2) flags |= 8;
  if (matchWhole) flags += 12;
  if (wildCards == 0) flags |= 2;
  if (matchCase) flags |= 1;
  return flags;
}

CNameFilter::CNameFilter(CZRServerAPI *pSession, CFilterElement *pBase, const CNameMatch &match)
    : CRefineFilter(pSession, pBase, 0, nullptr, FILTER_KIND_NAME), m_match(match) {}

BOOL CNameFilter::WriteOwnCode(CZRByteStream &stream) {
  if (!WriteBase(stream)) return 0;
  WriteMatch(stream);
  return 1;
}

void CNameFilter::WriteMatch(CZRByteStream &stream) {
  PutCode(stream, ZRBC_MATCH, 0);
  // The name kind is cut to 16 bits.
  stream.PutShort(stream.Cursor(), int16_t(m_match.nameKind));
  PutByte(stream, ZRBC_MATCH_TEXT);
  stream.AppendString(m_match.text);
  PutByte(stream, ZRBC_MATCH_FLAGS);
  PutByte(stream, m_match.Flags());
  PutByte(stream, ZRBC_MATCH_END);
}

CFindFilter::CFindFilter(CZRServerAPI *pSession, CFilterFactory *pFactory, const CNameMatch &match,
                         CZRDSEntity *pScope)
    : CNameFilter(pSession, nullptr, match), m_pFactory(pFactory) {
  m_scope.SetEntity(pScope);
  LONG kind = m_scope.GetEntityKind();
  // Only a dimension or a category as scope gets a base here, everything under it. For another
  // scope m_pBase stays null, as passed to the parent class.
  if (pFactory && (kind == ENTITY_DIMENSION || kind == ENTITY_CATEGORY)) {
    m_pOwnBase = pFactory->CreateHierarchyFilterOfLevel(pScope, HMODE_UNDER);
    m_pBase = m_pOwnBase;
  }
}

// m_pBase points to the same object and must not be freed as well. When the base is a chain of
// compounds, deleting its head deletes the scoped filters in it too.
CFindFilter::~CFindFilter() { delete m_pOwnBase; }

// With a scope this is a name filter over the scope's base. Without one, the chain is built at the
// first write and kept for later ones; only the base is written then, since each filter in the
// chain carries its own match. The scoped filters take the first branch, so the building does not
// recurse further.
BOOL CFindFilter::WriteOwnCode(CZRByteStream &stream) {
  if (m_scope.HasEntity()) return CNameFilter::WriteOwnCode(stream);
  if (!m_pOwnBase && m_pFactory) {
    // Every dimension searched: one scoped filter each, joined left to right.
    CEntityLoader *pLoader = m_pFactory->GetLoader();
    CDimensionList *pDimensions = pLoader ? pLoader->GetDimensionList() : nullptr;
    CCategoryFilter *pChain = nullptr;
    for (int i = 0; pDimensions && i < pDimensions->GetCount(); ++i) {
      CCategoryFilter *pScoped = m_pFactory->CreateFindFilter(m_match, pDimensions->GetAt(i));
      if (!pScoped) continue;
      if (!pChain) {
        pChain = pScoped;
        continue;
      }
      // With three dimensions the chain becomes ((first, second), third). Each compound takes over
      // the chain so far, so only the newest head needs keeping.
      CCategoryFilter *pJoined = m_pFactory->CreateCompoundFilter(pChain, pScoped, 0);
      // The scoped filter has no owner yet and is deleted here; the chain keeps the dimensions
      // joined so far, and the rest are left out.
      if (!pJoined) {
        delete pScoped;
        break;
      }
      pChain = pJoined;
    }
    m_pOwnBase = pChain;
    m_pBase = pChain;
  }
  return WriteBase(stream);
}

// ---- CFilterFactory ------------------------------------------------------------------------

CFilterFactory::CFilterFactory(CPrivateHeap *pHeap, CEntityLoader *pLoader, CEntityCollectionFactory *pCollections,
                               CZRServerAPI *pSession)
    : m_pHeap(pHeap), m_pLoader(pLoader), m_pCollections(pCollections), m_pSession(pSession) {}

template <class T, class... Args> T *CFilterFactory::Make(Args &&...args) {
  return Datagrid::CPrivateHeapMemberFactory(m_pHeap).MakeMember<T>(std::forward<Args>(args)...);
}

CHierarchyFilter *CFilterFactory::CreateHierarchyFilter(CZRDSEntity *pEntity, LONG mode, CZRDSEntity *pLevel) {
  return Make<CHierarchyFilter>(m_pSession, pEntity, mode, pLevel, nullptr, 0, 1);
}

CHierarchyFilter *CFilterFactory::CreateHierarchyFilterOfLevel(CZRDSEntity *pEntity, LONG mode) {
  return Make<CHierarchyFilter>(m_pSession, pEntity, mode, nullptr, nullptr, 0, 1);
}

CHierarchyFilter *CFilterFactory::CreateHierarchyFilterWithBounds(CZRDSEntity *pEntity, LONG mode,
                                                                  CZRDSEntity *pToCategory, CZRDSEntity *pLevel) {
  // The constructor takes the level before the to-category, the reverse of this method's
  // parameters.
  return Make<CHierarchyFilter>(m_pSession, pEntity, mode, pLevel, pToCategory, 0, 1);
}

CHierarchyFilter *CFilterFactory::CreateHierarchyFilterWithDepths(CZRDSEntity *pEntity, LONG mode, LONG depth1,
                                                                  LONG depth2) {
  return Make<CHierarchyFilter>(m_pSession, pEntity, mode, nullptr, nullptr, depth1, depth2);
}

CAttributeFilter *CFilterFactory::CreateAttributeFilter(CFilterElement *pBase, CZRDSEntity *pAttribute,
                                                        LONG attributeMode) {
  return Make<CAttributeFilter>(m_pSession, pBase, pAttribute, attributeMode);
}

CNameFilter *CFilterFactory::CreateNameFilter(CFilterElement *pBase, const CNameMatch &match) {
  return Make<CNameFilter>(m_pSession, pBase, match);
}

CCompoundFilter *CFilterFactory::CreateCompoundFilter(CFilterElement *pLeft, CFilterElement *pRight, LONG op) {
  return Make<CCompoundFilter>(m_pSession, pLeft, pRight, op);
}

CRefineFilter *CFilterFactory::CreateRefineFilter(CFilterElement *pBase, LONG refineMode, CZRDSEntity *pCategory) {
  return Make<CRefineFilter>(m_pSession, pBase, refineMode, pCategory);
}

// The filter keeps a pointer to this factory and may use it at its first write, so the factory
// must outlive that write.
CFindFilter *CFilterFactory::CreateFindFilter(const CNameMatch &match, CZRDSEntity *pScope) {
  return Make<CFindFilter>(m_pSession, this, match, pScope);
}

// The block is null on return unless the session set it, and every status other than 0 becomes
// kQueryFailed.
LONG CFilterFactory::RunQuery(void **ppBlock, DWORD code, const CZRByteStream &stream) {
  *ppBlock = nullptr;
  if (!m_pSession) return kQueryFailed;
  WORD status = m_pSession->QueryEx(0, stream.GetData(), DWORD(stream.GetLength()), code, 0, ppBlock);
  return status == 0 ? 0 : kQueryFailed;
}


// Returns kQueryFailed when the filter is null, cannot be written or its query fails; otherwise
// the loader's own result. m_pLoader must be set, as it is used without a check.
LONG CFilterFactory::RunFilter(CFilterElement *pFilter, CCategoryCollectionProxy &result) {
  if (!pFilter) return kQueryFailed;
  CCategoryCollectionProxy second;
  // Declared before the request, so it is destroyed after it.
  CScratchHeapScope heap;
  CZRByteStream request(20);
  BOOL ok = pFilter->WriteByteCode(request);
  request.PutByte(request.Cursor(), ZRBC_NORMALISE);
  if (!ok) return kQueryFailed;
  // The end code has to be the last byte, behind the ZRBC_NORMALISE that is put after the whole
  // filter.
  request.PutByte(request.Cursor(), ZRBC_END);
  void *pBlock = nullptr;
  if (RunQuery(&pBlock, QUERY_CODE_FILTER, request) != 0) return kQueryFailed;
  return m_pLoader->TakeQueryResult(static_cast<ZRDS_QUERY_RESULT *>(pBlock), result, second, QUERY_CODE_FILTER);
}
