#include "MessageText.h"

#include <cstdio>

namespace {
MessageResolver g_resolver = nullptr;
}

void SetMessageResolver(MessageResolver resolver) { g_resolver = resolver; }

CString UnknownMessageText(UINT id) {
  CString text;
  text.Format("Unknown String ID = %d", int(id));
  return text;
}

CString ResolveMessage(UINT id) { return g_resolver ? g_resolver(id) : UnknownMessageText(id); }

CResourceString::CResourceString(int id) : CString(ResolveMessage(UINT(id))) {}

CResourceString::CResourceString(const CResourceString &other) : CString(static_cast<const char *>(other)) {}

void ThrowErrorText(const char *text) { throw CString(text); }

void ThrowResourceString(int id) { throw CResourceString(id); }

void ReportWarning(const char *text) { std::fprintf(stderr, "Warning: %s\n", text ? text : ""); }
