// The process-wide text-measuring font object: it builds logical fonts,
// measures and truncates texts and finds where a text breaks into lines.
// The class library creates it on first use.
#pragma once

#include "CString.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "ObjectRoot.h"

class ZRFont : public CObject {
public:
  ZRFont() = default;

  // The process-wide default logical font: all fields 0, no face name.
  virtual void GetDefaultLogFont(LOGFONTA *pOut);
  virtual void SetPitchAndFamily(LOGFONTA *pLogFont, BYTE value);
  virtual void SetWeight(LOGFONTA *pLogFont, LONG value);
  // The default logical font with the face named by a message, the height
  // and the weight.
  virtual void MakeLogFont(LOGFONTA *pOut, UINT nFaceMessage, LONG nHeight, LONG nWeight);
  // The length of a text in bytes.
  virtual int GetLength(CString text);
  // Text conversions of multibyte mode: names and values stay as they are.
  virtual void ConvertIn(CString &) {}
  virtual void ConvertOut(CString &) {}
  // Cuts the text to its first n characters, a double-byte character
  // counting as one and never split.
  virtual void Truncate(CString &text, int n);
  // Where a line that starts at `start` (blanks there are skipped) ends in
  // `width`: a position in the text, after the last blank that follows a
  // word when the line must break. Measures on the device context.
  virtual int FitText(CDC *pDC, int width, const char *pszText, int start, UINT nFlags);
};
