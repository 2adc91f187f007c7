// Member-property texts: the reference-counted object each hierarchy of a
// cube model holds, and the definitions shared by every connection of the
// process. The base object makes no texts; provider dialects derive from it.
#pragma once

#include <string>
#include <utility>

#include "wintypes.h"

class CZRDSPLPropertyText {
 public:
  CZRDSPLPropertyText() = default;
  virtual ~CZRDSPLPropertyText() = default;
  CZRDSPLPropertyText(const CZRDSPLPropertyText &) = delete;
  CZRDSPLPropertyText &operator=(const CZRDSPLPropertyText &) = delete;

  void AddRef() { ++m_nRefs; }
  void Release() {
    if (--m_nRefs == 0) delete this;
  }
  LONG RefCount() const { return m_nRefs; }

  // Forgets the shared definitions this dialect keeps.
  virtual void m_ClearShared();

 private:
  LONG m_nRefs = 1;
};

// Holds one reference: a copy adds one, destruction releases one.
class CZRDSPLPropertyTextRef {
 public:
  CZRDSPLPropertyTextRef() = default;
  // Takes over the reference the object was made with.
  explicit CZRDSPLPropertyTextRef(CZRDSPLPropertyText *adopted) : m_p(adopted) {}
  CZRDSPLPropertyTextRef(const CZRDSPLPropertyTextRef &o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  CZRDSPLPropertyTextRef &operator=(CZRDSPLPropertyTextRef o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }
  ~CZRDSPLPropertyTextRef() {
    if (m_p) m_p->Release();
  }
  CZRDSPLPropertyText *Get() const { return m_p; }

 private:
  CZRDSPLPropertyText *m_p = nullptr;
};

// Definitions read from the property definition file, shared by the process.
struct ZRDSPL_SHARED_PROPERTY_FORMATS {
  bool formatsRead = false;   // [Property Formats] was read
  std::string defaultFormat;  // the converted default description template
};
ZRDSPL_SHARED_PROPERTY_FORMATS &zrdsplSharedPropertyFormats();

// TerminateClient's helper: every dialect forgets its shared definitions.
void zrdsplClearPropertyTexts();
