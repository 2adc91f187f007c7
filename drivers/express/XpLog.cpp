/*
 * Formats trace lines, masks secrets in them and writes them to one log file. A line is formatted
 * in full first, then registered secrets are replaced, then zrdsRedactSecrets goes over it, and
 * the result is written and flushed; without an open file nothing happens. The file, its path and
 * the secrets live in one shared state object.
 */
#include "XpLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ctime>
#include <string>
#include <vector>

#include "XpStrings.h"
#include "zrds/ZrdsLogFile.h"
#include "zrds/ZrdsSecrets.h"

namespace xp {
namespace {

struct LogState {
  FILE *file = nullptr;
  std::string path;
  std::vector<std::string> secrets;
};

// Built on first use, so logging works however early it is called.
LogState &State() {
  static LogState state;
  return state;
}

constexpr char kMask[] = "******";

// Paths from settings files may use either separator.
std::string NativePath(const char *path) {
  std::string p(path);
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

void WriteRaw(const std::string &text) {
  LogState &s = State();
  if (s.file == nullptr) return;
  std::fputs(text.c_str(), s.file);
  std::fflush(s.file);
}

void Scrub(std::string &text) {
  for (const std::string &secret : State().secrets) {
    // The search goes on behind the six characters of the mask. Starting again at the mask would
    // loop forever for a secret such as "*".
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + sizeof kMask - 1))
      text.replace(at, secret.size(), kMask);
  }
}

std::string Format(const char *format, va_list args) {
  va_list copy;
  // The first vsnprintf, which just measures, uses up its argument list, so it gets a copy and the
  // second call the original.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

const char *XpNow(char *buffer, int size) {
  std::time_t now = std::time(nullptr);
  char text[64];
  if (ctime_r(&now, text) == nullptr) text[0] = '\0';
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
  return buffer;
}

void XpLogOpen(const char *path) {
  XpLogClose();
  LogState &s = State();
  if (path == nullptr || *path == '\0') return;
  s.path = NativePath(path);
  s.file = zrdsOpenLogFile(s.path, ZrdsLogMode::Truncate);
  if (s.file == nullptr) return;
  for (UINT id : {kStrProductName, kStrLegalCopyright})
    if (const char *text = XpStringText(id)) XpLog("%s\n", text);
  char now[64];
  XpLog("Start:  %s\n\n", XpNow(now, sizeof now));
  XpLog("Log file: %s\n\n", path);
}

// Acts on an open log only. If opening again fails, the file stays null and later lines are
// dropped.
void XpLogReopen() {
  LogState &s = State();
  if (s.file == nullptr) return;
  std::fclose(s.file);
  s.file = zrdsOpenLogFile(s.path, ZrdsLogMode::Append);
}

// The secrets stay registered, so they are still masked when a log is opened later.
void XpLogClose() {
  LogState &s = State();
  if (s.file != nullptr) std::fclose(s.file);
  s.file = nullptr;
  s.path.clear();
}

bool XpLogIsOpen() { return State().file != nullptr; }

void XpLog(const char *format, ...) {
  if (State().file == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  Scrub(text);
  WriteRaw(zrdsRedactSecrets(text));
}

void XpLogLine(const char *text) { XpLog("%s\n", text); }

void XpLogAddSecret(const char *secret) {
  // An empty secret would match at every position. The same secret may be entered twice;
  // XpLogRemoveSecret takes out one entry, so it stays masked for the other user.
  if (secret != nullptr && *secret != '\0') State().secrets.emplace_back(secret);
}

void XpLogRemoveSecret(const char *secret) {
  if (secret == nullptr) return;
  auto &v = State().secrets;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (*it == secret) {
      v.erase(it);
      return;
    }
  }
}

}  // namespace xp
