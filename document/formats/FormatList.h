// The report document's store of cell formats: every atom, format and
// palette, the default format everything unset falls back to, and the
// identifiers by which the rest of the converter names them. Lookups never
// fail: unknown identifiers fall back to the defaults.
//
// The list reaches the datagrid (its heap and factories, member formats,
// current measure, measure collection and formats, the name pool and the
// display-currency formatters) through CFormatListContext, which the report
// document fills.
//
// Saving writes only what the report uses. Before the FormatList element is
// written the use sets hold: every format id written in a Format attribute
// while saving (MarkFormatToSave), the formats of every axis member and
// blank row and of the custom suppression categories; each format in the
// set brings the exception definitions its references name, each
// definition the palettes its ranges name (never the default format), each
// written format and palette its atoms. Formats nothing uses are not
// written, and a reading list numbers what it reads afresh.
#pragma once

#include <memory>

#include "AtomCollection.h"
#include "FormatAtoms.h"
#include "FormatContext.h"
#include "FormatPalette.h"
#include "NumFormatAtom.h"

constexpr UINT kDefaultFormatNameMessage = 4527;
constexpr UINT kDefaultSampleMessage = 4124;
constexpr UINT kHighExceptionsMessage = 4072;
constexpr UINT kLowExceptionsMessage = 4073;

class CMainDoc;
class CReportAxes;
class CZRByteStream;
class CDGCache;
struct CZRValue;
class CZRException;
class CXMLElement;

class CFormatList : public CCmdTarget {
public:
  explicit CFormatList(CFormatListContext *context);
  ~CFormatList() override;
  CFormatList(const CFormatList &) = delete;
  CFormatList &operator=(const CFormatList &) = delete;

  void CreateDefaultFormat();
  BOOL HasDefaultFormat();

  // ---- lookups ----------------------------------------------------------------
  CFormat *GetFormat(DWORD id);
  CPatternAtom *GetPatternAtom(DWORD id);
  CFontAtom *GetFontAtom(DWORD id);
  CAlignAtom *GetAlignAtom(DWORD id);
  CNumFormatAtom *GetNumberAtom(DWORD id);
  // The default format's entry for the measure, else its generic one. When
  // the default format holds no usable entry, a fresh type-0 atom with 0
  // decimals (owned by the list) answers; null without a default format.
  CNumFormatAtom *GetMeasureNumberAtom(DWORD measureId);
  CFormatAtom *GetAtom(DWORD id);
  CFormatPalette *FindPalette(const char *name) const;
  LONG GetMeasureId();
  DWORD GetMemberFormatId(int axis, int member, int level, int list);
  // The cached cell formats of the innermost members of one axis (flag 0:
  // columns, else rows) whose exception definition is driven by the given
  // category line are forgotten.
  void InvalidateMemberFormats(const CZRByteStream *key, LONG flag);

  // ---- making atoms and formats ------------------------------------------------
  // The identifier of an equal plain atom already held (the new one is then
  // released), else of the atom stored now; -1 for null, 0 for an unknown
  // kind.
  DWORD RegisterAtom(CFormatAtom *atom);
  // -1 when the atom cannot be made; an owner index other than -1 marks it
  // owned.
  DWORD NewPatternAtom(int style, COLORREF foreground, COLORREF background, int ownerIndex);
  DWORD NewFontAtom(const LOGFONTA &font, COLORREF color, int lineOptions, int ownerIndex);
  DWORD NewAlignAtom(int row, int column, int value, int ownerIndex);
  DWORD NewNumberAtom(int type, DWORD measureId, int decimals, int ownerIndex, CLocaleFormatter *formatter);
  // Takes the format's reference; its identifier.
  DWORD AddFormat(CFormat *format);

  // ---- measures -----------------------------------------------------------------
  void InitMeasureNumberFormats();
  // 1 and the type and decimals of a measure's format text, 0 when its name
  // is no built-in format.
  BOOL ParseMeasureFormat(const char *text, int &type, int &decimals);
  void BindFormatter(CNumFormatAtom *atom);
  void RebindFormatters();

  // ---- drops and saving -------------------------------------------------------------
  void DropPatternAtom(DWORD id) { Drop(m_patternAtoms, kPatternAtomBit, id); }
  void DropFontAtom(DWORD id) { Drop(m_fontAtoms, kFontAtomBit, id); }
  void DropAlignAtom(DWORD id) { Drop(m_alignAtoms, kAlignAtomBit, id); }
  void DropNumberAtom(DWORD id) { Drop(m_numberAtoms, kNumberAtomBit, id); }
  void SetSaving(BOOL saving);
  BOOL IsSaving() const { return m_bSaving; }

