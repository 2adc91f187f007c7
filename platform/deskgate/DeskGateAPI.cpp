#include "DeskGateAPI.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void Wipe(std::string &s) {
  volatile char *p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

void CopyField(char *to, const std::string &from) {
  size_t n = std::min<size_t>(from.size(), TSA_FIELD_BYTES - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// The whole file into `text`, read with the descriptor alone: a stream
// would leave the answers, passwords among them, in buffers of its own that
// nobody wipes.
bool ReadWhole(const char *path, std::string &text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Room for the whole file at once, so that growing the text leaves no
  // copy behind in freed memory.
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size) + 1);
  char chunk[512];
  volatile char *wipe = chunk;
  bool ok = true;
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  for (size_t i = 0; i < sizeof chunk; ++i) wipe[i] = 0;
  close(fd);
  return ok;
}

void WriteWhole(const char *path, const std::string &text) {
  const int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  for (size_t done = 0; done < text.size();) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  close(fd);
}

// The first scripted answer, taken out of the file: false when there is none.
bool TakeAnswer(const char *path, std::string &line) {
  std::string text;
  if (!ReadWhole(path, text) || text.empty()) {
    Wipe(text);
    return false;
  }
  size_t end = text.find('\n');
  line.assign(text, 0, end == std::string::npos ? text.size() : end);
  std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
  WriteWhole(path, rest);
  Wipe(text);
  Wipe(rest);
  return true;
}

}  // namespace

extern "C" int32_t TSA_CommonLogonDatabase(uint32_t, const char *, const char *title, int32_t, char *user,
                                           char *password) {
  if (!user || !password) return TSA_CANCELLED;
  user[0] = password[0] = '\0';
  if (const char *titles = std::getenv("VQ_DESKGATE_TITLES"))
    std::ofstream(titles, std::ios::app) << (title ? title : "") << '\n';
  const char *answers = std::getenv("VQ_DESKGATE_ANSWERS");
  std::string line;
  if (!answers || !TakeAnswer(answers, line)) return TSA_CANCELLED;
  size_t t1 = line.find('\t');
  size_t t2 = t1 == std::string::npos ? std::string::npos : line.find('\t', t1 + 1);
  int32_t result = static_cast<int32_t>(std::strtol(line.c_str(), nullptr, 10));
  if (result == 0 && t2 != std::string::npos) {
    std::string name = line.substr(t1 + 1, t2 - t1 - 1), secret = line.substr(t2 + 1);
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    CopyField(user, name);
    CopyField(password, secret);
    Wipe(secret);
  } else if (result == 0) {
    result = TSA_CANCELLED;  // a malformed answer is no logon
  }
  Wipe(line);
  return result;
}
