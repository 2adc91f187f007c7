/*
 * Reference-counted text with copy on write. Each string holds a pointer to characters that sit
 * behind a header of count, length and capacity. Copies share one block, and empty strings without
 * a buffer share a static block that is never counted or freed. Methods that change the text first
 * make the block their own, then keep the length and the terminator in step. Raw writing goes
 * through GetBuffer and must end with ReleaseBuffer, which sets the length again. Formatting
 * measures first and then writes into a separate string.
 */
#include "CString.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "MessageText.h"

namespace {

// The shared empty block: count -1, length 0, capacity 0, then "".
struct EmptyBlock {
  CStringData header;
  char text[4];
};
// The count of -1 stays below the "shared" test of 2, and the capacity of 0 sends every non-empty
// write to a fresh block.
EmptyBlock g_empty = {{-1, 0, 0}, {0, 0, 0, 0}};
char *const g_emptyText = g_empty.text;

// Heap blocks put the text exactly sizeof(CStringData) behind their start; padding here would give
// the empty block a different distance.
static_assert(offsetof(EmptyBlock, text) == sizeof(CStringData));

// The range from tab to carriage return also takes in line feed, vertical tab and form feed,
// whatever the locale.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int Sign(int v) { return (v > 0) - (v < 0); }

// The limit leaves room for the header and the terminator, so the block size AllocBuffer computes
// still fits in 32 bits.
int CheckedLength(size_t n) {
  if (n > size_t(std::numeric_limits<int32_t>::max()) - sizeof(CStringData) - 1) ThrowMemoryException();
  return int(n);
}

// On the original platform long is 32 bits, so "%ld" and friends take 32-bit
// arguments; drop the single 'l' of integer conversions so that vsnprintf
// reads an int. "%ll", "%ls" and "%lc" are left as they stand.
std::string NarrowLongConversions(const char *fmt) {
  // "%-8ld" becomes "%-8d": the flags and width are copied, the 'l' is skipped, the 'd' is kept.
  // For "%%" the second sign is consumed as the conversion, so it does not start another one.
  std::string out;
  out.reserve(std::strlen(fmt));
  for (const char *p = fmt; *p; ++p) {
    out += *p;
    if (*p != '%') continue;
    ++p;
    while (*p && std::strchr("-+ #0123456789.*", *p)) out += *p++;
    // A format that ends inside a conversion stops here; the loop's own increment would otherwise
    // step past the terminator.
    if (!*p) break;
    // The test of p[1] is needed because strchr also finds the terminating zero of its list.
    if (p[0] == 'l' && p[1] && std::strchr("diouxXn", p[1])) ++p;
    out += *p;
  }
  return out;
}

}  // namespace

int SafeStrlen(const char *psz) { return psz ? CheckedLength(std::strlen(psz)) : 0; }

// ---- construction and release ----------------------------------------------

void CString::Init() { m_pchData = g_emptyText; }

bool CString::IsSharedEmpty() const { return m_pchData == g_emptyText; }

// Overwrites m_pchData without releasing it, so the caller must have let go of the old block. The
// length is set to nLen at once although the text is not yet filled: callers copy that many
// characters in or correct the length.
void CString::AllocBuffer(int nLen) {
  if (nLen <= 0) {
    Init();
    return;
  }
  auto *data = static_cast<CStringData *>(CheckedMalloc(sizeof(CStringData) + size_t(nLen) + 1));
  data->nRefs = 1;
  data->nDataLength = nLen;
  data->nAllocLength = nLen;
  data->data()[nLen] = '\0';
  m_pchData = data->data();
}

// Leaves the string on the shared empty block, so a second call does nothing.
void CString::Release() {
  if (IsSharedEmpty()) return;
  CStringData *data = GetData();
  if (--data->nRefs <= 0) std::free(data);
  Init();
}

CString::CString() { Init(); }

CString::CString(const CString &src) {
  if (src.IsSharedEmpty()) {
    Init();
    return;
  }
  m_pchData = src.m_pchData;
  ++GetData()->nRefs;
}

CString::CString(const char *psz) : CString(psz, SafeStrlen(psz)) {}

CString::CString(const unsigned char *psz) : CString(reinterpret_cast<const char *>(psz)) {}

