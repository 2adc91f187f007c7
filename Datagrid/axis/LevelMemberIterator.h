// Walks the members standing at one depth of one group, in axis order.
#pragma once

class CNestingGroup;
class CNestingLevel;
class CTreeMember;

class CLevelMemberIterator {
public:
  void StartAt(CTreeMember *pMember);
  void Init(const CNestingLevel *pLevel);
  CTreeMember *First();
  CTreeMember *Next();
  CTreeMember *GetCurrent() const { return m_pCurrent; }

private:
  // The first member at the depth from p on in pre-order, skipping subtrees
  // that end above it.
  CTreeMember *DescendFrom(CTreeMember *p);

  CTreeMember *m_pCurrent = nullptr;
  CNestingGroup *m_pGroup = nullptr;
  int m_nDepth = 0;
};
