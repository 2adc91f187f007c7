// One heading level of a nesting group: its band extent, whether its summary
// is hidden and, in explorer mode, how far below the group category it lies.
#pragma once

#include "EntityInterface.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CNestingGroup;
class CTreeMember;
class CXMLElement;

class CNestingLevel : public CObject {
public:
  explicit CNestingLevel(CNestingGroup *pGroup) : m_pGroup(pGroup) {}

  // An attribute is written only where it differs from what a reader
  // assumes; Distance only in explorer mode.
  void WriteXml(CXMLElement *pParent, BOOL bExplorerMode) const;
  void ReadXml(CXMLElement *pElement);
  // -1 when the group does not hold the level.
  int GetIndexFromOutermost() const;
  // True when every member standing at the level is the given one.
  BOOL IsOnlyMember(CTreeMember *pMember) const;
  // Removes every member standing at the level (their children take their
  // places), then the level itself when the group has others; `this` is gone
  // then. Standard-reporting replacements come with the report axes.
  int RemoveMembers(LONG nArgument);
  // Hierarchy steps between the group category and the member category.
  void ComputeDistance(CCategoryInterface *pMember, CCategoryInterface &groupCategory);

  CNestingGroup *m_pGroup;
  int32_t m_nExtent = -1;
  int32_t m_nDistance = -1;
  int32_t m_bSummaryHidden = 0;
  CLevelProxy m_cubeLevel;
};