// Copies exactly nLength characters without looking for a terminator, so zero bytes inside are
// kept.
CString::CString(const char *pch, int nLength) {
  Init();
  if (nLength <= 0 || !pch) return;
  AllocBuffer(nLength);
  std::memcpy(m_pchData, pch, size_t(nLength));
}

CString::CString(char ch, int nRepeat) {
  Init();
  if (nRepeat <= 0) return;
  AllocBuffer(nRepeat);
  std::memset(m_pchData, ch, size_t(nRepeat));
}

CString::~CString() { Release(); }

// Gives the block back, whereas assigning an empty string keeps a solely owned buffer for reuse.
void CString::Empty() {
  if (GetLength() == 0) return;
  Release();
}

BOOL CString::LoadString(UINT nID) {
  *this = ResolveMessage(nID);
  return 1;
}

// ---- assignment and concatenation --------------------------------------------

void CString::CopyBeforeWrite() {
  CStringData *data = GetData();
  // Below 2 means a sole owner or the shared empty block.
  if (data->nRefs < 2) return;
  // Another holder remains after this decrement, so the old block can still be read for the copy.
  // The copy's capacity is just the text length; spare room is not carried over.
  --data->nRefs;
  AllocBuffer(data->nDataLength);
  std::memcpy(m_pchData, data->data(), size_t(data->nDataLength) + 1);
}

void CString::AssignCopy(int nLen, const char *pch) {
  CStringData *data = GetData();
  if (data->nRefs <= 1 && data->nAllocLength >= nLen) {
    if (IsSharedEmpty()) return;  // nLen is 0: already empty
    // The source may lie inside this block; a null text has nothing to copy.
    if (nLen) std::memmove(m_pchData, pch, size_t(nLen));
  } else {
    // pch may point into the old block even here: a source inside a solely owned block fits its
    // capacity and takes the branch above, and a shared block survives through its other holders.
    Release();
    AllocBuffer(nLen);
    if (nLen == 0) return;
    std::memcpy(m_pchData, pch, size_t(nLen));
  }
  GetData()->nDataLength = nLen;
  m_pchData[nLen] = '\0';
}

void CString::ConcatInPlace(int nLen, const char *pch) {
  if (nLen == 0) return;
  CStringData *data = GetData();
  // Added as size_t, because the sum of two int lengths could overflow before it is checked.
  int total = CheckedLength(size_t(data->nDataLength) + size_t(nLen));
  if (data->nRefs <= 1 && data->nAllocLength >= total) {
    std::memmove(m_pchData + data->nDataLength, pch, size_t(nLen));
    data->nDataLength = total;
    m_pchData[total] = '\0';
    return;
  }
  // Build the new block before releasing the old one: pch may point into it.
  CString joined = Concat(data->nDataLength, m_pchData, nLen, pch);
  *this = joined;
}

CString CString::Concat(int nLen1, const char *pch1, int nLen2, const char *pch2) {
  CString result;
  int total = CheckedLength(size_t(nLen1) + size_t(nLen2));
  if (total == 0) return result;
  result.AllocBuffer(total);
  // The length tests keep null pointers, which come with length 0, away from memcpy.
  if (nLen1) std::memcpy(result.m_pchData, pch1, size_t(nLen1));
  if (nLen2) std::memcpy(result.m_pchData + nLen1, pch2, size_t(nLen2));
  return result;
}

CString &CString::operator=(const CString &src) {
  if (m_pchData == src.m_pchData) return *this;
  if (src.IsSharedEmpty()) {
    // Only the length drops to 0 when this string owns its block alone; a shared block is
    // released.
    AssignCopy(0, src.m_pchData);
    return *this;
  }
  Release();
  m_pchData = src.m_pchData;
  ++GetData()->nRefs;
  return *this;
}

CString &CString::operator=(const char *psz) {
  AssignCopy(SafeStrlen(psz), psz);
  return *this;
}

CString &CString::operator=(const unsigned char *psz) { return *this = reinterpret_cast<const char *>(psz); }

CString &CString::operator=(char ch) {
  AssignCopy(1, &ch);
  return *this;
}

CString &CString::operator+=(const CString &src) {
  ConcatInPlace(src.GetLength(), src.m_pchData);
  return *this;
}

