// Connection strings: a local cube path, or the remote form "ZRDSRemote;"
// followed by server, cube and time-out separated by ";".
#pragma once

#include "CString.h"
#include "Collections.h"
#include "wintypes.h"

// The message whose text is the remote prefix ("ZRDSRemote" in every
// language); the prefix is followed by ";".
constexpr UINT kRemoteMarkerMessage = 4535;

class CConnectionString {
public:
  explicit CConnectionString(const char *text);
  CConnectionString(const CConnectionString &) = delete;
  CConnectionString &operator=(const CConnectionString &) = delete;

  // The parts of a remote string; null when the string is local or the part
  // is missing.
  const char *GetServer() const { return GetRemoteToken(1); }
  const char *GetCube() const { return GetRemoteToken(2); }
  const char *GetTimeOut() const { return GetRemoteToken(3); }

  BOOL IsRemote() const { return m_bRemote; }
  // The text as given; a remote string has its back-slashes turned into
  // slashes.
  const CString &GetText() const { return m_strText; }
  const CStringArray &GetTokens() const { return m_tokens; }

private:
  void Parse();
  const char *GetRemoteToken(int index) const;

  CString m_strText;
  CStringArray m_tokens;  // 0: the prefix; remote strings: the parts behind it
  CString m_strCubeOverride;
  [[maybe_unused]] BOOL m_bUseOverride = 0;
  BOOL m_bRemote = 0;
};
