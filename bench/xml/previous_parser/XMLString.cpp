/*
 * Holds zero-terminated text in a malloc'd buffer sized in 64-byte steps, or borrows characters
 * that another owner keeps alive. Additions go through Append or Reserve, and Reallocate is the
 * one place that obtains memory. Borrowed text has capacity 0, so the first addition finds no room
 * and Reallocate moves the text to a buffer of its own; trimming and truncating write into the
 * borrowed characters directly. When memory runs out the string becomes empty and nothing is
 * thrown.
 */
#include "XMLString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kBlock = 64;

// The result is greater than n, which leaves room for the terminator: 63 gives 64, 64 gives 128.
int CapacityFor(int n) { return (n / kBlock + 1) * kBlock; }

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int Clamp(int n, int hi) { return n < 0 ? 0 : (n > hi ? hi : n); }

// Null counts as length 0 and a text too long for an int capacity as -1; Insert and Replace do
// nothing for either.
int SafeLength(const char *psz) {
  size_t n = psz ? strlen(psz) : 0;
  return n > static_cast<size_t>(INT_MAX - kBlock) ? -1 : static_cast<int>(n);
}

} // namespace

CXMLString::CXMLString() = default;

CXMLString::CXMLString(const char *psz) { *this += psz; }

CXMLString::CXMLString(char ch) { *this += ch; }

CXMLString::CXMLString(const CXMLString &src) { *this = src; }

// Clearing src's pointer and borrowed flag leaves it a valid empty string whose destructor frees
// nothing.
CXMLString::CXMLString(CXMLString &&src) noexcept
    : m_pBuffer(std::exchange(src.m_pBuffer, nullptr)),
      m_nCapacity(std::exchange(src.m_nCapacity, 0)),
      m_nLength(std::exchange(src.m_nLength, 0)),
      m_bBorrowed(std::exchange(src.m_bBorrowed, false)) {}

CXMLString::~CXMLString() {
  if (!m_bBorrowed)
    free(m_pBuffer);
}

CXMLString &CXMLString::operator=(const CXMLString &src) {
  if (this == &src)
    return *this;
  Empty();
  // A borrowed source has capacity 0, so the copy's size comes from its length instead. The copy
  // owns its buffer in both cases.
  if (src.m_nLength == 0 ||
      !Reallocate(src.m_bBorrowed ? CapacityFor(src.m_nLength) : src.m_nCapacity))
    return *this;
  memcpy(m_pBuffer, src.m_pBuffer, static_cast<size_t>(src.m_nLength) + 1);
  m_nLength = src.m_nLength;
  return *this;
}

CXMLString &CXMLString::operator=(CXMLString &&src) noexcept {
  if (this != &src) {
    Empty();
    m_pBuffer = std::exchange(src.m_pBuffer, nullptr);
    m_nCapacity = std::exchange(src.m_nCapacity, 0);
    m_nLength = std::exchange(src.m_nLength, 0);
    m_bBorrowed = std::exchange(src.m_bBorrowed, false);
  }
  return *this;
}

CXMLString &CXMLString::operator=(const char *psz) {
  // Empty below would free the characters psz points at. The upper bound includes the terminator,
  // which is also a valid source.
  if (psz >= GetString() && psz <= GetString() + m_nLength) {
    CXMLString copy(psz); // the source lives in this buffer
    return *this = std::move(copy);
  }
  Empty();
  Insert(0, psz, -1);
  return *this;
}

CXMLString &CXMLString::operator+=(const char *psz) {
  Insert(m_nLength, psz, -1);
  return *this;
}

CXMLString &CXMLString::operator+=(const CXMLString &src) {
  if (this == &src) {
    CXMLString copy(src);
    Append(copy.GetString(), copy.m_nLength);
  } else {
    Append(src.GetString(), src.m_nLength);
  }
  return *this;
}

CXMLString &CXMLString::operator+=(char ch) {
  if (Reserve(1)) {
    m_pBuffer[m_nLength++] = ch;
    m_pBuffer[m_nLength] = 0;
  }
  return *this;
}

void CXMLString::Append(const char *pch, int count) {
  if (!pch || count <= 0)
    return;
  // Borrowed text never matches here because its capacity is 0; Reallocate leaves those characters
  // in place, so pch stays readable.
  if (m_pBuffer && pch >= m_pBuffer && pch < m_pBuffer + m_nCapacity) {
    CXMLString copy; // the source lives in this buffer, which may move
    copy.Append(pch, count);
    Append(copy.m_pBuffer, copy.m_nLength);
    return;
  }
  if (!Reserve(count))
    return;
  memcpy(m_pBuffer + m_nLength, pch, static_cast<size_t>(count));
  m_nLength += count;
  m_pBuffer[m_nLength] = 0;
}

