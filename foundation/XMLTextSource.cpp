// The parser's text source: the whole input in memory, read by offset with
// line and column tracking.
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "XMLDocument.h"

BOOL CXMLTextSource::SetText(const char *pszText) {
  m_text = pszText;
  // An offset recorded while reading the previous text means nothing in the new one, so the record
  // starts afresh.
  m_nControl = kNoControl;
  return TRUE;
}

// Past the end the result is 0, so callers can look ahead without a bounds check, but a zero byte
// inside the text gives the same answer.
char CXMLTextSource::GetChar(size_t offset) const {
  return offset < static_cast<size_t>(m_text.GetLength()) ? m_text.GetString()[offset] : 0;
}

namespace {

// The first byte below 0x20 in [p, end), or end: line feeds, and the control
// characters XML refuses, are found in the one scan. The text is readable up
// to limit, so a short run is read as one block whose bytes beyond end are
// masked off.
const char *FindControl(const char *p, const char *end, const char *limit) {
#ifdef __SSE2__
  const __m128i last = _mm_set1_epi8(0x1F);
  while (p < end && limit - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // The minimum with 0x1F equals the byte only when the byte is at most 0x1F. The comparison is
    // unsigned, so bytes from 0x80 up, as in UTF-8 sequences, are not taken for control
    // characters.
    unsigned below = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, last), v)));
    // With 5 bytes left the mask is 0x1F, which keeps the five lowest bits, one per byte still in
    // range.
    if (end - p < 16)
      below &= (1u << (end - p)) - 1;
    if (below)
      return p + __builtin_ctz(below);
    p += 16;
  }
#endif
  // Handles what the block loop leaves: fewer than 16 readable bytes before limit, or the whole
  // run without SSE2.
  while (p < end && static_cast<unsigned char>(*p) >= 0x20)
    ++p;
  // A masked short block moves p beyond end, so the result is clamped; Advance loops until it gets
  // exactly end.
  return p < end ? p : end;
}

} // namespace

// Returns the index of the first byte below 0x20 other than tab, line feed and carriage return, or
// the largest size_t if there is none. Unlike FindControl, it reads nothing beyond count, so the
// last bytes go through the plain loop.
size_t XMLFindControlCharacter(const char *pch, size_t count) {
  const char *p = pch;
  const char *const end = pch + count;
#ifdef __SSE2__
  const __m128i last = _mm_set1_epi8(0x1F), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(v, last), v);
    const __m128i kept = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(kept, below))))
      return static_cast<size_t>(p - pch) + static_cast<unsigned>(__builtin_ctz(mask));
  }
#endif
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      return static_cast<size_t>(p - pch);
  }
  return static_cast<size_t>(-1);
}

// Moves pos forward only: an offset at or before it changes nothing, and one past the text is
// clamped. Columns count bytes, and only a line feed starts a new line. Although const, it also
// records refused control characters in m_nControl.
void CXMLTextSource::Advance(CXMLPosition &pos, size_t offset) const {
  const char *text = m_text.GetString();
  size_t length = static_cast<size_t>(m_text.GetLength());
  if (offset > length)
    offset = length;
  if (offset <= pos.offset) {
    return;
  }
  const char *p = text + pos.offset;
  const char *end = text + offset;
  const char *lineStart = nullptr;
  while ((p = FindControl(p, end, text + length)) != end) {
    if (*p == '\n') {
      ++pos.line;
      lineStart = p + 1;
    } else if (*p != '\t' && *p != '\r' && static_cast<size_t>(p - text) < m_nControl) {
      // Keeps the lowest offset, since separate positions may pass over the text in any order.
      m_nControl = static_cast<size_t>(p - text);
    }
    ++p;
  }
  // Going from offset 0, column 1, to offset 5 in "ab\ncd", lineStart is at 3, so the column
  // becomes 5 - 3 + 1 = 3. Without a line feed the distance is simply added.
  if (lineStart)
    pos.column = static_cast<DWORD>(end - lineStart) + 1;
  else
    pos.column += static_cast<DWORD>(end - (text + pos.offset));
  pos.offset = offset;
}

