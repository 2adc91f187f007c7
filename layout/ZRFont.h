// The process-wide text-measuring font object. The layout subsystem gives
// it its logical-font and line-breaking operations; text length is what the
// class library measures with it.
#pragma once

#include "CString.h"
#include "ObjectRoot.h"

class ZRFont : public CObject {
public:
  ZRFont() = default;
  // The length of a text in characters (one byte each in code page 1252).
  virtual int GetLength(CString text);
};
