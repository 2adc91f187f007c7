/*
 * Reads a driver setting as text from the ini file and turns such text into a number, null or
 * nonnumeric text giving 0.
 */
#include "ZrdsplSettings.h"

#include <cstdlib>
#include <string>

#include "ZrdsplStrings.h"
#include "winprofile.h"
#include "zrdsut.h"

WORD zrdsplGetIniValue(const char *suffix, const char *key, char *buffer, WORD size) {
  // Emptied first, so a caller still finds a terminated string when 3 is returned.
  if (buffer && size) buffer[0] = '\0';
  const char *prefix = zrdsplLoadString(ZRDSPL_STR_SECTION_PREFIX);
  if (!prefix) return 3;
  if (!buffer || !size || !key) return 0;
  std::string section = std::string(prefix) + (suffix ? suffix : "");
  GetPrivateProfileStringA(section.c_str(), key, "", buffer, size, zrdsGetIniFileName());
  return 0;
}

LONG zrdsplIniNumber(const char *text) {
  if (!text) return 0;
  return static_cast<LONG>(std::strtol(text, nullptr, 10));
}
