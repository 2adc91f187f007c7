#include "CalcDefinition.h"

#include "MemoryException.h"

CMemberLists::~CMemberLists() {
  for (int i = 0; i < m_lists.GetSize(); ++i)
    delete static_cast<CPtrArray *>(m_lists[i]);
}

int CMemberLists::GetListSize(int nList) const {
  if (nList < 0 || nList >= m_lists.GetSize()) return 0;
  return static_cast<CPtrArray *>(m_lists[nList])->GetSize();
}

CTreeMember *CMemberLists::GetMember(int nList, int nMember) const {
  if (nMember < 0 || nMember >= GetListSize(nList)) return nullptr;
  return static_cast<CTreeMember *>(static_cast<CPtrArray *>(m_lists[nList])->GetAt(nMember));
}

BOOL CMemberLists::AppendList(const CPtrArray &members) {
  CPtrArray *pList = nullptr;
  try {
    pList = new CPtrArray;
    pList->Append(members);
    m_lists.Add(pList);
  } catch (const std::bad_alloc &) {
    delete pList;
    return FALSE;
  }
  m_bBuilt = TRUE;
  return TRUE;
}
