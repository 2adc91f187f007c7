#include "ZrdsplPropertyText.h"

ZRDSPL_SHARED_PROPERTY_FORMATS &zrdsplSharedPropertyFormats() {
  static ZRDSPL_SHARED_PROPERTY_FORMATS shared;
  return shared;
}

void CZRDSPLPropertyText::m_ClearShared() {
  ZRDSPL_SHARED_PROPERTY_FORMATS &shared = zrdsplSharedPropertyFormats();
  shared.formatsRead = false;
  shared.defaultFormat.clear();
}

void zrdsplClearPropertyTexts() {
  // Each dialect clears what it shares; the base clears the format settings.
  CZRDSPLPropertyTextRef base(new CZRDSPLPropertyText());
  base.Get()->m_ClearShared();
}
