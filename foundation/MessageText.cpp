#include "MessageText.h"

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
