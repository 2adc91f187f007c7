/*
 * Walks one group's tree in pre-order and yields the members at a fixed depth, roots being depth
 * 1. StartAt or Init sets group and depth. First and Next both move through DescendFrom, and after
 * Init Next stays null until First has run.
 */
#include "LevelMemberIterator.h"

#include "NestingGroup.h"
#include "NestingLevel.h"
#include "TreeMember.h"

void CLevelMemberIterator::StartAt(CTreeMember *pMember) {
  m_pCurrent = pMember;
  m_pGroup = pMember ? pMember->m_pGroup : nullptr;
  m_nDepth = pMember ? pMember->CountAncestors() + 1 : 0;
}

void CLevelMemberIterator::Init(const CNestingLevel *pLevel) {
  m_pCurrent = nullptr;
  m_pGroup = pLevel ? pLevel->m_pGroup : nullptr;
  m_nDepth = pLevel ? pLevel->GetIndexFromOutermost() + 1 : 0;
}

// The next sibling of p or of its nearest ancestor that has one.
static CTreeMember *SkipSubtree(CTreeMember *p) {
  while (p && !p->m_pNext) p = p->m_pParent;
  return p ? p->m_pNext : nullptr;
}

CTreeMember *CLevelMemberIterator::DescendFrom(CTreeMember *p) {
  while (p) {
    int depth = p->CountAncestors() + 1;
    if (depth == m_nDepth) return p;
    // A member above the wanted depth that has no children is left like one too deep, by jumping
    // past its subtree.
    p = depth < m_nDepth && p->m_pFirstChild ? p->m_pFirstChild : SkipSubtree(p);
  }
  return nullptr;
}

CTreeMember *CLevelMemberIterator::First() {
  m_pCurrent = m_pGroup && m_nDepth > 0 ? DescendFrom(m_pGroup->m_pFirstRoot) : nullptr;
  return m_pCurrent;
}

CTreeMember *CLevelMemberIterator::Next() {
  if (m_pCurrent) m_pCurrent = DescendFrom(SkipSubtree(m_pCurrent));
  return m_pCurrent;
}