  // ---- cell formats -------------------------------------------------------------------
  // The format of a cross-tab cell from its row and column members' formats,
  // exception styles and the data server's number format; null when row or
  // column is -1. Merged and styled formats stay valid until
  // ReleaseTemporaryFormats.
  CFormat *GetCellFormat(int row, int column, CZRValue *value, int list);
  CFormat *CombineFormats(DWORD rowId, DWORD columnId, CZRValue *value, int row, int column, int list);
  // The merged format, or a temporary copy with the style of the first
  // exception range the value falls into (the later made format's
  // definition first).
  CFormat *ApplyExceptionStyles(CZRValue *value, DWORD rowId, DWORD columnId, CFormat *merged, int row, int column,
                                int list);
  // Copies the atoms present in the source into the target (number format:
  // the source's generic one, for the current measure). Registering adds a
  // stored copy of the target and answers its identifier, else -2.
  DWORD MergeAtoms(CFormat *target, const CFormatAtomCollection *source, BOOL registerCopy);
  // A copy of the table plus every entry naming an atom, kept among the
  // temporary formats; null when it cannot be made.
  CFormat *MakeTemporaryFormat(const CAtomArray &table, const CAtomArray *entries);
  // Releases every temporary format and empties the merged-format cache.
  void ReleaseTemporaryFormats();
  int GetTemporaryFormatCount() const { return m_temporaryFormats.GetSize(); }

  // ---- the FormatList element ----------------------------------------------------
  // Appends FormatList to the parent (nothing when it ends up empty).
  void WriteXml(CXMLElement *parent);
  // Reads the parent's FormatList child, then installs the built-in
  // palettes. Raises "Out of Memory" when an object cannot be made.
  void ReadXml(CXMLElement *parent);
  // The same read split around a report's axes, which make formats of their
  // own while they are read. BeginRead reads the element; until EndRead the
  // Format attributes read (CFormatRef::ReadFormatAttribute) name the
  // formats it read, so no saved index lands on a format made meanwhile.
  void BeginRead(CXMLElement *parent);
  // Installs the built-in palettes after what the axes made, so that a
  // report saved and read again numbers its atoms alike; when a FormatList
  // was read, the definitions find their driving lines on the axes and
  // those in use are collected.
  void EndRead();
  // Stops the translation only, as when the axes' read failed.
  void CancelRead();
  // The list between a FormatList read and EndRead, null otherwise.
  static CFormatList *GetReadingList();
  // The format read under a saved index, -1 when the element held none.
  LONG TranslateSavedFormat(DWORD savedIndex) const;
  // The list SetSaving(1) made current, null outside a save.
  static CFormatList *GetSavingList();
  // Adds a format id written while saving to the formats to save.
  void MarkFormatToSave(DWORD id);
  // Fills the use sets from the formats marked and the axes (see above).
  void CollectSaveSets();

  // ---- exception definitions ----------------------------------------------------------
  // Exact (case-sensitive) name; null when none.
  CZRException *FindException(const char *name) const;
  int GetExceptionCount() const { return m_exceptions.GetSize(); }
  CZRException *GetException(int i) const { return m_exceptions[i]; }
  // Takes the definition.
  void AddException(CZRException *definition) { m_exceptions.Add(definition); }
  using CExceptionArray = CTypedPtrArray<CPtrArray, CZRException *>;
  // The definitions the formats of the axis members refer to, rebuilt.
  void CollectUsedExceptions();
  void AddUsedException(CZRException *definition);
  void ClearUsedExceptions() { m_usedExceptions.RemoveAll(); }
  // The list when it holds a definition, else null.
  CExceptionArray *GetExceptionList() { return m_usedExceptions.GetSize() ? &m_usedExceptions : nullptr; }

  // ---- palettes --------------------------------------------------------------------
  // Updates palette 1.. of that exact name, else adds one.
  void SetPalette(const char *name, FormatSpec &spec);
  // 0 done, 2 for an empty name or a palette that cannot be made.
  int AddPalette(const char *name, FormatSpec &spec);
  void UpdatePalette(const char *name, FormatSpec &spec, int index);
  void InstallBuiltInPalettes();

  // ---- direct reads ------------------------------------------------------------------
  int GetPaletteCount() const { return m_palettes.GetSize(); }
  CFormatPalette *GetPalette(int index) const { return m_palettes[index]; }
  int GetFormatCount() const { return m_formats.GetSize(); }
  int GetAtomCount(int kind) const;
  CFormatPalette *GetDefaultFormat() const { return m_pDefaultFormat; }
  CFormat *GetBaseFormat() const { return m_pBaseFormat; }
  DWORD GetAlternateFontId() const { return m_dwAlternateFontId; }
  CFormatListContext *GetContext() const { return m_pContext; }

