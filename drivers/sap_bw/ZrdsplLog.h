// The driver's trace log: one log for the process, shared by every driver
// instance, lines indented by the caller's call depth and flushed one by one;
// the timing lines around provider calls; HRESULT explanations. Every text
// written passes zrdsRedactSecrets, and the file is private to its owner.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "oledb.h"
#include "wintypes.h"

// Log classes (bits of LogLevel).
enum : WORD {
  ZRDSPL_LOG_ALWAYS = 0,  // error and failing-call lines: whatever LogLevel says
  ZRDSPL_LOG_STARTUP = 0x1,
  ZRDSPL_LOG_METADATA = 0x2,
  ZRDSPL_LOG_LEVELS = 0x4,
  ZRDSPL_LOG_CATEGORIES = 0x8,
  ZRDSPL_LOG_TEXTS = 0x10,
  ZRDSPL_LOG_QUERIES = 0x20,
  ZRDSPL_LOG_INFO = 0x40,
  ZRDSPL_LOG_SCHEMA = 0x80,
  ZRDSPL_LOG_ZEROCHECK = 0x100,
  ZRDSPL_LOG_LISTS = 0x200,
  ZRDSPL_LOG_DRILL = 0x400,
};
constexpr WORD ZRDSPL_DEFAULT_LOG_LEVEL = 4079;  // every class but texts

// Opens the process-wide log under the settings of section `name` when none
// is open: Logtiming and LogLevel are read, and the Logfile path gets the
// local time "_HHMMSS" before its extension. Without a Logfile value, or
// when the file cannot be made, no log is opened.
void zrdsplOpenLogFile(const char *name);
bool zrdsplLogIsOpen();
WORD zrdsplLogLevel();
bool zrdsplLogTimingOn();
// The path of the log file that is open (empty when none is).
std::string zrdsplLogFilePath();

// Driver instances keep the log open while any of them lives; the log is
// closed when the last one ends.
void zrdsplLogAttachInstance();
void zrdsplLogDetachInstance();

// True when a line of class `cls` is written now.
bool zrdsplLogWants(WORD cls);

// A trace line: a newline, `depth` tabs, then the text (class `cls`).
void zrdsplLogLine(int depth, WORD cls, const char *format, ...) __attribute__((format(printf, 3, 4)));
void zrdsplLogLineV(int depth, WORD cls, const char *format, va_list args) __attribute__((format(printf, 3, 0)));
// The same without the newline in front.
void zrdsplLogTabs(int depth, WORD cls, const char *format, ...) __attribute__((format(printf, 3, 4)));
// Text as it stands, whatever LogLevel says, while a log is open.
void zrdsplLogText(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A provider or system call that failed: source file, line and the call.
void zrdsplLogFailedCall(const char *file, int line, const char *call);

// Timing: the clock is stored just before a provider call; afterwards a
// line with the elapsed seconds follows, when a log is open and Logtiming on.
void zrdsplStartClock();
void zrdsplLogTiming(int depth, const char *format, int argumentCount, ...);
// Milliseconds of a monotonic wall clock.
int64_t zrdsplClockMs();

// Logs an HRESULT with its system text and the error records of the calling
// thread (nothing while no log is open).
void zrdsplLogHResult(HRESULT hr, const char *message);

// Text of a BSTR in code page 1252, cut to `limit` bytes; frees the BSTR.
std::string zrdsplTakeBstr(vqole::BSTR text, size_t limit);
