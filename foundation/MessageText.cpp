/*
 * Looks up message texts through a replaceable resolver, throws them as errors and prints warnings
 * to standard error. The warning counters are shared by the whole process, and nested scopes only
 * raise a depth count.
 */
#include "MessageText.h"

#include <cstdio>

namespace {
MessageResolver g_resolver = nullptr;

// The open warning scopes, and the warnings of the outermost one.
int g_nWarningScopes = 0;
int g_nWarningsShown = 0;
long g_nWarningsLeftOut = 0;

void PrintWarning(const char *text) { std::fprintf(stderr, "Warning: %s\n", text ? text : ""); }
}  // namespace

const char kWarningsLeftOutText[] = "warnings not shown: %ld more.";

void SetMessageResolver(MessageResolver resolver) { g_resolver = resolver; }

CString UnknownMessageText(UINT id) {
  CString text;
  text.Format("Unknown String ID = %d", int(id));
  return text;
}

CString ResolveMessage(UINT id) { return g_resolver ? g_resolver(id) : UnknownMessageText(id); }

CResourceString::CResourceString(int id) : CString(ResolveMessage(UINT(id))) {}

// Copies the finished text, so the id is not looked up again.
CResourceString::CResourceString(const CResourceString &other) : CString(static_cast<const char *>(other)) {}

void ThrowErrorText(const char *text) { throw CString(text); }

void ThrowResourceString(int id) { throw CResourceString(id); }

void ReportWarning(const char *text) {
  // With a limit of 10, 13 warnings in a scope print 10 and count 3. Outside a scope nothing is
  // held back.
  if (g_nWarningScopes > 0 && g_nWarningsShown >= kWarningsShown) {
    ++g_nWarningsLeftOut;
    return;
  }
  if (g_nWarningScopes > 0) ++g_nWarningsShown;
  PrintWarning(text);
}

CWarningScope::CWarningScope() {
  // An inner scope must keep the outer one's counts.
  if (g_nWarningScopes++ > 0) return;
  g_nWarningsShown = 0;
  g_nWarningsLeftOut = 0;
}

CWarningScope::~CWarningScope() {
  if (--g_nWarningScopes > 0 || g_nWarningsLeftOut == 0) return;
  char text[64];
  std::snprintf(text, sizeof text, kWarningsLeftOutText, g_nWarningsLeftOut);
  PrintWarning(text);
  g_nWarningsLeftOut = 0;
}
