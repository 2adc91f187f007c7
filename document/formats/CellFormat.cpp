// Cell-format resolution: a cross-tab cell's format is merged from its row
// and column members' formats, overlaid by the style of an exception range
// its value falls into and, for values the data server formats, by the
// server's number format. Merged and styled formats are temporary: the value
// cache releases them when it empties, since its values point at them.
#include <cstring>
#include <new>

#include "AxisIterators.h"
#include "AxisMember.h"
#include "DGCache.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "MessageTables.h"
#include "ReportAxes.h"
#include "ZRByteStream.h"
#include "ZRValue.h"

namespace {

// Bit of a value's flags byte: the data server has a number format for the
// cell.
constexpr BYTE kServerFormatFlag = 0x04;

// Row and column are told apart: the pair 3, 5 is not the same key as 5, 3.
struct MergedKey {
  DWORD rowId;
  DWORD columnId;
};
// The cache is handed only the address of a key, so padding bytes with chance values must not
// creep in.
static_assert(sizeof(MergedKey) == 8);

// A value that holds a number: status 0 or 1.
BOOL HasNumber(const CZRValue *value) { return value && (value->status == 0 || value->status == ZRV_VALUE); }

// Works on a copy, so that setting the status leaves the cell's own value as it was.
double NumberOf(const CZRValue &value) {
  CZRValue number;
  number.CopyResult(value);
  number.status = ZRV_VALUE;
  return number.GetDouble();
}

// Lengths are compared first, so memcmp does not read past the shorter stream. A null stream
// equals nothing, not even another null.
BOOL SameStream(const CZRByteStream *a, const CZRByteStream *b) {
  return a && b && a->GetLength() == b->GetLength() && std::memcmp(a->GetData(), b->GetData(), size_t(a->GetLength())) == 0;
}

// Forgets the cached cell formats of the lines of members whose exception
// definition is driven by one category line.
class CFormatInvalidateHandler : public CIteratorHandler {
public:
  // Keeps the pointers without owning them, so the key and the list must outlive the walk.
  CFormatInvalidateHandler(const CZRByteStream *key, int axis, CFormatList *list)
      : m_pKey(key), m_nAxis(axis), m_pList(list) {}
  int OnNext(CReportMemberInterface &handle) override {
    CAxisMember *member = handle.m_pMember;
    // -1 is kNoFormat read as a signed number: the member has no format, and so no exception to
    // look up.
    if (!member || member->GetFormatId() == -1) return 0;
    // Goes from the member's format to its exception use for the current measure, then by name to
    // the definition. A member lacking any of these is passed over.
    CZRExceptUsed *used = m_pList->GetFormat(DWORD(member->GetFormatId()))->FindExceptUsed(DWORD(m_pList->GetMeasureId()));
    CZRException *definition = used ? m_pList->FindException(used->m_strName) : nullptr;
    CReportAxes *axes = m_pList->GetContext() ? m_pList->GetContext()->GetAxes() : nullptr;
    if (definition && definition->IsDriven() && axes && SameStream(definition->GetDrivingKey(), m_pKey))
      axes->InvalidateMemberFormats(member, m_nAxis);
    return 0;
  }

private:
  const CZRByteStream *m_pKey;
  int m_nAxis;
  CFormatList *m_pList;
};

}  // namespace

void CFormatList::InvalidateMemberFormats(const CZRByteStream *key, LONG flag) {
  CReportAxes *axes = m_pContext ? m_pContext->GetAxes() : nullptr;
  if (!axes || !key) return;
  // A nonzero flag walks the rows (axis 0), zero the columns (axis 1).
  const int axis = flag ? 0 : 1;
  CAxisLeafIterator walk(axes, axis);
  CFormatInvalidateHandler handler(key, axis, this);
  walk.Iterate(&handler);
}

// The new format belongs to m_temporaryFormats and lasts until ReleaseTemporaryFormats, so callers
// must not release it. Null means none could be made, and the callers then fall back to a format
// they already have.
CFormat *CFormatList::MakeTemporaryFormat(const CAtomArray &table, const CAtomArray *entries) {
  CAtomCollectionFactory *factory = m_pContext ? m_pContext->GetCollectionFactory() : nullptr;
  CFormat *format = factory ? factory->NewFormat() : nullptr;
  if (!format) return nullptr;
  try {
    // Listed before it is filled, so the list already owns it when the atoms are copied. If the
    // list cannot grow, the format is released here, as nothing else would do it.
    m_temporaryFormats.Add(format);
  } catch (...) {
    format->Release();
    return nullptr;
  }
  format->CopyAtoms(table);
  // These entries go on top of the copied table and replace what it holds in the same slot or
  // under the same measure.
  for (int i = 0; entries && i < entries->GetSize(); ++i)
    if ((*entries)[i].id != kNoAtom) format->SetAtom((*entries)[i].id, (*entries)[i].key);
  return format;
}

