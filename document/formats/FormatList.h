// The report document's store of cell formats: every atom, format and
// palette, the default format everything unset falls back to, and the
// identifiers by which the rest of the converter names them. Lookups never
// fail: unknown identifiers fall back to the defaults.
//
// The list reaches the datagrid (its heap and factories, member formats,
// current measure, measure collection and formats, the name pool and the
// display-currency formatters) through CFormatListContext, which the report
// document fills. Exception-highlighting definitions join with their own
// class.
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

class CZRByteStream;
class CDGCache;
struct CZRValue;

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
  // Setting makes this the list being saved (GetSavingList); clearing
  // empties the use sets.
  void SetSaving(BOOL saving);
  BOOL IsSaving() const { return m_bSaving; }
  // The list whose save is in progress, or null: conversions never overlap.
  static CFormatList *GetSavingList();
  // A stored format enters the formats to save.
  void MarkFormatToSave(DWORD id);

  // ---- cell formats -------------------------------------------------------------------
  // The format of a cross-tab cell from its row and column members' formats,
  // exception styles and the data server's number format; null when row or
  // column is -1. Merged and styled formats stay valid until
  // ReleaseTemporaryFormats.
  CFormat *GetCellFormat(int row, int column, CZRValue *value, int list);
  CFormat *CombineFormats(DWORD rowId, DWORD columnId, CZRValue *value, int row, int column, int list);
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
  void ReleaseAtoms();
  // The format merged from a row and a column format, cached by the pair.
  CFormat *MergedFormat(DWORD rowId, DWORD columnId, DWORD measureId);
  // A temporary copy of the format with the palette's atoms and the
  // exception reference.
  CFormat *StyledFormat(CFormat *format, const CFormatAtomCollection *palette, const char *exceptionName,
                        DWORD measureId);

  CTypedPtrArray<CPtrArray, CFormatPalette *> m_palettes;
  CTypedPtrArray<CPtrArray, CFormat *> m_formats;
  CTypedPtrArray<CPtrArray, CFormat *> m_temporaryFormats;
  CUseSet m_formatsToSave{10};
  CUseSet m_exceptionsToSave{10};
  CUseSet m_palettesToSave{10};
  CAtomSlots<CPatternAtom> m_patternAtoms;
  CAtomSlots<CFontAtom> m_fontAtoms;
  CAtomSlots<CAlignAtom> m_alignAtoms;
  CAtomSlots<CNumFormatAtom> m_numberAtoms;
  CUseSet m_atomsToSave{10};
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
