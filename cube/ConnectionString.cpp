/*
 * Splits a connection string into tokens when it is constructed. The prefix text is token 0; if
 * that text and ";" occur in the string, in upper or lower case, it is remote and the parts behind
 * them become tokens 1 and up.
 */
#include "ConnectionString.h"

#include "MessageText.h"

CConnectionString::CConnectionString(const char *text) : m_strText(text ? text : "") { Parse(); }

void CConnectionString::Parse() {
  m_tokens.RemoveAll();
  m_bRemote = 0;
  if (m_strText.IsEmpty()) return;
  CString prefix = ResolveMessage(kRemoteMarkerMessage);
  m_tokens.Add(prefix);

  CString upper = m_strText;
  upper.MakeUpper();
  CString marker = prefix + ";";
  marker.MakeUpper();
  // The position found in the upper-case copy is used on the original text, so the parts keep
  // their case.
  int at = upper.Find(marker);
  if (at < 0) return;

  m_bRemote = 1;
  for (int i = 0; i < m_strText.GetLength(); ++i)
    if (m_strText[i] == '\\') m_strText.SetAt(i, '/');
  CString rest = m_strText.Mid(at + marker.GetLength());
  // Runs of separators count as one; empty parts are skipped.
  int start = 0;
  // Runs one step past the end so that the last part is added without a closing ";".
  for (int i = 0; i <= rest.GetLength(); ++i) {
    if (i < rest.GetLength() && rest[i] != ';') continue;
    if (i > start) m_tokens.Add(rest.Mid(start, i - start));
    start = i + 1;
  }
}

const char *CConnectionString::GetRemoteToken(int index) const {
  if (!m_bRemote || index >= m_tokens.GetSize()) return nullptr;
  return m_tokens[index];
}
