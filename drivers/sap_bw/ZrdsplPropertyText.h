// Member-property texts: the reference-counted object each hierarchy of a
// cube model holds, one dialect per provider family, and the definitions
// shared by every connection of the process. The base object makes no
// texts; CZRDSPLOlapServicesText (MSOLAP) and CZRDSPLSapBwText (MDRMSAP) make
// the short label, long label and description of members from the
// provider's member properties and the property definition file.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZrdsplPropertyDefs.h"
#include "oledb.h"
#include "wintypes.h"

class CZRDSPLDriver;
class CZRDSPLDimension;
class CZRDSPLHierarchy;
class CZRDSPLRestrictions;

using ZRDSPL_PROPERTY_CUBES = std::map<std::string, std::shared_ptr<CZRDSPLPropertyCube>>;

// The definitions shared by the process. A bound object holds its own
// reference to the cube entry it was bound to, so clearing them (Terminate
// Client) never pulls definitions from under a connection still open.
struct ZRDSPL_PROPERTY_SHARED {
  bool formatsRead = false;  // [Property Formats] was read
  BYTE enableDefault = 1;
  ZRDSPL_DEFAULT_FORMAT defaultFormat = zrdsplParseDefaultFormat(nullptr);
  std::vector<std::string> prefixes;  // SAP BW, best first
  std::shared_ptr<ZRDSPL_PROPERTY_CUBES> cubes;
};
ZRDSPL_PROPERTY_SHARED &zrdsplSharedProperties();

// The property definition file: PropertyFile of [Vorquay DataServer] in the
// product ini file, else "OLAP Properties.ini", searched in the program
// directory, the current directory and PATH; "" when none is found.
std::string zrdsplFindPropertyFile();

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

  // Binds the object to a hierarchy of a connection's cube: 0, or 83 when
  // memory ran out. The base binds to nothing.
  virtual WORD m_Initialize(const char *server, const CZRDSPLDimension &dimension,
                            const CZRDSPLHierarchy &hierarchy, CZRDSPLDriver *driver);
  // Forgets the shared definitions this dialect keeps.
  virtual void m_ClearShared();
  // Writes the statements of a level definition's slots.
  virtual void m_BuildCommands(CZRDSPLPropertyCube &cube, const std::string &dimension,
                               const std::string &hierarchy, const std::string &levelKey,
                               CZRDSPLPropertyLevel &level);
  // The key of a hierarchy entry.
  virtual std::string m_HierarchyKey(const std::string &dimension, const std::string &hierarchy) const;
  // Reads [Property Formats] (once per process) and the dialect's settings.
  virtual void m_ReadSettings(const std::string &path);
  // Builds the default description of a member's level; 0.
  virtual WORD m_BuildDefaultDescription(const std::string &memberUniqueName, LONG levelNumber);

  // The texts of a member: the out text receives a new text or stays empty.
  // Always 0.
  WORD m_GetShortText(LONG levelNumber, const std::string &member, const std::string &hierarchyName,
                      std::optional<std::string> *text, CZRDSPLDriver *driver);
  WORD m_GetLongText(LONG levelNumber, const std::string &member, const std::string &hierarchyName,
                     std::optional<std::string> *text, CZRDSPLDriver *driver);
  WORD m_GetDescText(LONG levelNumber, const std::string &member, const std::string &hierarchyName,
                     std::optional<std::string> *text, CZRDSPLDriver *driver);
  // Whether the level's definition has a SHORT (LONG) text.
  bool m_HasShortText(LONG levelNumber) const { return HasText(ZRDSPL_SLOT_SHORT, levelNumber); }
  bool m_HasLongText(LONG levelNumber) const { return HasText(ZRDSPL_SLOT_LONG, levelNumber); }

  // The session the member-property queries are made on; one reference held.
  void m_SetCommandSource(vqole::IDBCreateCommand *source);
  vqole::IDBCreateCommand *m_GetCommandSource() const { return m_pCommandSource.Get(); }

  // What the object is bound to (null before binding).
  CZRDSPLPropertyCube *BoundCube() const { return m_pCube.get(); }
  CZRDSPLPropertyHierarchy *BoundHierarchy() const { return m_pHierarchy.get(); }

 protected:
  // Binding shared by the dialects.
  WORD Bind(const ZRDSPL_DIALECT &dialect, const char *server, const CZRDSPLDimension &dimension,
            const CZRDSPLHierarchy &hierarchy, CZRDSPLDriver *driver);
  // CATALOG_NAME, CUBE_NAME and the bound dimension and hierarchy.
  void RestrictToHierarchy(CZRDSPLRestrictions &r) const;
  // The provider's levels of the bound hierarchy, in rowset order.
  std::vector<ZRDSPL_LEVEL_INFO> ReadLevels();
  // Matches the bound entry's definitions to the provider's levels, once.
  void MatchBoundLevels();
  WORD FetchText(int slot, LONG levelNumber, const std::string &member, const std::string &hierarchyName,
                 std::optional<std::string> *text, CZRDSPLDriver *driver);
  // Runs a property statement and reads its n values; false when no text
  // can be made of it.
  bool RunPropertyQuery(const std::string &statement, size_t count, SHORT captionPosition,
                        const std::string &member, std::vector<std::string> *values);
  bool HasText(int slot, LONG levelNumber) const;
  int Depth() const;
  WORD Connection() const;

  CZRDSPLDriver *m_pDriver = nullptr;
  std::shared_ptr<CZRDSPLPropertyCube> m_pCube;
  std::shared_ptr<CZRDSPLPropertyHierarchy> m_pHierarchy;
  std::string m_strCatalog, m_strDimensionUniqueName, m_strHierarchyUniqueName;

 private:
  LONG m_nRefs = 1;
  vqole::ComPtr<vqole::IDBCreateCommand> m_pCommandSource;
};

class CZRDSPLOlapServicesText : public CZRDSPLPropertyText {
 public:
  WORD m_Initialize(const char *server, const CZRDSPLDimension &dimension, const CZRDSPLHierarchy &hierarchy,
                    CZRDSPLDriver *driver) override;
  void m_ClearShared() override;
  void m_BuildCommands(CZRDSPLPropertyCube &cube, const std::string &dimension, const std::string &hierarchy,
                       const std::string &levelKey, CZRDSPLPropertyLevel &level) override;
  std::string m_HierarchyKey(const std::string &dimension, const std::string &hierarchy) const override;
  WORD m_BuildDefaultDescription(const std::string &memberUniqueName, LONG levelNumber) override;
};

class CZRDSPLSapBwText : public CZRDSPLPropertyText {
 public:
  WORD m_Initialize(const char *server, const CZRDSPLDimension &dimension, const CZRDSPLHierarchy &hierarchy,
                    CZRDSPLDriver *driver) override;
  void m_ClearShared() override;
  void m_BuildCommands(CZRDSPLPropertyCube &cube, const std::string &dimension, const std::string &hierarchy,
                       const std::string &levelKey, CZRDSPLPropertyLevel &level) override;
  std::string m_HierarchyKey(const std::string &dimension, const std::string &hierarchy) const override;
  void m_ReadSettings(const std::string &path) override;
  WORD m_BuildDefaultDescription(const std::string &memberUniqueName, LONG levelNumber) override;

  LONG m_bBracket = 1;  // property names from the file are put in brackets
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

// The property-text object of a provider's dialect ("MSOLAP", "MDRMSAP",
// else the base), or null when out of memory.
CZRDSPLPropertyText *zrdsplCreatePropertyText(const std::string &provider);

// TerminateClient's helper: every dialect forgets its shared definitions.
void zrdsplClearPropertyTexts();
