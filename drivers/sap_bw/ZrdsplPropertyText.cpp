#include "ZrdsplPropertyText.h"

#include <new>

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

WORD CZRDSPLPropertyText::m_Initialize(const char *, const CZRDSPLDimension &, const CZRDSPLHierarchy &,
                                       CZRDSPLDriver *) {
  return 0;
}

void CZRDSPLPropertyText::m_SetCommandSource(vqole::IDBCreateCommand *source) {
  if (source) source->AddRef();
  m_pCommandSource = vqole::ComPtr<vqole::IDBCreateCommand>::Adopt(source);
}

CZRDSPLPropertyText *zrdsplNewPropertyText(const std::string &) { return new (std::nothrow) CZRDSPLPropertyText(); }