  // The use sets the writer reads; emptied when saving ends.
  using CUseSet = CMap<DWORD, DWORD, void *, void *>;
  CUseSet &GetFormatsToSave() { return m_formatsToSave; }
  CUseSet &GetExceptionsToSave() { return m_exceptionsToSave; }
  CUseSet &GetPalettesToSave() { return m_palettesToSave; }
  CUseSet &GetAtomsToSave() { return m_atomsToSave; }

private:
  template <class T> using CAtomSlots = CTypedPtrArray<CPtrArray, T *>;
  template <class T> T *Lookup(const CAtomSlots<T> &slots, DWORD bit, DWORD id) const;
  template <class T> void Drop(CAtomSlots<T> &slots, DWORD bit, DWORD id);
  template <class T> DWORD Register(CAtomSlots<T> &slots, DWORD bit, T *atom);
  DWORD FinishNewAtom(CFormatAtom *atom, int ownerIndex);
  BOOL EnsureDefaultFormat();
  // Reading: one element kind at a time, saved ids to the new ones.
  using CIdMap = CMap<DWORD, DWORD, DWORD, DWORD>;
  void ReadDefaultFormat(CXMLElement *element);
  void ReadAtoms(CXMLElement *list, CIdMap &atomMap);
  // Whether a read atom holds the alternate font, upright or italic.
  bool IsAlternateFont(const CFormatAtom &atom) const;
  void ReadPalettes(CXMLElement *list, CIdMap &atomMap);
  void ReadExceptions(CXMLElement *list);
  void ReadFormats(CXMLElement *list, CIdMap &atomMap, CIdMap &formatMap);
  // Makes this the reading list, or (0) stops it translating.
  void SetReading(BOOL reading);
  void WriteDefaultFormat(CXMLElement *list);
  void MarkAtomsToSave(const CFormatAtomCollection &format);
  void ReleaseAtoms();
  // The format merged from a row and a column format, cached by the pair.
  CFormat *MergedFormat(DWORD rowId, DWORD columnId, DWORD measureId);
  // A temporary copy of the format with the palette's atoms and the
  // exception reference.
  CFormat *StyledFormat(CFormat *format, const CFormatAtomCollection *palette, const char *exceptionName,
                        DWORD measureId);
  // Whether the value falls into a range of the definition that styles
  // (not the hiding style), and that style's palette.
  enum { STYLE_NONE, STYLE_FOUND, STYLE_MISSING };
  int FindStyle(CZRException *definition, const CZRValue &value, int row, int column, int list,
                CFormatPalette *&palette);

  CTypedPtrArray<CPtrArray, CFormatPalette *> m_palettes;
  CTypedPtrArray<CPtrArray, CFormat *> m_formats;
  CTypedPtrArray<CPtrArray, CFormat *> m_temporaryFormats;
  CExceptionArray m_exceptions;
  CUseSet m_formatsToSave{10};
  CUseSet m_exceptionsToSave{10};
  CUseSet m_palettesToSave{10};
  CAtomSlots<CPatternAtom> m_patternAtoms;
  CAtomSlots<CFontAtom> m_fontAtoms;
  CAtomSlots<CAlignAtom> m_alignAtoms;
  CAtomSlots<CNumFormatAtom> m_numberAtoms;
  CUseSet m_atomsToSave{10};
  CExceptionArray m_usedExceptions;
  // Row and column format identifier to the index of the merged format
  // among the temporary formats.
  std::unique_ptr<CDGCache> m_pMergedCache;
  CFormatListContext *m_pContext;
  CPatternAtom *m_pDefaultPattern = nullptr;
  CFontAtom *m_pDefaultFont = nullptr;
  CAlignAtom *m_pDefaultAlign = nullptr;
  CFormatPalette *m_pDefaultFormat = nullptr;
  CFormat *m_pBaseFormat = nullptr;
  // Answered when the default format holds no usable number format.
  CNumFormatAtom m_fallbackNumberAtom;
  BYTE m_bSaving = 0;
  // Saved format id (kind bit set) to the id read, while reading.
  CIdMap m_savedFormats{10};
  enum { READ_NONE, READ_BEGUN, READ_ELEMENT };
  BYTE m_nRead = READ_NONE;
  DWORD m_dwAlternateFontId = kNoAtom;
};

// The index of an identifier of a kind; out of range when the bit is absent.
inline DWORD FormatIdIndex(DWORD id, DWORD bit) { return id ^ bit; }

template <class T> T *CFormatList::Lookup(const CAtomSlots<T> &slots, DWORD bit, DWORD id) const {
  DWORD index = FormatIdIndex(id, bit);
  return index < DWORD(slots.GetSize()) ? slots[int(index)] : nullptr;
}

// A palette's atom is given up; its slot empties when that was the last use.
template <class T> void CFormatList::Drop(CAtomSlots<T> &slots, DWORD bit, DWORD id) {
  if (id == kNoAtom) return;
  DWORD index = FormatIdIndex(id, bit);
  if (index >= DWORD(slots.GetSize())) return;
  T *atom = slots[int(index)];
  if (atom && atom->GetOwnerIndex() != 0 && atom->Release()) slots[int(index)] = nullptr;
}