void CFormatList::ReleaseTemporaryFormats() {
  for (int i = 0; i < m_temporaryFormats.GetSize(); ++i)
    if (m_temporaryFormats[i]) m_temporaryFormats[i]->Release();
  m_temporaryFormats.RemoveAll();
  // The cache holds indexes into the list just emptied, so the two must be cleared together.
  if (m_pMergedCache) m_pMergedCache->RemoveAll();
}

// Lays the atoms present in source over target; slots absent in source keep what target has.
// Answers kNoAtom when no copy is asked for, kNoFormat when none can be made, and otherwise what
// AddFormat answers.
DWORD CFormatList::MergeAtoms(CFormat *target, const CFormatAtomCollection *source, BOOL registerCopy) {
  if (!target || !source) return kNoAtom;
  const WORD presence = source->GetPresence();
  // The key sends an atom to its slot in SetAtom: 0 to the first, 1 to the second.
  const struct {
    WORD bit;
    int entry;
    DWORD key;
  } slots[] = {{PRESENT_FONT, ENTRY_FONT, 0}, {PRESENT_FONT2, ENTRY_FONT2, 1}, {PRESENT_PATTERN, ENTRY_PATTERN, 0},
               {PRESENT_PATTERN2, ENTRY_PATTERN2, 1}};
  for (const auto &slot : slots)
    if (presence & slot.bit) target->SetAtom(source->GetEntryId(slot.entry), slot.key);
  // The source's number format under key 0 is filed under the current measure, so with measure 7
  // the target receives it with key 7.
  if (presence & PRESENT_NUMBER) target->SetAtom(source->GetNumberFormat(0), DWORD(GetMeasureId()));
  if (presence & PRESENT_ALIGN) target->SetAtom(source->GetEntryId(ENTRY_ALIGN), 0);
  if (!registerCopy) return kNoAtom;
  CAtomCollectionFactory *factory = m_pContext ? m_pContext->GetCollectionFactory() : nullptr;
  CFormat *copy = factory ? factory->NewFormat() : nullptr;
  if (!copy) return kNoFormat;
  // A separate object is handed to the list, and target stays with the caller.
  copy->Assign(*target);
  return AddFormat(copy);
}

CFormat *CFormatList::StyledFormat(CFormat *format, const CFormatAtomCollection *palette, const char *exceptionName,
                                   DWORD measureId) {
  // The style goes on a copy, because the format passed in may be registered, or shared through
  // the merged cache by other cells with the same row and column formats.
  CFormat *styled = MakeTemporaryFormat(format->GetAtoms(), nullptr);
  if (!styled) return format;
  MergeAtoms(styled, palette, 0);
  styled->SetExceptUsed(exceptionName, measureId);
  return styled;
}

CFormat *CFormatList::MergedFormat(DWORD rowId, DWORD columnId, DWORD measureId) {
  const MergedKey key{rowId, columnId};
  DWORD index = 0;
  // The cache maps a pair of identifiers to an index into the temporary formats. The range test
  // keeps an index past the end of that list from being used.
  if (m_pMergedCache && m_pMergedCache->Lookup(&key, index) && index < DWORD(m_temporaryFormats.GetSize()))
    return m_temporaryFormats[int(index)];
  CFormat *merged = MakeTemporaryFormat(CAtomArray(), nullptr);
  // When no temporary can be made, the format with the higher identifier stands alone, the same
  // one Merge would prefer: 12 out of 12 and 9.
  if (!merged) return GetFormat(rowId > columnId ? rowId : columnId);
  merged->Merge(GetFormat(rowId)->GetAtoms(), rowId, GetFormat(columnId)->GetAtoms(), columnId, measureId);
  // MakeTemporaryFormat has just appended the format, so it is the last one; this must run before
  // another temporary is made.
  if (m_pMergedCache) m_pMergedCache->SetAt(&key, DWORD(m_temporaryFormats.GetSize() - 1));
  return merged;
}

// STYLE_NONE means that no range matched or the style hides, STYLE_MISSING that a range matched
// but its palette does not exist. palette is null unless the answer is STYLE_FOUND.
int CFormatList::FindStyle(CZRException *definition, const CZRValue &value, int row, int column, int list,
                           CFormatPalette *&palette) {
  palette = nullptr;
  CString style;
  if (!definition->MatchValue(NumberOf(value), style, row, column, list == 1 ? 1 : 0)) return STYLE_NONE;
  // The name of the hidden style comes from the message table, so it is compared as text and
  // counts as no style.
  if (std::strcmp(style, CResourceString(int(kHiddenStyleMessage))) == 0) return STYLE_NONE;
  palette = FindPalette(style);
  return palette ? STYLE_FOUND : STYLE_MISSING;
}

