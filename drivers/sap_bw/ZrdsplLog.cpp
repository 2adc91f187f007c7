/*
 * Writes the driver's trace to one log file shared by the whole process, whose state is kept in
 * g_log. zrdsplOpenLogFile reads the settings and opens the file, and the last driver instance to
 * detach closes it. The line functions check that a file is open, and where a class is given that
 * it is wanted, then pass their text to WriteV, which removes secrets and flushes. Timing lines
 * measure from the last zrdsplStartClock. zrdsplLogHResult explains a failed call with its system
 * text and the error records of the thread.
 */
#include "ZrdsplLog.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "zrds/ZrdsLogFile.h"
#include "zrds/ZrdsSecrets.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"
#include "winpath.h"

using namespace vqole;

namespace {

// Process-wide and unlocked: the client calls a driver from one thread at a
// time.
struct LogState {
  // Null means that no log is open. Write, WriteV and WriteTabs use it unchecked, so the functions
  // that call them test it first.
  FILE *file = nullptr;
  std::string path;
  // A mask of log classes. It keeps its value when the file is closed, but has no effect without a
  // file.
  WORD level = 0;
  WORD timing = 0;
  // There is a single start time, so a second zrdsplStartClock before the timing line replaces the
  // first.
  int64_t startMs = 0;
  int instances = 0;
};
LogState g_log;

constexpr size_t kLogBuffer = 16384;
constexpr size_t kMaxPath = 1023;

// Every text bound for the log is formatted whole and stripped of secrets
// before it is written: open names, provider strings and commands go
// through here.
void WriteV(const char *format, va_list args) {
  // The first pass, which only measures, uses up its argument list, so it works on a copy and
  // leaves args for the real pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return;
  // The extra byte is for the terminating null that vsnprintf writes. A text of 5 characters gets
  // 6 bytes and is then cut back to 5.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  std::string clean = zrdsRedactSecrets(text);
  std::fwrite(clean.data(), 1, clean.size(), g_log.file);
  std::fflush(g_log.file);
}

void Write(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Write(const char *format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(format, args);
  va_end(args);
}

void WriteTabs(int depth) {
  for (int i = 0; i < depth; ++i) std::fputc('\t', g_log.file);
}

// Reads one setting of the log's section; false when the read failed.
bool ReadSetting(const char *name, UINT keyId, char *buffer, WORD size) {
  const char *key = zrdsplLoadString(keyId);
  return key && zrdsplGetIniValue(name, key, buffer, size) == 0;
}

// drive + folder + file name + suffix + extension; the extension starts at
// the last '.' of the file name.
std::string InsertSuffix(const std::string &path, const std::string &suffix) {
  // "logs/run.log" with "_093005" gives "logs/run_093005.log". In "logs.d/run" the dot lies before
  // the file name and does not count, so the suffix goes at the end. A result above 1023 bytes is
  // cut.
  size_t slash = path.find_last_of("/\\");
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) dot = path.size();
  std::string out = path.substr(0, dot) + suffix + path.substr(dot);
  return out.size() > kMaxPath ? out.substr(0, kMaxPath) : out;
}

void WriteHeader() {
  std::string rule(77, '-');
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  asctime_r(&local, stamp);
  Write("%s\n", rule.c_str());
  Write("%s driver for Vorquay version %d.%d.%d.%d\n", zrdsplLoadString(ZRDSPL_STR_DRIVER_TITLE), 27, 1,
        275, 16);
  // asctime_r ends its text with a newline, so none is added here.
  Write("Local time is %s", stamp);
  Write("%s\n\n", rule.c_str());
}

}  // namespace

