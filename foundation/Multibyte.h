// Text measuring through the one process-wide text-measuring font object,
// which the first helper made creates and every later one shares.
#pragma once

#include "ZRFont.h"
#include "wintypes.h"

class CMultibyteSupport {
public:
  // Creates the shared font object when it does not exist yet; running out
  // of memory leaves it uncreated.
  CMultibyteSupport();
  // Leaves the shared object in place.
  virtual ~CMultibyteSupport() = default;

  // The length of a text as the shared font object measures it.
  int GetTextLength(const char *pszText) const;

  static BOOL IsCreated() { return s_bCreated; }
  static ZRFont *GetSharedFont() { return s_pFont; }

private:
  static ZRFont *s_pFont;
  static BOOL s_bCreated;
};