CString &CString::operator+=(const char *psz) {
  ConcatInPlace(SafeStrlen(psz), psz);
  return *this;
}

CString &CString::operator+=(char ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

CString operator+(const CString &a, const CString &b) {
  return CString::Concat(a.GetLength(), a.m_pchData, b.GetLength(), b.m_pchData);
}
CString operator+(const CString &a, const char *b) {
  return CString::Concat(a.GetLength(), a.m_pchData, SafeStrlen(b), b);
}
CString operator+(const char *a, const CString &b) {
  return CString::Concat(SafeStrlen(a), a, b.GetLength(), b.m_pchData);
}
CString operator+(const CString &a, char b) { return CString::Concat(a.GetLength(), a.m_pchData, 1, &b); }
CString operator+(char a, const CString &b) { return CString::Concat(1, &a, b.GetLength(), b.m_pchData); }

// ---- buffer access -------------------------------------------------------------

char *CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength < 0) nMinBufLength = 0;
  CStringData *data = GetData();
  // With length 5 and capacity 5, GetBuffer(20) allocates 20, copies 6 bytes including the
  // terminator and puts the length back to 5, since AllocBuffer had set it to 20.
  if (data->nRefs > 1 || data->nAllocLength < nMinBufLength) {
    int oldLength = data->nDataLength;
    int capacity = nMinBufLength > oldLength ? nMinBufLength : oldLength;
    CString fresh;
    fresh.AllocBuffer(capacity);
    std::memcpy(fresh.m_pchData, m_pchData, size_t(oldLength) + 1);
    fresh.GetData()->nDataLength = oldLength;
    Release();
    // The block changes hands with its count still 1; resetting fresh keeps its destructor from
    // freeing it.
    m_pchData = fresh.m_pchData;
    fresh.Init();
  }
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  CopyBeforeWrite();
  if (IsSharedEmpty()) return;  // nothing can have been written there
  CStringData *data = GetData();
  // -1 means the length is measured, at most up to the capacity in case the writer left no
  // terminator.
  if (nNewLength == -1) nNewLength = int(strnlen(m_pchData, size_t(data->nAllocLength)));
  // A length beyond the buffer would put the terminator outside it.
  if (nNewLength < 0) nNewLength = 0;
  if (nNewLength > data->nAllocLength) nNewLength = data->nAllocLength;
  data->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
}

char *CString::GetBufferSetLength(int nNewLength) {
  GetBuffer(nNewLength);
  // After GetBuffer the shared block can remain only for a request of 0 or less, and then there is
  // no length to set.
  if (!IsSharedEmpty()) {
    GetData()->nDataLength = nNewLength < 0 ? 0 : nNewLength;
    m_pchData[GetData()->nDataLength] = '\0';
  }
  return m_pchData;
}

void CString::SetAt(int nIndex, char ch) {
  CopyBeforeWrite();
  m_pchData[nIndex] = ch;
}

// ---- reading and searching -----------------------------------------------------

int CString::Find(char ch) const {
  // Searches by length, so it looks past embedded zeros and does not report the terminator.
  const char *p = static_cast<const char *>(std::memchr(m_pchData, ch, size_t(GetLength())));
  return p ? int(p - m_pchData) : -1;
}

// An empty or null pattern is found at 0.
int CString::Find(const char *pszSub) const {
  const char *p = std::strstr(m_pchData, pszSub ? pszSub : "");
  return p ? int(p - m_pchData) : -1;
}

// strrchr counts the terminator as part of the text, so searching for 0 gives the index of the
// first zero byte, not -1.
int CString::ReverseFind(char ch) const {
  const char *p = std::strrchr(m_pchData, ch);
  return p ? int(p - m_pchData) : -1;
}

int CString::FindOneOf(const char *pszCharSet) const {
  const char *p = std::strpbrk(m_pchData, pszCharSet ? pszCharSet : "");
  return p ? int(p - m_pchData) : -1;
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - (nFirst < 0 ? 0 : nFirst)); }

