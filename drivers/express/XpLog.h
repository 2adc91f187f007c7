// The driver's trace log: one file for the process, private to its owner,
// every line flushed as it is written, nothing written without a path.
// Secrets registered with XpLogAddSecret (passwords of open connections)
// never reach the file: every occurrence is written as "******"; what else
// looks like a secret (password keywords and clauses) is masked by
// zrdsRedactSecrets.
#pragma once

namespace xp {

// Opens the log for writing (truncating) and writes its opening lines.
void XpLogOpen(const char *path);
// Closes the file and opens it again for appending.
void XpLogReopen();
void XpLogClose();
bool XpLogIsOpen();

void XpLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes a fixed text as one line (a line break is added).
void XpLogLine(const char *text);

void XpLogAddSecret(const char *secret);
void XpLogRemoveSecret(const char *secret);

// The local time as ctime writes it, line break included.
const char *XpNow(char *buffer, int size);

}  // namespace xp
