// Opens a cube by name on the search path, as the report session does.
#pragma once

#include "zrds32.h"

namespace zrdsbench {

inline WORD OpenByName(DWORD client, const char *name) {
  KSTSTREAM s = nullptr;
  kstCreateStream(&s, 7, 1);
  kstWriteMark(s, 10);
  kstWriteString(s, name);
  kstCloseStream(s);
  WORD cube = zrdsOpenEx2(client, s, nullptr);
  kstDestroyStream(s);
  return cube;
}

}  // namespace zrdsbench
