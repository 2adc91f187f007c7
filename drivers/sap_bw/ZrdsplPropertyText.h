// Member-property texts: the reference-counted object each hierarchy of a
// cube model holds, and the definitions shared by every connection of the
// process. The base object makes no texts; provider dialects derive from it.
#pragma once

#include <string>
#include <utility>

#include "oledb.h"
#include "wintypes.h"

class CZRDSPLDriver;
class CZRDSPLDimension;
class CZRDSPLHierarchy;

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

  // Binds the object to a hierarchy of a connection's cube; 0 or 3. The
  // base makes no texts and binds to nothing.
  virtual WORD m_Initialize(const char *server, const CZRDSPLDimension &dimension,
                            const CZRDSPLHierarchy &hierarchy, CZRDSPLDriver *driver);
  // Forgets the shared definitions this dialect keeps.
  virtual void m_ClearShared();

  // The session the member-property queries are made on; one reference held.
  void m_SetCommandSource(vqole::IDBCreateCommand *source);
  vqole::IDBCreateCommand *m_GetCommandSource() const { return m_pCommandSource.Get(); }

 private:
  LONG m_nRefs = 1;
  vqole::ComPtr<vqole::IDBCreateCommand> m_pCommandSource;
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

// The property-text object of a provider's dialect, or null when out of
// memory. Every provider gets the base object until the dialects exist.
CZRDSPLPropertyText *zrdsplNewPropertyText(const std::string &provider);

// Definitions read from the property definition file, shared by the process.
struct ZRDSPL_SHARED_PROPERTY_FORMATS {
  bool formatsRead = false;   // [Property Formats] was read
  std::string defaultFormat;  // the converted default description template
};
ZRDSPL_SHARED_PROPERTY_FORMATS &zrdsplSharedPropertyFormats();

// TerminateClient's helper: every dialect forgets its shared definitions.
void zrdsplClearPropertyTexts();
