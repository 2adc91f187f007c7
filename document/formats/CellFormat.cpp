// Cell-format resolution: a cross-tab cell's format is merged from its row
// and column members' formats, overlaid by the style of an exception range
// its value falls into and, for values the data server formats, by the
// server's number format. Merged and styled formats are temporary: the value
// cache releases them when it empties, since its values point at them.
#include <new>

#include "DGCache.h"
#include "FormatList.h"
#include "ZRValue.h"

namespace {

// Bit of a value's flags byte: the data server has a number format for the
// cell.
constexpr BYTE kServerFormatFlag = 0x04;

struct MergedKey {
  DWORD rowId;
  DWORD columnId;
};
static_assert(sizeof(MergedKey) == 8);

}  // namespace

CFormat *CFormatList::MakeTemporaryFormat(const CAtomArray &table, const CAtomArray *entries) {
  CAtomCollectionFactory *factory = m_pContext ? m_pContext->GetCollectionFactory() : nullptr;
  CFormat *format = factory ? factory->NewFormat() : nullptr;
  if (!format) return nullptr;
  try {
    m_temporaryFormats.Add(format);
  } catch (...) {
    format->Release();
    return nullptr;
  }
  format->CopyAtoms(table);
  for (int i = 0; entries && i < entries->GetSize(); ++i)
    if ((*entries)[i].id != kNoAtom) format->SetAtom((*entries)[i].id, (*entries)[i].key);
  return format;
}

void CFormatList::ReleaseTemporaryFormats() {
  for (int i = 0; i < m_temporaryFormats.GetSize(); ++i)
    if (m_temporaryFormats[i]) m_temporaryFormats[i]->Release();
  m_temporaryFormats.RemoveAll();
  if (m_pMergedCache) m_pMergedCache->RemoveAll();
}

DWORD CFormatList::MergeAtoms(CFormat *target, const CFormatAtomCollection *source, BOOL registerCopy) {
  if (!target || !source) return kNoAtom;
  const WORD presence = source->GetPresence();
  const struct {
    WORD bit;
    int entry;
    DWORD key;
  } slots[] = {{PRESENT_FONT, ENTRY_FONT, 0}, {PRESENT_FONT2, ENTRY_FONT2, 1}, {PRESENT_PATTERN, ENTRY_PATTERN, 0},
               {PRESENT_PATTERN2, ENTRY_PATTERN2, 1}};
  for (const auto &slot : slots)
    if (presence & slot.bit) target->SetAtom(source->GetEntryId(slot.entry), slot.key);
  if (presence & PRESENT_NUMBER) target->SetAtom(source->GetNumberFormat(0), DWORD(GetMeasureId()));
  if (presence & PRESENT_ALIGN) target->SetAtom(source->GetEntryId(ENTRY_ALIGN), 0);
  if (!registerCopy) return kNoAtom;
  CAtomCollectionFactory *factory = m_pContext ? m_pContext->GetCollectionFactory() : nullptr;
  CFormat *copy = factory ? factory->NewFormat() : nullptr;
  if (!copy) return kNoFormat;
  copy->Assign(*target);
  return AddFormat(copy);
}

CFormat *CFormatList::StyledFormat(CFormat *format, const CFormatAtomCollection *palette, const char *exceptionName,
                                   DWORD measureId) {
  CFormat *styled = MakeTemporaryFormat(format->GetAtoms(), nullptr);
  if (!styled) return format;
  MergeAtoms(styled, palette, 0);
  styled->SetExceptUsed(exceptionName, measureId);
  return styled;
}

CFormat *CFormatList::MergedFormat(DWORD rowId, DWORD columnId, DWORD measureId) {
  const MergedKey key{rowId, columnId};
  DWORD index = 0;
  if (m_pMergedCache && m_pMergedCache->Lookup(&key, index) && index < DWORD(m_temporaryFormats.GetSize()))
    return m_temporaryFormats[int(index)];
  CFormat *merged = MakeTemporaryFormat(CAtomArray(), nullptr);
  if (!merged) return GetFormat(rowId > columnId ? rowId : columnId);
  merged->Merge(GetFormat(rowId)->GetAtoms(), rowId, GetFormat(columnId)->GetAtoms(), columnId, measureId);
  if (m_pMergedCache) m_pMergedCache->SetAt(&key, DWORD(m_temporaryFormats.GetSize() - 1));
  return merged;
}

CFormat *CFormatList::CombineFormats(DWORD rowId, DWORD columnId, CZRValue *value, int row, int column, int list) {
  if (rowId == kNoFormat && columnId == kNoFormat) return GetFormat(kNoFormat);
  const DWORD measureId = DWORD(GetMeasureId());
  if (rowId == columnId || rowId == kNoFormat || columnId == kNoFormat)
    return GetFormat(rowId != kNoFormat ? rowId : columnId);
  CFormat *merged = MergedFormat(rowId, columnId, measureId);
  (void)row, (void)column, (void)list, (void)value;
  return merged;
}

CFormat *CFormatList::GetCellFormat(int row, int column, CZRValue *value, int list) {
  if (row == -1 || column == -1) return nullptr;
  const DWORD rowId = GetMemberFormatId(0, row, 0, list), columnId = GetMemberFormatId(1, column, 0, list);
  CFormat *format = CombineFormats(rowId, columnId, value, row, column, list);
  if (!format || !value || !(value->flags & kServerFormatFlag) || !m_pContext) return format;
  const DWORD measureId = DWORD(GetMeasureId());
  CNumFormatAtom *number = GetNumberAtom(format->GetNumberFormat(measureId));
  if (!number || (number->GetOwnerIndex() != 0 && number->GetOwnerIndex() != -2)) return format;
  DWORD serverId = kNoFormat;
  if (!m_pContext->GetServerCellFormat(row, column, serverId) || serverId == kNoFormat) return format;
  CAtomArray entries;
  entries.Add(Atom{GetFormat(serverId)->GetNumberFormat(measureId), measureId});
  CFormat *server = MakeTemporaryFormat(format->GetAtoms(), &entries);
  return server ? server : format;
}
