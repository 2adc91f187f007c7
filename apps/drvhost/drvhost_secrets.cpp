#include "drvhost_secrets.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "zrds/ZrdsSecrets.h"

char *DrvhostMasked(const char *text) {
  try {
    const std::string masked = zrdsRedactSecrets(text ? text : "");
    char *copy = static_cast<char *>(std::malloc(masked.size() + 1));
    if (copy) std::memcpy(copy, masked.c_str(), masked.size() + 1);
    return copy;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
