// The relation slots of the category interface: each forwards to the held
// category (Entity.h) or its loader.
#include "CategoryFilter.h"
#include "EntityCollection.h"
#include "EntityStore.h"

namespace {

// The cast gives null both when no entity is held and when the held entity is not a category, so
// callers need one test for both cases.
CCategory *Held(const CZRDSEntityInterface &i) { return dynamic_cast<CCategory *>(i.GetEntity()); }

// Without a held category the call is skipped and 0 comes back. For the LONG slots that is also
// the success value, and the proxy keeps whatever it held before; for IsRelated it reads as "not
// related".
template <class CALL> LONG Forward(const CZRDSEntityInterface &i, CALL call) {
  CCategory *pCategory = Held(i);
  return pCategory ? call(pCategory) : 0;
}

// A collection the loader made becomes the proxy's (none: the proxy empties).
template <class PROXY, class COLLECTION> LONG Hold(PROXY &proxy, COLLECTION *pCollection) {
  // Templated on both types so that category and level collections share it.
  proxy.SetCollection(pCollection);
  // A null collection is not reported as an error: the result is 0 either way, and the caller can
  // tell by looking at the proxy.
  return 0;
}

}  // namespace

LONG CCategoryInterface::GetChildren(CCategoryCollectionProxy &proxy) {
  // The category keeps this list after the first successful query, so later calls build the
  // collection from the kept ids without asking the data server.
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedIds(CCategory::KIND_CHILDREN, proxy); });
}
LONG CCategoryInterface::GetNonRollupChildren(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedIds(CCategory::KIND_ALTERNATE_CHILDREN, proxy); });
}
LONG CCategoryInterface::GetAllChildren(CCategoryCollectionProxy &proxy) {
  // Joins two kept lists, the rollup children first and the alternate children after them, and
  // queries just for a list that is not yet known.
  return Forward(*this, [&](CCategory *p) { return p->GetAllRelatedIds(CCategory::KIND_CHILDREN, proxy); });
}
LONG CCategoryInterface::GetParents(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedIds(CCategory::KIND_PARENTS, proxy); });
}
LONG CCategoryInterface::GetNonRollupParents(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedIds(CCategory::KIND_ALTERNATE_PARENTS, proxy); });
}
LONG CCategoryInterface::GetAllParents(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return p->GetAllRelatedIds(CCategory::KIND_PARENTS, proxy); });
}
LONG CCategoryInterface::GetRelatedKind14(CCategoryCollectionProxy &proxy) {
  // Goes through a filter query on each call; unlike the children and parents lists, the result is
  // not kept in the category.
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedByFilter(HMODE_PARENTS_AT_LEVEL, proxy, nullptr); });
}
LONG CCategoryInterface::GetSiblings(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return Hold(proxy, p->GetSiblings()); });
}
LONG CCategoryInterface::GetAllSiblings(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return Hold(proxy, p->GetAllSiblings()); });
}
LONG CCategoryInterface::GetRelatedKind11(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedByFilter(HMODE_ANCESTRY, proxy, nullptr); });
}
LONG CCategoryInterface::GetAncestorsInPath(CCategoryCollectionProxy &proxy, const CCategoryInterface &other) {
  // Another interface that holds no category arrives at the loader as a null pointer.
  return Forward(*this, [&](CCategory *p) { return Hold(proxy, p->GetAncestorsInPath(Held(other))); });
}
LONG CCategoryInterface::GetAncestors(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return Hold(proxy, p->GetAncestors()); });
}
LONG CCategoryInterface::GetDescendants(LONG depth1, CCategoryCollectionProxy &proxy, LONG depth2) {
  // The proxy stands between the two depths in this signature but not in the category's method;
  // keep depth1 before depth2 when passing them on.
  return Forward(*this, [&](CCategory *p) { return Hold(proxy, p->GetDescendants(depth1, depth2)); });
}
LONG CCategoryInterface::GetDescendantsToLevel(CCategoryCollectionProxy &proxy, CZRDSEntity *pLevel) {
  // The level travels as the filter's level argument. GetDescendantsAtLevel differs from this slot
  // in the mode alone.
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedByFilter(HMODE_DESCENDANTS, proxy, pLevel); });
}
LONG CCategoryInterface::GetDescendantsBetween(CCategoryCollectionProxy &proxy, CCategoryCollectionProxy &ancestors,
                                               CZRDSEntity *pLevel, CZRDSEntity *pOther) {
  return Forward(*this, [&](CCategory *p) {
    // An entity of the wrong type becomes null here, the same as an argument that was not given.
    return p->GetDescendantsBetween(proxy, ancestors, dynamic_cast<CLevel *>(pLevel), dynamic_cast<CCategory *>(pOther));
  });
}
LONG CCategoryInterface::GetDescendantsAtLevel(CCategoryCollectionProxy &proxy, CZRDSEntity *pLevel) {
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedByFilter(HMODE_SUBTREE, proxy, pLevel); });
}
LONG CCategoryInterface::GetRelatedKind17(CCategoryCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return p->GetRelatedByFilter(HMODE_UNDER, proxy, nullptr); });
}
LONG CCategoryInterface::GetChildLevels(CLevelCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return Hold(proxy, p->GetChildLevels()); });
}
LONG CCategoryInterface::GetParentLevels(CLevelCollectionProxy &proxy) {
  return Forward(*this, [&](CCategory *p) { return Hold(proxy, p->GetParentLevels()); });
}
BOOL CCategoryInterface::IsRelated(const CCategoryInterface &other, BOOL bFlag) {
  // The answer 0 covers three cases: not related, no category held, and a category without a
  // loader.
  return Forward(*this, [&](CCategory *p) { return p->IsRelated(Held(other), bFlag); });
}