// Tries each offset from start in turn. On success found is the start of the match with line and
// column worked out; on failure, or for a null or empty pattern, it is reset to a default
// position.
template <class Equal>
BOOL CXMLTextSource::Search(const CXMLPosition &start, const char *pszPattern,
                            CXMLPosition &found, Equal equal) const {
  size_t length = static_cast<size_t>(m_text.GetLength());
  size_t patternLength = pszPattern ? strlen(pszPattern) : 0;
  const char *text = m_text.GetString();
  // A match counts only when it ends before the last character.
  for (size_t p = start.offset; patternLength && p + patternLength < length; ++p) {
    size_t i = 0;
    while (i < patternLength && equal(text[p + i], pszPattern[i]))
      ++i;
    if (i == patternLength) {
      found = start;
      Advance(found, p);
      return TRUE;
    }
  }
  found = CXMLPosition{};
  return FALSE;
}

BOOL CXMLTextSource::FindString(const CXMLPosition &start, const char *pszPattern,
                                CXMLPosition &found) const {
  return Search(start, pszPattern, found, [](char a, char b) { return a == b; });
}

BOOL CXMLTextSource::FindStringNoCase(const CXMLPosition &start, const char *pszPattern,
                                      CXMLPosition &found) const {
  // Folds ASCII letters only, for example 'A' (65) to 'a' (97); other bytes must match exactly.
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return Search(start, pszPattern, found, [&](char a, char b) { return fold(a) == fold(b); });
}

BOOL CXMLTextSource::ReadCount(CXMLPosition &pos, int count, CXMLString &out) const {
  out.Empty();
  size_t length = static_cast<size_t>(GetLength());
  // The count must leave at least one character unread: with 4 remaining, 3 succeeds and 4 fails.
  // Failure leaves pos alone and out empty.
  if (count < 0 || pos.offset >= length || static_cast<size_t>(count) >= length - pos.offset)
    return FALSE;
  out.Append(m_text.GetString() + pos.offset, count);
  Advance(pos, pos.offset + static_cast<size_t>(count));
  return TRUE;
}

// Returns the offset just past the pattern and moves pos there, or returns 0 if it is not found.
// Zero is unambiguous because a match ends at offset 2 or later.
size_t CXMLTextSource::ReadUntilSpan(CXMLPosition &pos, const char *pszPattern,
                                     size_t patternLength) const {
  size_t length = static_cast<size_t>(GetLength());
  if (pos.offset >= length || patternLength == 0)
    return 0;
  const char *text = m_text.GetString();
  size_t from = pos.offset + 1; // the first character is always taken
  const void *hit = memmem(text + from, length - from, pszPattern, patternLength);
  if (!hit) {
    // Without a match, pos moves to the first offset where the pattern no longer fits: for length
    // 10 and a pattern of 3, that is 8. A pos already beyond it stays put.
    size_t stop = length + 1 > patternLength ? length + 1 - patternLength : 0;
    Advance(pos, stop > pos.offset ? stop : pos.offset);
    return 0;
  }
  size_t end = static_cast<size_t>(static_cast<const char *>(hit) - text) + patternLength;
  Advance(pos, end);
  return end;
}

// The text put in out includes the pattern itself. On failure out holds whatever ReadUntilSpan
// passed over, which is nothing for a null or empty pattern.
BOOL CXMLTextSource::ReadUntilString(CXMLPosition &pos, const char *pszPattern,
                                     CXMLString &out) const {
  out.Empty();
  size_t begin = pos.offset;
  size_t end = ReadUntilSpan(pos, pszPattern ? pszPattern : "", pszPattern ? strlen(pszPattern) : 0);
  if (end)
    out.Append(m_text.GetString() + begin, static_cast<int>(end - begin));
  else if (pos.offset > begin)
    out.Append(m_text.GetString() + begin, static_cast<int>(pos.offset - begin));
  return end ? TRUE : FALSE;
}

// Copies up to and including ch, which may be the very first character, unlike in ReadUntilString.
// If ch is absent, the rest of the text is consumed and copied, yet the result is FALSE.
BOOL CXMLTextSource::ReadUntilChar(CXMLPosition &pos, char ch, CXMLString &out) const {
  out.Empty();
  size_t length = static_cast<size_t>(GetLength());
  if (pos.offset >= length)
    return FALSE;
  const char *text = m_text.GetString();
  const void *hit = memchr(text + pos.offset, ch, length - pos.offset);
  size_t end = hit ? static_cast<size_t>(static_cast<const char *>(hit) - text) + 1 : length;
  // Must come before Advance, which overwrites the starting offset used here.
  out.Append(text + pos.offset, static_cast<int>(end - pos.offset));
  Advance(pos, end);
  return hit ? TRUE : FALSE;
}
