// The converter's side of the data-server client: the client calls of
// zrds32 and the few wrappers that turn its buffers into the converter's
// strings and arrays.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "zrds32.h"

// Capacities of zrdsExplain texts used by the session.
constexpr WORD kExplainCapacity = 1023;
constexpr WORD kStatusExplainCapacity = 512;

// The text of that kind of an object (id 1: the cube). out is emptied first;
// returns the status of the failing call, or 0.
WORD ZrdsGetText(WORD cube, DWORD id, WORD kind, CString &out);

// The explanation of the cube's (or, without a cube, the client's) last
// error, at most capacity - 1 characters.
CString ZrdsExplainText(WORD cube, WORD capacity);

// An id list from one of the list calls: call(buffer, capacity, &count) is
// asked for the count first (null buffer, capacity 0), then for the ids.
// ids holds what the client wrote; returns the status of the failing call, or 0.
template <class ListCall>
WORD ZrdsFetchIds(ListCall call, CDWordArray &ids) {
  ids.RemoveAll();
  WORD count = 0;
  if (WORD rc = call(static_cast<DWORD *>(nullptr), WORD{0}, &count)) return rc;
  if (count == 0) return 0;
  ids.SetSize(count);
  WORD total = 0;
  if (WORD rc = call(ids.GetData(), count, &total)) {
    ids.RemoveAll();
    return rc;
  }
  // The answer may have shrunk between the calls; only written ids are kept.
  if (total < count) ids.SetSize(total);
  return 0;
}