CFormat *CFormatList::CombineFormats(DWORD rowId, DWORD columnId, CZRValue *value, int row, int column, int list) {
  if (rowId == kNoFormat && columnId == kNoFormat) return GetFormat(kNoFormat);
  const DWORD measureId = DWORD(GetMeasureId());
  // With one format, or the same one twice, there is nothing to merge: row 5 with no column format
  // simply uses format 5.
  if (rowId == columnId || rowId == kNoFormat || columnId == kNoFormat) {
    CFormat *format = GetFormat(rowId != kNoFormat ? rowId : columnId);
    CZRExceptUsed *used = format->FindExceptUsed(measureId);
    CZRException *definition = used ? FindException(used->m_strName) : nullptr;
    if (!definition || !value || value->status != ZRV_VALUE) return format;
    CFormatPalette *palette = nullptr;
    // Without a palette the registered format itself is answered, not a copy, so it is shared with
    // other cells.
    if (FindStyle(definition, *value, row, column, list, palette) != STYLE_FOUND) return format;
    return StyledFormat(format, palette, used->m_strName, measureId);
  }
  CFormat *merged = MergedFormat(rowId, columnId, measureId);
  // Only a number is tested against the ranges: a status is no value 0.
  if (!HasNumber(value)) return merged;
  return ApplyExceptionStyles(value, rowId, columnId, merged, row, column, list);
}

// Tries the exception definitions of both member formats and answers at the first style found. The
// name of the last definition tried stays recorded in merged, even when no range matched.
CFormat *CFormatList::ApplyExceptionStyles(CZRValue *value, DWORD rowId, DWORD columnId, CFormat *merged, int row,
                                           int column, int list) {
  if (!value || !merged) return merged;
  const DWORD measureId = DWORD(GetMeasureId());
  // The later made format first.
  const DWORD order[2] = {columnId < rowId ? rowId : columnId, columnId < rowId ? columnId : rowId};
  for (DWORD id : order) {
    CZRExceptUsed *used = GetFormat(id)->FindExceptUsed(measureId);
    if (!used) continue;
    // A copy, because merged may be the registered format itself when MergedFormat had to fall
    // back, and the next step then writes to this same use.
    const CString name = used->m_strName;
    merged->SetExceptUsed(name, measureId);
    CZRException *definition = FindException(name);
    // A name without a definition ends the search; the other format is not tried.
    if (!definition) return merged;
    CFormatPalette *palette = nullptr;
    switch (FindStyle(definition, *value, row, column, list, palette)) {
      case STYLE_FOUND:
        return StyledFormat(merged, palette, name, measureId);
      // A matched range whose palette is missing also ends the search. Only a value that finds no
      // style goes on to the older format.
      case STYLE_MISSING:
        return merged;
      default:
        break;
    }
  }
  return merged;
}

// Answers null for a missing row or column. Otherwise the merged and styled format is worked out
// first, and the server's number format is laid over it only if every test below passes.
CFormat *CFormatList::GetCellFormat(int row, int column, CZRValue *value, int list) {
  if (row == -1 || column == -1) return nullptr;
  const DWORD rowId = GetMemberFormatId(0, row, 0, list), columnId = GetMemberFormatId(1, column, 0, list);
  CFormat *format = CombineFormats(rowId, columnId, value, row, column, list);
  if (!format || !value || !(value->flags & kServerFormatFlag) || !m_pContext) return format;
  const DWORD measureId = DWORD(GetMeasureId());
  CNumFormatAtom *number = GetNumberAtom(format->GetNumberFormat(measureId));
  // Only number formats with owner index 0 or -2 give way to the server's; any other stays in
  // force.
  if (!number || (number->GetOwnerIndex() != 0 && number->GetOwnerIndex() != -2)) return format;
  DWORD serverId = kNoFormat;
  if (!m_pContext->GetServerCellFormat(row, column, serverId) || serverId == kNoFormat) return format;
  CAtomArray entries;
  // Filed under the current measure, so that GetNumberFormat finds it before a format under key 0.
  entries.Add(Atom{GetFormat(serverId)->GetNumberFormat(measureId), measureId});
  CFormat *server = MakeTemporaryFormat(format->GetAtoms(), &entries);
  return server ? server : format;
}
