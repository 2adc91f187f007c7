/*
 * Runs text through the zrds redaction functions and hands back a malloc copy that C callers can
 * free. A null text counts as empty, and std::bad_alloc becomes a null result, just as a failed
 * malloc does.
 */
#include "drvhost_secrets.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "zrds/ZrdsSecrets.h"

namespace {

char *Copied(const std::string &text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

char *DrvhostMasked(const char *text) {
  try {
    return Copied(zrdsRedactSecrets(text ? text : ""));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

char *DrvhostMaskedMessage(const char *text) {
  try {
    return Copied(zrdsRedactSettings(text ? text : ""));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
