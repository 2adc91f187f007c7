// A text that lives on the private heap that was current when its holder
// was made, so that model objects keep their texts on their datagrid's
// heap whatever heap is current later.
#pragma once

#include "PrivateHeap.h"
#include "wintypes.h"

class CStringHolder : public CPrivateHeapObject {
public:
  CStringHolder() = default;
  CStringHolder(const CStringHolder &) = delete;
  // Frees the buffer on the remembered heap and leaves that heap current.
  virtual ~CStringHolder();

  // Null empties the holder.
  CStringHolder &operator=(const char *pszText);
  CStringHolder &operator=(const CStringHolder &other);

  // A buffer of at least n characters and the terminator; the text stays.
  char *GetBuffer(int n);
  int GetLength() const;
  BOOL IsEmpty() const { return GetLength() == 0; }
  void Empty();
  // The text, "" when empty.
  const char *GetText() const { return m_pszText ? m_pszText : ""; }
  operator const char *() const { return GetText(); }

private:
  // Resizes the buffer to n bytes on the remembered heap.
  void Resize(size_t n);

  char *m_pszText = nullptr;
};