void zrdsplOpenLogFile(const char *name) {
  if (g_log.file) return;
  // WriteHeader prints the title through %s, so a log is not started when that text cannot be
  // loaded.
  if (!zrdsplLoadString(ZRDSPL_STR_DRIVER_TITLE) || !zrdsplLoadString(ZRDSPL_STR_LOGFILE)) return;
  char value[16];
  if (ReadSetting(name, ZRDSPL_STR_LOGTIMING, value, sizeof value))
    g_log.timing = static_cast<WORD>(zrdsplIniNumber(value));
  // A setting that is read but empty selects the default level, while a failed read leaves the
  // level as it was. The default, 4079, is all twelve class bits, 4095, less 16 for the texts.
  if (ReadSetting(name, ZRDSPL_STR_LOGLEVEL, value, sizeof value))
    g_log.level = value[0] ? static_cast<WORD>(zrdsplIniNumber(value)) : ZRDSPL_DEFAULT_LOG_LEVEL;
  char logfile[1024];
  if (!ReadSetting(name, ZRDSPL_STR_LOGFILE, logfile, sizeof logfile) || !logfile[0]) return;

  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%.2d%.2d%.2d", local.tm_hour, local.tm_min, local.tm_sec);
  std::string path = vqwin::NormalizePath(InsertSuffix(logfile, suffix));
  FILE *f = zrdsOpenLogFile(path, ZrdsLogMode::Truncate);
  if (!f) return;
  // The buffer has to be set before anything is written to the stream. Tabs and newlines written
  // singly wait in it until WriteV flushes.
  std::setvbuf(f, nullptr, _IOFBF, kLogBuffer);
  // The file must be in g_log before WriteHeader runs, since Write sends its text there.
  g_log.file = f;
  g_log.path = path;
  WriteHeader();
}

bool zrdsplLogIsOpen() { return g_log.file != nullptr; }
WORD zrdsplLogLevel() { return g_log.level; }
bool zrdsplLogTimingOn() { return g_log.timing != 0; }
std::string zrdsplLogFilePath() { return g_log.file ? g_log.path : std::string(); }

void zrdsplLogAttachInstance() { ++g_log.instances; }

void zrdsplLogDetachInstance() {
  // The test keeps the count from going below 0 when there are more detaches than attaches.
  if (g_log.instances > 0) --g_log.instances;
  if (g_log.instances == 0 && g_log.file) {
    std::fclose(g_log.file);
    g_log.file = nullptr;
    g_log.path.clear();
  }
}

// ZRDSPL_LOG_ALWAYS is 0 and would fail any bit test, so it has its own condition. With a level of
// 0x80, schema lines are written and query lines are not.
bool zrdsplLogWants(WORD cls) { return g_log.file && (cls == ZRDSPL_LOG_ALWAYS || (g_log.level & cls)); }

void zrdsplLogLineV(int depth, WORD cls, const char *format, va_list args) {
  if (!zrdsplLogWants(cls)) return;
  // The newline comes before the text, which leaves the line open for zrdsplLogText to continue.
  std::fputc('\n', g_log.file);
  WriteTabs(depth);
  WriteV(format, args);
}

void zrdsplLogLine(int depth, WORD cls, const char *format, ...) {
  va_list args;
  va_start(args, format);
  zrdsplLogLineV(depth, cls, format, args);
  va_end(args);
}

void zrdsplLogTabs(int depth, WORD cls, const char *format, ...) {
  if (!zrdsplLogWants(cls)) return;
  WriteTabs(depth);
  va_list args;
  va_start(args, format);
  WriteV(format, args);
  va_end(args);
}

void zrdsplLogText(const char *format, ...) {
  if (!g_log.file) return;
  va_list args;
  va_start(args, format);
  WriteV(format, args);
  va_end(args);
}

void zrdsplLogFailedCall(const char *file, int line, const char *call) {
  if (g_log.file) Write("\n*E* in File: %s on line %d:\n\t\"%s\"\n", file, line, call);
}

int64_t zrdsplClockMs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed, so an elapsed time cannot come
  // out negative.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void zrdsplStartClock() { g_log.startMs = zrdsplClockMs(); }

