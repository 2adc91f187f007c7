#include "ZrdsplLog.h"

#include <chrono>
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"
#include "winpath.h"

using namespace vqole;

namespace {

// Process-wide and unlocked: the client calls a driver from one thread at a
// time.
struct LogState {
  FILE *file = nullptr;
  std::string path;
  WORD level = 0;
  WORD timing = 0;
  int64_t startMs = 0;
  int instances = 0;
};
LogState g_log;

constexpr size_t kLogBuffer = 16384;
constexpr size_t kMaxPath = 1023;

void WriteV(const char *format, va_list args) {
  std::vfprintf(g_log.file, format, args);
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
  Write("Local time is %s", stamp);
  Write("%s\n\n", rule.c_str());
}

}  // namespace

void zrdsplOpenLogFile(const char *name) {
  if (g_log.file) return;
  if (!zrdsplLoadString(ZRDSPL_STR_DRIVER_TITLE) || !zrdsplLoadString(ZRDSPL_STR_LOGFILE)) return;
  char value[16];
  if (ReadSetting(name, ZRDSPL_STR_LOGTIMING, value, sizeof value))
    g_log.timing = static_cast<WORD>(zrdsplIniNumber(value));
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
  FILE *f = std::fopen(path.c_str(), "w+");
  if (!f) return;
  std::setvbuf(f, nullptr, _IOFBF, kLogBuffer);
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
  if (g_log.instances > 0) --g_log.instances;
  if (g_log.instances == 0 && g_log.file) {
    std::fclose(g_log.file);
    g_log.file = nullptr;
    g_log.path.clear();
  }
}

bool zrdsplLogWants(WORD cls) { return g_log.file && (cls == ZRDSPL_LOG_ALWAYS || (g_log.level & cls)); }

void zrdsplLogLineV(int depth, WORD cls, const char *format, va_list args) {
  if (!zrdsplLogWants(cls)) return;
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
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void zrdsplStartClock() { g_log.startMs = zrdsplClockMs(); }

void zrdsplLogTiming(int depth, const char *format, int argumentCount, ...) {
  if (!g_log.file || !g_log.timing) return;
  double seconds = static_cast<double>(zrdsplClockMs() - g_log.startMs) * 0.001;
  std::fputc('\n', g_log.file);
  WriteTabs(depth);
  va_list args;
  va_start(args, argumentCount);
  std::vfprintf(g_log.file, format, args);
  va_end(args);
  Write(" [%.6f sec]\n", seconds);
}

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
  if (!info) return;
  Write("%s\n", "\tError Info:\n");
  ComPtr<IErrorRecords> records;
  if (FAILED(info->QueryInterface(IID_IErrorRecords, records.PutVoid())))
    return zrdsplLogFailedCall("zrdsplg", 949, "pIErrorInfo->QueryInterface(IID_IErrorRecords, (void **) &pIErrorRecords)");
  ULONG count = 0;
  if (FAILED(records->GetRecordCount(&count)))
    return zrdsplLogFailedCall("zrdsplg", 950, "pIErrorRecords->GetRecordCount(&ulNumErrorRecs)");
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
  try {
    std::string system = HResultMessage(hr);
    if (!system.empty()) Write("*E* %s%s\n", system.c_str(), message ? message : "");
    else Write("*E* %s HResult of %d returned", message ? message : "", static_cast<int>(hr));
    LogErrorRecords();
  } catch (...) {
    Write("%s\n", "*E* Unable to retrieve error message: internal failure.");
  }
}

namespace {

bool NamesASecret(std::string_view key) {
  std::string lower;
  for (char c : key) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower.find("pass") != std::string::npos || lower.find("pwd") != std::string::npos;
}

// The end of the field that starts at `start`: the next ';' outside quotes,
// so that a quoted value holding a ';' stays within its field.
size_t FieldEnd(std::string_view text, size_t start) {
  char quote = 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      return i;
    }
  }
  return text.size();
}

}  // namespace

std::string zrdsplRedactSecrets(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = FieldEnd(text, start);
    std::string_view field = text.substr(start, end - start);
    // A field may nest keywords ("PROVIDER_STRING=PWD=x"): the value after
    // the first key that names a secret is masked to the end of the field.
    size_t keyStart = 0;
    size_t eq = field.find('=');
    while (eq != std::string_view::npos && !NamesASecret(field.substr(keyStart, eq - keyStart))) {
      keyStart = eq + 1;
      eq = field.find('=', keyStart);
    }
    out += eq == std::string_view::npos ? std::string(field) : std::string(field.substr(0, eq + 1)) + "****";
    if (end < text.size()) out += ';';
    start = end + 1;
  }
  return out;
}