// A negative count means up to the terminator. Inserting "b" at 1 in "ac" saves the tail "c", cuts
// the text to "a", then appends both pieces.
void CXMLString::Insert(int pos, const char *psz, int count) {
  if (!psz)
    return;
  if (count < 0)
    count = SafeLength(psz);
  if (count <= 0)
    return;
  pos = Clamp(pos, m_nLength);
  if (pos == m_nLength) {
    Append(psz, count);
    return;
  }
  CXMLString tail(Mid(pos)); // psz may point into this buffer
  CXMLString part;
  // Copied before the cut below, which would overwrite a character of psz if it lies in this
  // buffer.
  part.Append(psz, count);
  m_nLength = pos;
  m_pBuffer[pos] = 0;
  *this += part;
  *this += tail;
}

// The clamp matters: Mid reads a negative count as "the whole rest", while Left(-1) must give an
// empty string.
CXMLString CXMLString::Left(int count) const { return Mid(0, Clamp(count, m_nLength)); }

CXMLString CXMLString::Right(int count) const {
  count = Clamp(count, m_nLength);
  return Mid(m_nLength - count, count);
}

CXMLString CXMLString::Mid(int first, int count) const {
  first = Clamp(first, m_nLength);
  int rest = m_nLength - first;
  if (count < 0 || count > rest)
    count = rest;
  CXMLString out;
  out.Append(GetString() + first, count);
  return out;
}

int CXMLString::TrimLeft() {
  int n = 0;
  while (n < m_nLength && IsSpace(m_pBuffer[n]))
    ++n;
  if (n > 0) {
    // The extra byte moves the terminator along.
    memmove(m_pBuffer, m_pBuffer + n, static_cast<size_t>(m_nLength - n) + 1);
    m_nLength -= n;
  }
  return m_nLength;
}

void CXMLString::TrimRight() {
  while (m_nLength > 0 && IsSpace(m_pBuffer[m_nLength - 1]))
    m_pBuffer[--m_nLength] = 0;
}

// Matches are taken left to right without overlap, and inserted text is not searched again: "aa"
// to "b" turns "aaa" into "ba" and returns 1. A null pszNew deletes the matches.
int CXMLString::Replace(const char *pszOld, const char *pszNew) {
  int oldLen = SafeLength(pszOld);
  if (oldLen <= 0 || m_nLength == 0)
    return 0;
  const char *text = m_pBuffer;
  const char *end = text + m_nLength;
  CXMLString out;
  int count = 0;
  for (const char *hit; (hit = static_cast<const char *>(
                             memmem(text, static_cast<size_t>(end - text), pszOld,
                                    static_cast<size_t>(oldLen))));) {
    out.Append(text, static_cast<int>(hit - text));
    out += pszNew;
    text = hit + oldLen;
    ++count;
  }
  if (count) {
    out.Append(text, static_cast<int>(end - text));
    *this = std::move(out);
  }
  return count;
}

int CXMLString::Find(char ch) const {
  if (!m_pBuffer)
    return -1;
  const void *hit = memchr(m_pBuffer, ch, static_cast<size_t>(m_nLength));
  return hit ? static_cast<int>(static_cast<const char *>(hit) - m_pBuffer) : -1;
}

int CXMLString::Find(const char *psz) const {
  if (!m_pBuffer || !psz)
    return -1;
  const void *hit = memmem(m_pBuffer, static_cast<size_t>(m_nLength), psz, strlen(psz));
  return hit ? static_cast<int>(static_cast<const char *>(hit) - m_pBuffer) : -1;
}

int CXMLString::FindOneOf(const char *pszSet) const {
  if (!m_pBuffer || !pszSet)
    return -1;
  // strchr also finds the set's own terminator, so a zero character in the text has to be excluded
  // first.
  for (int i = 0; i < m_nLength; ++i)
    if (m_pBuffer[i] && strchr(pszSet, m_pBuffer[i]))
      return i;
  return -1;
}

char CXMLString::GetAt(int index) const {
  return (m_pBuffer && index >= 0 && index < m_nLength) ? m_pBuffer[index] : 0;
}

