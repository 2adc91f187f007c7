// Formats: tables of atom identifiers (fonts, patterns, alignment and one
// number format per measure) with presence flags, and the exception
// definitions a format uses per measure.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "ObjectRoot.h"
#include "PrivateHeap.h"
#include "XMLDocument.h"
#include "wintypes.h"

class CFormatListContext;

// Identifier kinds (top bits), and the two identifiers that name nothing.
constexpr DWORD kFormatIdBit = 0x80000000u;
constexpr DWORD kFontAtomBit = 0x40000000u;
constexpr DWORD kNumberAtomBit = 0x20000000u;
constexpr DWORD kAlignAtomBit = 0x10000000u;
constexpr DWORD kPatternAtomBit = 0x08000000u;
constexpr DWORD kIdKindMask = 0xF8000000u;
constexpr DWORD kNoAtom = 0xFFFFFFFEu;
constexpr DWORD kNoFormat = 0xFFFFFFFFu;

// One table entry: the atom identifier and its key (the second-slot marker
// of fonts and patterns, the measure of a number format).
struct Atom {
  DWORD id;
  DWORD key;
};
static_assert(sizeof(Atom) == 8);
using CAtomArray = CArray<Atom, Atom>;

// Table entries and their presence bits.
enum : int { ENTRY_FONT = 0, ENTRY_FONT2 = 1, ENTRY_PATTERN = 2, ENTRY_PATTERN2 = 3, ENTRY_ALIGN = 4,
             ENTRY_NUMBER = 5 };
enum : WORD {
  PRESENT_NUMBER = 0x01,
  PRESENT_FONT2 = 0x02,
  PRESENT_FONT = 0x04,
  PRESENT_PATTERN2 = 0x08,
  PRESENT_PATTERN = 0x10,
  PRESENT_ALIGN = 0x20
};

class CFormatAtomCollection : public Datagrid::CReferencedPrivateHeapMember {
public:
  explicit CFormatAtomCollection(CPrivateHeap *heap = nullptr);
  CFormatAtomCollection(const CFormatAtomCollection &) = delete;
  CFormatAtomCollection &operator=(const CFormatAtomCollection &) = delete;

  // Exactly six empty entries, no presence flags.
  void Reset();
  // 1 stored (or -2: nothing to store), 0 for an identifier without kind.
  BOOL SetAtom(DWORD id, DWORD key);
  void CopyAtoms(const CAtomArray &other);
  // Uses the other table (not copied, not freed with this one).
  void Adopt(CAtomArray &other, WORD presence);
  // Kind 0 pattern, 1 font, 2 number format, 3 alignment. Pattern, font
  // and alignment toggle their presence bit; number formats lose every
  // entry of the key. 0 for an unknown kind. Callers clear present slots.
  BOOL ClearAtom(int kind, DWORD key);
  DWORD GetNumberFormat(DWORD measureId) const;
  BOOL HasNumberFormatFor(DWORD measureId) const;
  // The merged table of a cross-tab cell: the later-made format wins.
  void Merge(const CAtomArray &row, DWORD rowFormatId, const CAtomArray &column, DWORD columnFormatId,
             DWORD measureId);

  CAtomArray &GetAtoms() { return *m_pAtoms; }
  const CAtomArray &GetAtoms() const { return *m_pAtoms; }
  WORD GetPresence() const { return m_wPresence; }
  void SetPresence(WORD presence) { m_wPresence = presence; }
  BOOL IsAdopted() const { return m_bAdopted; }
  // The identifier of a fixed entry (0..4).
  DWORD GetEntryId(int entry) const { return GetAtoms()[entry].id; }

  // One FontRef, PatternRef, AlignRef or NumFormatRef child per entry.
  virtual void WriteXml(CXMLElement *element, CFormatListContext *context);
  virtual BOOL ReadXml(CXMLElement *element, CFormatListContext *context);

protected:
  CAtomArray m_ownAtoms;
  CAtomArray *m_pAtoms;
  WORD m_wPresence = 0;
  BOOL m_bAdopted = 0;
};

// One use of an exception-highlighting definition by a format: its name and
// the measure it applies to.
class CZRExceptUsed : public CObject {
public:
  CZRExceptUsed() = default;
  CZRExceptUsed(const char *name, DWORD key) : m_strName(name), m_key(key) {}
  CString m_strName;
  DWORD m_key = kNoFormat;
};

class CFormat : public CFormatAtomCollection {
public:
  explicit CFormat(CPrivateHeap *heap = nullptr) : CFormatAtomCollection(heap) {}
  ~CFormat() override;

  // Presence, exception uses (as new objects) and the table, verbatim.
  void Assign(const CFormat &other);
  CZRExceptUsed *FindExceptUsed(DWORD key) const;
  BOOL HasExceptUsed(DWORD key) const { return FindExceptUsed(key) != nullptr; }
  void AddExceptUsed(const char *name, DWORD key);
  void SetExceptUsed(const char *name, DWORD key);
  const CTypedPtrList<CObList, CZRExceptUsed *> &GetExceptUsed() const { return m_exceptUsed; }

  void WriteXml(CXMLElement *element, CFormatListContext *context) override;
  BOOL ReadXml(CXMLElement *element, CFormatListContext *context) override;

private:
  void RemoveExceptUsed();
  CTypedPtrList<CObList, CZRExceptUsed *> m_exceptUsed;
};
