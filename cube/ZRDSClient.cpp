/*
 * Copies client texts into CString buffers, setting a terminator before and after each call so
 * that the text ends inside its buffer.
 */
#include "ZRDSClient.h"

WORD ZrdsGetText(WORD cube, DWORD id, WORD kind, CString &out) {
  out.Empty();
  WORD length = 0;
  if (WORD rc = zrdsGetTextLength(cube, id, kind, &length)) return rc;
  if (length == 0) return 0;
  char *buffer = out.GetBuffer(length + 1);
  buffer[0] = '\0';
  WORD rc = zrdsGetText(cube, id, kind, buffer, length);
  // The client writes at most length characters and a NUL.
  buffer[length] = '\0';
  out.ReleaseBuffer();
  // A failed call may leave partial text, so none of it reaches the caller.
  if (rc) out.Empty();
  return rc;
}

CString ZrdsExplainText(WORD cube, WORD capacity) {
  CString text;
  if (capacity == 0) return text;
  char *buffer = text.GetBuffer(capacity);
  buffer[0] = '\0';
  zrdsExplain(cube, buffer, capacity);
  buffer[capacity - 1] = '\0';
  text.ReleaseBuffer();
  return text;
}
