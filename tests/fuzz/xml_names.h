// Whether a name read from fuzzed text is a plain XML name: the writer
// writes names as they are, so only plain ones are held to a round trip.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstring>

namespace fuzz {

inline bool PlainName(const char *name, size_t length) {
  if (length == 0) return false;
  for (size_t i = 0; i < length; ++i)
    if (name[i] == '\0' || (!std::isalnum(static_cast<unsigned char>(name[i])) && !std::strchr("_.:-", name[i])))
      return false;
  return true;
}

inline bool PlainName(const char *name) { return PlainName(name, std::strlen(name)); }

}  // namespace fuzz