CString CString::Mid(int nFirst, int nCount) const {
  int length = GetLength();
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  if (nFirst >= length) return CString();
  // The sum is taken in 64 bits because a huge nCount would overflow int. For "ABCDE", Mid(3, 10)
  // gives 13 > 5, so the count becomes 2 and the result "DE".
  if (int64_t(nFirst) + nCount > length) nCount = length - nFirst;
  return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const {
  int length = GetLength();
  if (nCount < 0) nCount = 0;
  if (nCount > length) nCount = length;
  return CString(m_pchData, nCount);
}

CString CString::Right(int nCount) const {
  int length = GetLength();
  if (nCount < 0) nCount = 0;
  if (nCount > length) nCount = length;
  return CString(m_pchData + length - nCount, nCount);
}

int CString::Compare(const char *psz) const { return Sign(std::strcmp(m_pchData, psz ? psz : "")); }

// Returns the difference of the first unequal bytes, not just -1, 0 or 1 as Compare does. Only
// ASCII letters are folded; bytes from 0x80 up compare as unsigned and sort after ASCII.
int CString::CompareNoCase(const char *psz) const {
  const unsigned char *a = reinterpret_cast<const unsigned char *>(m_pchData);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(psz ? psz : "");
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(AsciiLower(char(*a)));
    int cb = static_cast<unsigned char>(AsciiLower(char(*b)));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Equality goes through strcmp, so text behind an embedded zero does not count.
bool operator==(const CString &a, const CString &b) { return a.Compare(b) == 0; }
bool operator==(const CString &a, const char *b) { return a.Compare(b) == 0; }
bool operator==(const char *a, const CString &b) { return b.Compare(a) == 0; }
bool operator!=(const CString &a, const CString &b) { return !(a == b); }
bool operator!=(const CString &a, const char *b) { return !(a == b); }
bool operator!=(const char *a, const CString &b) { return !(a == b); }

// ---- changing in place -------------------------------------------------------------

void CString::MakeUpper() {
  CopyBeforeWrite();
  // Stops at the first zero byte, so nothing is written to the shared empty block.
  for (char *p = m_pchData; *p; ++p) *p = AsciiUpper(*p);
}

void CString::MakeLower() {
  CopyBeforeWrite();
  for (char *p = m_pchData; *p; ++p) *p = AsciiLower(*p);
}

void CString::MakeReverse() {
  CopyBeforeWrite();
  int n = GetLength();
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    char t = m_pchData[i];
    m_pchData[i] = m_pchData[j];
    m_pchData[j] = t;
  }
}

void CString::TrimLeft() {
  CopyBeforeWrite();
  if (IsSharedEmpty()) return;
  int n = GetLength();
  int skip = 0;
  while (skip < n && IsBlank(static_cast<unsigned char>(m_pchData[skip]))) ++skip;
  if (skip == 0) return;
  // The extra byte moves the terminator too: for "  ab", skip is 2, three bytes move and the
  // length becomes 2.
  std::memmove(m_pchData, m_pchData + skip, size_t(n - skip) + 1);
  GetData()->nDataLength = n - skip;
}

void CString::TrimRight() {
  CopyBeforeWrite();
  if (IsSharedEmpty()) return;
  int n = GetLength();
  while (n > 0 && IsBlank(static_cast<unsigned char>(m_pchData[n - 1]))) --n;
  GetData()->nDataLength = n;
  m_pchData[n] = '\0';
}

// ---- formatting -----------------------------------------------------------------

void CString::Format(const char *pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CString::FormatV(const char *pszFormat, va_list args) {
  std::string fmt = NarrowLongConversions(pszFormat ? pszFormat : "");
  // Measuring uses up an argument list, so it works on a copy and leaves args for the real write.
  va_list measure;
  va_copy(measure, args);
  int needed = std::vsnprintf(nullptr, 0, fmt.c_str(), measure);
  va_end(measure);
  // Written into a block of its own: the arguments may point into this string.
  CString out;
  // A failed conversion (negative) is treated like empty output: the string ends up empty.
  if (needed > 0) {
    // GetBuffer's capacity excludes the terminator, so needed + 1 bytes are there: for "42",
    // needed is 2 and the size passed is 3.
    std::vsnprintf(out.GetBuffer(CheckedLength(size_t(needed))), size_t(needed) + 1, fmt.c_str(), args);
    out.ReleaseBuffer(-1);
  }
  *this = out;
}
