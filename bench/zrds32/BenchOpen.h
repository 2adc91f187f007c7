// Opens a cube by name on the search path, as the report session does.
#pragma once

#include "zrds32.h"

namespace zrdsbench {

// `open` is the call of the library the client handle is of.
inline WORD OpenByName(DWORD client, const char *name, decltype(&zrdsOpenEx2) open = zrdsOpenEx2) {
  KSTSTREAM s = nullptr;
  kstCreateStream(&s, 7, 1);
  kstWriteMark(s, 10);
  kstWriteString(s, name);
  kstCloseStream(s);
  WORD cube = open(client, s, nullptr);
  kstDestroyStream(s);
  return cube;
}

}  // namespace zrdsbench