// argumentCount only gives va_start a last named parameter; the format alone decides how many
// arguments are read. An elapsed 1250 ms is written as 1.250000 sec.
void zrdsplLogTiming(int depth, const char *format, int argumentCount, ...) {
  if (!g_log.file || !g_log.timing) return;
  double seconds = static_cast<double>(zrdsplClockMs() - g_log.startMs) * 0.001;
  std::fputc('\n', g_log.file);
  WriteTabs(depth);
  va_list args;
  va_start(args, argumentCount);
  WriteV(format, args);
  va_end(args);
  Write(" [%.6f sec]\n", seconds);
}

// The length comes from the BSTR itself, so the text may contain nulls. The conversion has to
// happen before the string is freed, and the limit applies to the converted bytes.
std::string zrdsplTakeBstr(BSTR text, size_t limit) {
  std::string s = WideToAnsi(text, SysStringLen(text));
  SysFreeString(text);
  return s.size() > limit ? s.substr(0, limit) : s;
}

namespace {

void LogErrorRecords() {
  ComPtr<IErrorInfo> info;
  HRESULT hr = GetErrorInfo(0, info.Put());
  if (FAILED(hr)) return zrdsplLogFailedCall("zrdsplg", 943, "GetErrorInfo(0, &pIErrorInfo)");
  // The call can succeed without an error object, and then there is nothing to list.
  if (!info) return;
  Write("%s\n", "\tError Info:\n");
  ComPtr<IErrorRecords> records;
  if (FAILED(info->QueryInterface(IID_IErrorRecords, records.PutVoid())))
    return zrdsplLogFailedCall("zrdsplg", 949, "pIErrorInfo->QueryInterface(IID_IErrorRecords, (void **) &pIErrorRecords)");
  ULONG count = 0;
  if (FAILED(records->GetRecordCount(&count)))
    return zrdsplLogFailedCall("zrdsplg", 950, "pIErrorRecords->GetRecordCount(&ulNumErrorRecs)");
  // The first record that cannot be read ends the listing, and those already written stay in the
  // log. Numbers in the log start at 1, with the source cut to 40 bytes and the description to
  // 255.
  for (ULONG i = 0; i < count; ++i) {
    ComPtr<IErrorInfo> rec;
    if (FAILED(records->GetErrorInfo(i, LOCALE_USER_DEFAULT, rec.Put())))
      return zrdsplLogFailedCall("zrdsplg", 958, "pIErrorRecords->GetErrorInfo(i, lcid, &pIErrorInfoRec)");
    BSTR source = nullptr;
    if (FAILED(rec->GetSource(&source)))
      return zrdsplLogFailedCall("zrdsplg", 960, "pIErrorInfoRec->GetSource(&bstrSource)");
    Write("\t[%2d] %.40s: ", static_cast<int>(i + 1), zrdsplTakeBstr(source, 40).c_str());
    BSTR description = nullptr;
    if (FAILED(rec->GetDescription(&description)))
      return zrdsplLogFailedCall("zrdsplg", 966, "pIErrorInfoRec->GetDescription(&bstrDescription)");
    Write("%.2000s\n", zrdsplTakeBstr(description, 255).c_str());
  }
}

}  // namespace

void zrdsplLogHResult(HRESULT hr, const char *message) {
  if (!g_log.file) return;
  // An exception while the explanation is put together must not escape, because callers log in the
  // middle of handling another failure.
  try {
    std::string system = HResultMessage(hr);
    // Without a system text the bare number is logged in decimal. A null message is written as
    // nothing in both forms.
    if (!system.empty()) Write("*E* %s%s\n", system.c_str(), message ? message : "");
    else Write("*E* %s HResult of %d returned", message ? message : "", static_cast<int>(hr));
    LogErrorRecords();
  } catch (...) {
    Write("%s\n", "*E* Unable to retrieve error message: internal failure.");
  }
}
