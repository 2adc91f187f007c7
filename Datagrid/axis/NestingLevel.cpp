/*
 * Keeps one heading level's settings in step with its XML element, measures how far the level lies
 * below the group category, and answers for or removes the members standing at it. Members are
 * reached through a level iterator, while the level's position and its own removal go through the
 * owning group.
 */
#include "NestingLevel.h"

#include "ElementNumbers.h"
#include "EntityCollection.h"
#include "LevelMemberIterator.h"
#include "TreeMember.h"
#include "NestingGroup.h"
#include "RankInfo.h"
#include "XMLDocument.h"

void CNestingLevel::WriteXml(CXMLElement *pParent, BOOL bExplorerMode) const {
  CXMLElement *pElement = pParent->AddChild("NestLevel");
  if (!pElement) return;
  if (m_bSummaryHidden) pElement->SetAttribute("SummaryHidden", "true");
  if (m_nExtent != -1) pElement->SetAttribute("Extent", int(m_nExtent));
  // A distance of 1 is left out because ReadXml falls back to 1 when it reads none.
  if (m_nDistance != 1 && bExplorerMode) pElement->SetAttribute("Distance", int(m_nDistance));
}

void CNestingLevel::ReadXml(CXMLElement *pElement) {
  m_bSummaryHidden = CBool::FromText(pElement->GetAttribute("SummaryHidden", nullptr)).GetValue();
  ReadLongAttribute(pElement, "NestLevel", "Extent", m_nExtent);
  // A distance travels to the data server in one byte; -1 is "not known".
  if (!ReadLongAttribute(pElement, "NestLevel", "Distance", m_nDistance, -1, 255)) m_nDistance = 1;
}

// The group stores levels innermost first, so the index is mirrored: with three levels, index 0
// gives 2 and index 2 gives 0.
int CNestingLevel::GetIndexFromOutermost() const {
  if (!m_pGroup) return -1;
  int index = m_pGroup->GetLevelIndexOf(this);
  return index < 0 ? -1 : m_pGroup->GetLevelCount() - 1 - index;
}

// A path of three categories gives 2. When the path is found through a non-rollup parent, three
// gives 3, since the step from member to parent is added. If no path is found, the old distance
// stays.
void CNestingLevel::ComputeDistance(CCategoryInterface *pMember, CCategoryInterface &groupCategory) {
  if (pMember) {
    CCategoryCollectionProxy path;
    pMember->GetAncestorsInPath(path, groupCategory);
    if (path.GetCount() > 0) {
      m_nDistance = path.GetCount() - 1;
      return;
    }
    // Below a non-rollup parent: the first parent with a path counts all of it.
    CCategoryCollectionProxy parents;
    pMember->GetNonRollupParents(parents);
    for (int i = 0; i < parents.GetCount(); ++i) {
      CCategoryProxy parent;
      if (!parents.GetAtInterface(i, parent)) continue;
      CCategoryCollectionProxy parentPath;
      parent.GetAncestorsInPath(parentPath, groupCategory);
      if (parentPath.GetCount() > 0) {
        m_nDistance = parentPath.GetCount();
        return;
      }
    }
  }
}

// A level without members also answers true.
BOOL CNestingLevel::IsOnlyMember(CTreeMember *pMember) const {
  CLevelMemberIterator it;
  it.Init(this);
  for (CTreeMember *p = it.First(); p; p = it.Next())
    if (p != pMember) return 0;
  return 1;
}

int CNestingLevel::RemoveMembers(LONG /*nArgument*/) {
  CNestingGroup *pGroup = m_pGroup;
  if (!pGroup) return 18;
  CLevelMemberIterator it;
  it.Init(this);
  CTreeMember *p = it.First();
  while (p) {
    // The iterator moves on while the member is still linked; afterwards its place in the tree is
    // gone.
    CTreeMember *pNext = it.Next();
    // The group outlives its last member here: only its levels are asked of.
    p->RemoveKeepChildren();
    p->Dispose();
    p = pNext;
  }
  // This may destroy the level, so the group was copied to a local and no field is touched
  // afterwards.
  if (pGroup->GetLevelCount() > 1) pGroup->RemoveLevel(this);
  return 0;
}