char *CXMLString::GetBuffer() {
  if (m_bBorrowed)
    Reallocate(CapacityFor(m_nLength)); // the caller may write up to the capacity
  ++m_nLocks;
  return m_pBuffer;
}

void CXMLString::ReleaseBuffer(int length) {
  if (m_bBorrowed)
    Reallocate(CapacityFor(m_nLength));
  if (!m_pBuffer)
    return;
  // A negative length means the caller wrote a terminated text. Without a zero in a 64-byte buffer
  // this gives 64, and the next line cuts it to 63.
  if (length < 0)
    length = static_cast<int>(strnlen(m_pBuffer, static_cast<size_t>(m_nCapacity)));
  m_nLength = length < m_nCapacity ? length : m_nCapacity - 1;
  m_pBuffer[m_nLength] = 0;
  --m_nLocks;
}

char CXMLString::TakeFirst() {
  if (m_nLength == 0)
    return 0;
  char ch = m_pBuffer[0];
  // Moves the m_nLength - 1 characters left and the terminator.
  memmove(m_pBuffer, m_pBuffer + 1, static_cast<size_t>(m_nLength));
  --m_nLength;
  return ch;
}

// Gives the memory back, unlike Truncate(0), which keeps the buffer for reuse.
void CXMLString::Empty() {
  if (!m_bBorrowed)
    free(m_pBuffer);
  m_pBuffer = nullptr;
  m_nCapacity = 0;
  m_nLength = 0;
  m_bBorrowed = false;
}

// pch must be writable, zero-terminated at length and outlive its use here. Capacity stays 0,
// which marks that there is no room to append.
void CXMLString::Borrow(char *pch, int length) {
  Empty();
  if (!pch || length <= 0)
    return;
  m_pBuffer = pch;
  m_nLength = length;
  m_bBorrowed = true;
}

void CXMLString::Truncate(int length) {
  if (length >= 0 && length < m_nLength) {
    m_nLength = length;
    m_pBuffer[length] = 0;
  }
}

// n excludes the terminator. A refused n leaves the text alone, but a failed allocation empties
// it.
BOOL CXMLString::Grow(int n) {
  if (n < 0 || n > INT_MAX - kBlock)
    return FALSE;
  return CapacityFor(n) <= m_nCapacity || Reallocate(CapacityFor(n));
}

// Compares up to the first zero character; null equals an empty string.
bool CXMLString::operator==(const char *psz) const {
  return strcmp(GetString(), psz ? psz : "") == 0;
}

bool CXMLString::Reserve(int count) {
  if (count > INT_MAX - kBlock - m_nLength) {
    Empty();
    return false;
  }
  int need = m_nLength + count;
  // Strictly less, because the terminator needs a byte: 63 characters fill a capacity of 64, and
  // one more leads to 128.
  if (need < m_nCapacity)
    return true;
  // Appending grows by half again at least, so a long text built a piece at
  // a time is not copied once per 64 bytes.
  int grown = m_nCapacity <= (INT_MAX - kBlock) / 3 * 2 ? m_nCapacity / 2 * 3 : INT_MAX - kBlock;
  int capacity = CapacityFor(need > grown ? need : grown);
  return Reallocate(capacity);
}

bool CXMLString::Reallocate(int capacity) {
  // Borrowed memory did not come from malloc, so realloc must not see it. A request below the
  // text's size is raised: Grow(0) on 200 borrowed characters allocates 256 bytes.
  if (m_bBorrowed) {
    // The borrowed characters stay where they are, so a source that points
    // into them is still valid after the copy.
    if (capacity < CapacityFor(m_nLength))
      capacity = CapacityFor(m_nLength);
    char *p = static_cast<char *>(malloc(static_cast<size_t>(capacity)));
    if (!p) {
      Empty();
      return false;
    }
    memcpy(p, m_pBuffer, static_cast<size_t>(m_nLength));
    p[m_nLength] = 0;
    m_pBuffer = p;
    m_nCapacity = capacity;
    m_bBorrowed = false;
    return true;
  }
  char *p = static_cast<char *>(realloc(m_pBuffer, static_cast<size_t>(capacity)));
  if (!p) {
    // A failed realloc leaves the old block allocated; Empty frees it.
    Empty();
    return false;
  }
  // A fresh block is uninitialized, and Grow may hand it out before anything is appended.
  if (!m_pBuffer)
    p[0] = 0;
  m_pBuffer = p;
  m_nCapacity = capacity;
  return true;
}
