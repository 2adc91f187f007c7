/*
 * Keeps a text in one block that Resize allocates or reallocates with the remembered heap made
 * current for the call, so assignment and GetBuffer stay on that heap whichever is current
 * outside.
 */
#include "StringHolder.h"

#include <cstring>
#include <string>

CStringHolder::~CStringHolder() {
  CPrivateHeap::SetCurrent(m_pHeap);
  if (m_pszText) PrivateHeapDelete(m_pszText);
  m_pszText = nullptr;
}

void CStringHolder::Resize(size_t n) {
  CCurrentHeapScope scope(m_pHeap);
  char *block = m_pszText ? static_cast<char *>(CPrivateHeapObject::Realloc(m_pszText, n))
                          : static_cast<char *>(CPrivateHeapObject::operator new(n));
  // Raised before m_pszText is touched, so a failed resize leaves the holder with its old block.
  if (!block) ThrowMemoryException();
  m_pszText = block;
}

void CStringHolder::Empty() {
  if (!m_pszText) return;
  CCurrentHeapScope scope(m_pHeap);
  PrivateHeapDelete(m_pszText);
  m_pszText = nullptr;
}

CStringHolder &CStringHolder::operator=(const char *pszText) {
  if (!pszText) {
    Empty();
    return *this;
  }
  size_t len = std::strlen(pszText);
  // A text taken from this holder's own buffer must outlive the resize.
  std::string copy;
  // Resize may move or cut the block: assigning the tail "cdef" of a held "abcdef" shrinks it to 5
  // bytes, so the source is copied out first.
  if (m_pszText && pszText >= m_pszText && pszText <= m_pszText + std::strlen(m_pszText)) {
    copy.assign(pszText, len);
    pszText = copy.c_str();
  }
  Resize(len + 1);
  std::memcpy(m_pszText, pszText, len + 1);
  return *this;
}

CStringHolder &CStringHolder::operator=(const CStringHolder &other) {
  if (this == &other) return *this;
  if (other.IsEmpty()) Empty();
  else *this = other.m_pszText;
  return *this;
}

char *CStringHolder::GetBuffer(int n) {
  int len = GetLength();
  // Compares the text's length, not the block's size; with no text and n of 0 the result is null.
  if (len < n) {
    bool fresh = m_pszText == nullptr;
    Resize(size_t(n) + 1);
    if (fresh) m_pszText[0] = '\0';
  }
  return m_pszText;
}

int CStringHolder::GetLength() const { return m_pszText ? int(std::strlen(m_pszText)) : 0; }
