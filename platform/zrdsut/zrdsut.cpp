/*
 * Builds the paths of the program directory and its ini file, and serves the product's logon
 * messages from a small table. Both path calls rebuild their text on each call in a thread-local
 * string of their own, so threads never overwrite each other's.
 */
#include "zrdsut.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "progdir.h"

namespace {

constexpr char kIniFileName[] = "vorquay.ini";

// Messages the drivers take from the product catalogue.
struct Message {
  uint32_t number;
  const char *text;
};
constexpr Message kMessages[] = {
    {32, "%s - Data Source Logon"},
    {33, "%s - Data Source Logon Failed, Please Try Again"},
};

}  // namespace

extern "C" {

const char *zrdsGetIniFileName(void) {
  thread_local std::string path;
  path = vqwin::JoinPath(vqwin::ProgramDirectory(), kIniFileName);
  return path.c_str();
}

const char *zrdsGetAppBinDirectoryName(void) {
  thread_local std::string dir;
  dir = vqwin::ProgramDirectory();
  return dir.c_str();
}

void zrdsGetMessage(uint32_t number, char *buffer, uint32_t size) {
  if (!buffer || size == 0) return;
  const char *text = "";
  for (const Message &m : kMessages)
    if (m.number == number) text = m.text;
  // With size 1 only the NUL fits.
  size_t n = std::min<size_t>(std::strlen(text), size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}
}
