// Message texts by numeric id. The foundation library does not hold the
// message tables: the report-document layer installs the resolver that reads
// them. Until then every id gives "Unknown String ID = <id>".
#pragma once

#include "CString.h"

using MessageResolver = CString (*)(UINT id);

// Installs the resolver used by ResolveMessage; null restores the default.
void SetMessageResolver(MessageResolver resolver);

// The text of message id in the current language.
CString ResolveMessage(UINT id);

// The text for an id that no table holds: "Unknown String ID = <id>".
CString UnknownMessageText(UINT id);

// A CString holding the text of a message id in the current language.
class VQ_HOST_VISIBLE CResourceString : public CString {
public:
  explicit CResourceString(int id);
  CResourceString(const CResourceString &other);
  CResourceString &operator=(const CResourceString &) = default;
};

// Raise a user-visible failure towards the conversion boundary: the text as a
// CString, or the message of an id as a CResourceString.
[[noreturn]] void ThrowErrorText(const char *text);
[[noreturn]] void ThrowResourceString(int id);

// Something of a report that a conversion leaves out and goes on without:
// one line "Warning: <text>" on standard error, beside the line a failed
// conversion prints there, so that every host shows it. Within a warning
// scope only the first kWarningsShown are printed.
void ReportWarning(const char *text);

// The warnings of one piece of work (a load, a mode switch, a conversion):
// the first kWarningsShown are printed and the rest counted, and when the
// outermost scope ends one more warning line says how many were left out.
// A scope inside another (the load of a conversion) counts with it.
constexpr int kWarningsShown = 10;
extern const char kWarningsLeftOutText[];

class CWarningScope {
public:
  CWarningScope();
  ~CWarningScope();
  CWarningScope(const CWarningScope &) = delete;
  CWarningScope &operator=(const CWarningScope &) = delete;
};
