#include "DeskGateAPI.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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

// The first scripted answer, taken out of the file: false when there is none.
bool TakeAnswer(const char *path, std::string &line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream all;
  all << in.rdbuf();
  in.close();
  std::string text = all.str();
  if (text.empty()) return false;
  size_t end = text.find('\n');
  line = text.substr(0, end);
  std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << rest;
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
