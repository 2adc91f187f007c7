/*
 * Turns the row and column members of a datagrid into one filter query, sends it through the
 * session and applies the answer to the members' hidden codes, cell values, ranks and 80/20 lists.
 * Prepare collects the conditions and tells whether there is anything to ask; Run then builds the
 * layer, row and column streams, writes the conditions, queries and applies. Each condition owns
 * one bit, equal to its place in the condition list, and that bit ties request masks, byte code
 * and returned masks together. Entries stay in the order sent, so answer line e belongs to entry
 * e. Lines whose conditions need a local test are noted by position and tested after the answer.
 */
#include "RemoteFilter.h"

#include "AtomCollection.h"
#include "AxisMember.h"
#include "DataManager.h"
#include "ExprByteCode.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "NestingGroup.h"
#include "AxisNest.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "Suppression.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// Bytes cut from the front of a ranked member's key before it is translated; a key no longer than
// this gives an empty buffer.
constexpr int kRankKeyHeader = 6;

// Appends the constant code and then its value record at the stream's end, as an operand for the
// comparison code the caller writes next.
void PutConstant(CZRByteStream &s, double value) {
  ZRDS_RESULT r{};
  r.status = ZRDS_CELL_VALUE;
  r.valueType = ZRDS_VALUE_DOUBLE;
  r.scale = 9;
  r.value.doubleValue = value;
  s.PutByte(s.Cursor(), ZRDS_FILTER_CONSTANT);
  s.PutValueRecord(s.Cursor(), r);
}

BOOL IsHiddenStyle(const CString &style) { return style == ResolveMessage(kHiddenStyleMessage); }

// Whether the key holds an intersection or an id group.
BOOL KeyHoldsSetOperator(CZRByteStream *pKey) {
  if (!pKey) return 0;
  const BYTE *p = pKey->GetData();
  // Byte 0 is skipped because KeyWeight reads it as a number, so it must not be taken for a code.
  for (int i = 1; i < pKey->GetLength(); ++i)
    if (p[i] == BC_INTERSECT || p[i] == BC_GROUP) return 1;
  return 0;
}

// The definition the format uses for the current measure, else the one it
// uses for every measure (saved under key 0).
CZRException *ExceptionOfFormat(CFormatList *pList, const CFormatRef &ref) {
  auto *pFormat = dynamic_cast<CFormat *>(ref.GetFormat());
  if (!pFormat || !pList) return nullptr;
  CZRExceptUsed *pUsed = pFormat->FindExceptUsed(DWORD(pList->GetMeasureId()));
  if (!pUsed) pUsed = pFormat->FindExceptUsed(0);
  return pUsed ? pList->FindException(pUsed->m_strName) : nullptr;
}

}  // namespace

// ---- conditions ---------------------------------------------------------------------------

void CExceptionCondition::WriteByteCode() {
  // The code is postfix: both comparisons leave a result, AND joins them, and SET_BIT takes the
  // bit number from the byte after it. Both ends belong to the range: with low 10, high 20 and bit
  // 3, a line value of 20 passes both comparisons and sets bit 3. The stream is lent by
  // WriteConditions for this call alone.
  if (!IsActive() || !m_pStream) return;
  CZRByteStream &s = *m_pStream;
  s.PutByte(s.Cursor(), ZRDS_FILTER_LINE_VALUE);
  PutConstant(s, m_dHigh);
  s.PutByte(s.Cursor(), ZRDS_FILTER_LESS_EQUAL);
  s.PutByte(s.Cursor(), ZRDS_FILTER_LINE_VALUE);
  PutConstant(s, m_dLow);
  s.PutByte(s.Cursor(), ZRDS_FILTER_GREATER_EQUAL);
  s.PutByte(s.Cursor(), ZRDS_FILTER_AND);
  s.PutByte(s.Cursor(), ZRDS_FILTER_SET_BIT);
  s.PutByte(s.Cursor(), m_nBit);
}

// Tests only that the line value is above zero. The percentage is not part of the byte code;
// WriteParameters sends it separately under the same bit number, so the two must agree on m_nBit.
void CThresholdCondition::WriteByteCode() {
  if (!IsActive() || !m_pStream) return;
  CZRByteStream &s = *m_pStream;
  s.PutByte(s.Cursor(), ZRDS_FILTER_LINE_VALUE);
  PutConstant(s, 0.0);
  s.PutByte(s.Cursor(), ZRDS_FILTER_GREATER);
  s.PutByte(s.Cursor(), ZRDS_FILTER_SET_BIT);
  s.PutByte(s.Cursor(), m_nBit);
}

// Every tag is followed directly by the values that belong to it, so a tag and its values have to
// be moved together. The bit tag carries two values, the bit number and the share-of-sum code, and
// the rule tag carries the rule code and the whole percentage, such as 80.
void CThresholdCondition::WriteParameters() {
  if (!IsActive() || !m_pParameters) return;
  CParamBlock &b = *m_pParameters;
  b.WriteTag(ZRDS_FILTER_TAG_THRESHOLD);
  b.WriteTag(ZRDS_FILTER_TAG_THRESHOLD_ORDER);
  b.WriteBool(1);
  b.WriteTag(ZRDS_FILTER_TAG_THRESHOLD_ABSOLUTE);
  b.WriteBool(0);
  b.WriteTag(ZRDS_FILTER_TAG_THRESHOLD_BIT);
  b.WriteUnsigned(DWORD(m_nBit));
  b.WriteUnsigned(ZRDS_FILTER_SHARE_OF_SUM);
  b.WriteTag(ZRDS_FILTER_TAG_THRESHOLD_RULE);
  b.WriteUnsigned(ZRDS_FILTER_FIRST_REACH_PERCENT);
  b.WriteUnsigned(DWORD(m_nPercent));
  b.WriteTag(ZRDS_FILTER_TAG_THRESHOLD_END);
}

// ---- exception range maps -----------------------------------------------------------------

CExceptionRangeMaps::CExceptionRangeMaps(CMainDoc *pDocument)
    : m_rangeBits(10), m_hiddenRanges(10), m_maskCache(10),
      m_pFormats(pDocument ? pDocument->GetFormatList() : nullptr), m_pDocument(pDocument) {
  m_rangeBits.InitHashTable(17, 0);
  m_hiddenRanges.InitHashTable(17, 0);
  m_maskCache.InitHashTable(17, 0);
}

// The map owns the range arrays, not the ranges listed in them, which come from the format list's
// definitions; only the arrays are deleted.
CExceptionRangeMaps::~CExceptionRangeMaps() {
  POSITION pos = m_hiddenRanges.GetStartPosition();
  while (pos) {
    void *key;
    CPtrArray *pRanges;
    m_hiddenRanges.GetNextAssoc(pos, key, pRanges);
    delete pRanges;
  }
}

// Sorts every range with the hidden style into one the server tests, with a bit of its own, or one
// tested here, marked kLocalBit. The result is true only if a server condition was added, so a
// report with local ranges alone returns 0 although m_hiddenRanges is filled.
BOOL CExceptionRangeMaps::BuildConditions(CPtrArray &conditions) {
  if (!m_pFormats) return 0;
  BOOL bAdded = 0;
  for (int i = 0; i < m_pFormats->GetExceptionCount(); ++i) {
    CZRException *pException = m_pFormats->GetException(i);
    if (!pException || pException->GetRangeCount() == 0) continue;
    CPtrArray *pHidden = nullptr;
    for (int r = 0; r < pException->GetRangeCount(); ++r) {
      CZRExceptRange *pRange = pException->GetRange(r);
      if (!pRange || !IsHiddenStyle(pRange->m_strStyle)) continue;
      int32_t nBit = kLocalBit;
      // A driven definition decides by one line's cells, which the server
      // does not see; ranges past the last bit are tested here as well.
      if (!pException->IsDriven() && conditions.GetSize() < kMaxConditions) {
        // The bit is the index the condition is about to take in the list. As Prepare has already
        // added the zero condition at index 0, the first two ranges get bits 1 and 2. Inserting or
        // removing conditions later would break this match.
        nBit = conditions.GetSize();
        auto *pCondition = new CExceptionCondition(nBit, pRange->m_dLow, pRange->m_dHigh);
        // Bit 0 of the value stands for rows and bit 1 for columns, so 3 applies the range to both
        // axes.
        int applyTo = pException->GetApplyTo();
        pCondition->m_bRows = (applyTo & 1) ? 1 : 0;
        pCondition->m_bColumns = (applyTo & 2) ? 1 : 0;
        conditions.Add(pCondition);
        bAdded = 1;
      }
      m_rangeBits.SetAt(pRange, nBit);
      if (!pHidden) {
        pHidden = new CPtrArray;
        m_hiddenRanges.SetAt(pException, pHidden);
      }
      pHidden->Add(pRange);
    }
  }
  return bAdded;
}

// With bOnlyLineDriven set, only driven definitions count; Run uses this to report that ranges
// remain which the server could not decide.
BOOL CExceptionRangeMaps::HasHiddenRanges(BOOL bOnlyLineDriven) const {
  POSITION pos = m_hiddenRanges.GetStartPosition();
  while (pos) {
    void *key;
    CPtrArray *pRanges;
    m_hiddenRanges.GetNextAssoc(pos, key, pRanges);
    if (pRanges && pRanges->GetSize() && (!bOnlyLineDriven || static_cast<CZRException *>(key)->IsDriven())) return 1;
  }
  return 0;
}

BOOL CExceptionRangeMaps::LookupRangeBit(CZRExceptRange *pRange, int32_t &nBit) const {
  return m_rangeBits.Lookup(pRange, nBit);
}

// Gives the bits of the hidden ranges a member's format uses: 0 for none, -1 if at least one of
// them must be tested here. Ranges with bits 1 and 3 give 2 | 8 = 10. The result is cached by
// format id, so BuildConditions has to be finished before the first call, or a stale mask would be
// returned.
int32_t CExceptionRangeMaps::GetMemberMask(CAxisMember *pMember) {
  LONG id = pMember ? pMember->GetFormatId() : -1;
  if (id == -1 || !m_pDocument) return 0;
  int32_t mask = 0;
  if (m_maskCache.Lookup(id, mask)) return mask;
  mask = 0;
  CZRException *pException = ExceptionOfFormat(m_pFormats, CFormatRef(m_pDocument, DWORD(id)));
  CPtrArray *pRanges = nullptr;
  if (pException && m_hiddenRanges.Lookup(pException, pRanges) && pRanges) {
    for (int i = 0; i < pRanges->GetSize() && mask != -1; ++i) {
      // Preset to the local bit, so a range without an entry in the map is tested here instead of
      // being dropped. One such range turns the whole mask to -1 and ends the loop.
      int32_t nBit = kLocalBit;
      m_rangeBits.Lookup(pRanges->GetAt(i), nBit);
      if (nBit == kLocalBit)
        mask = -1;
      else if (nBit > 0)
        mask |= int32_t(1u << nBit);
    }
  }
  m_maskCache.SetAt(id, mask);
  return mask;
}

// ---- the filter ------------------------------------------------------------------------------

CRemoteFilter::CRemoteFilter(CZRDatagrid *pDatagrid, int nFlags)
    : m_heapScope(pDatagrid ? pDatagrid->GetHeap() : nullptr), m_nFlags(nFlags), m_translator(5, 3, nullptr),
      m_pDatagrid(pDatagrid), m_keyBuffer(50), m_exceptionMaps(pDatagrid ? pDatagrid->GetDocument() : nullptr) {
  if (pDatagrid) {
    m_translator.SetSession(pDatagrid->GetSession());
    m_translator.SetDatagrid(pDatagrid);
  }
  // BuildAxisRequest and BuildLayerContext pass positions of the actual list, so the translator
  // must resolve them in that same list.
  m_translator.SetList(AXIS_LIST_ACTUAL);
}

CRemoteFilter::~CRemoteFilter() {
  // The list holds untyped pointers and owns them; the cast gives delete the type it needs.
  for (int i = 0; i < m_conditions.GetSize(); ++i) delete static_cast<CConditionFilter *>(m_conditions[i]);
}

CReportAxes *CRemoteFilter::Axes() const { return m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr; }

// nEntry counts the entries sent, from 0, and differs from the axis position as soon as a member
// was left out of the request. An index outside the entries gives null.
CAxisMember *CRemoteFilter::GetEntryMember(int nAxis, int nEntry) const {
  const std::vector<Entry> &entries = m_requests[nAxis & 1].entries;
  return nEntry >= 0 && nEntry < int(entries.size()) ? entries[nEntry].pMember : nullptr;
}

// A group that is not built from the cube has no summaries to fold into.
BOOL CRemoteFilter::FailsNestTest(int nAxis) const {
  // A missing axis counts as failing, while an axis without nests passes. One non-explorer group
  // in any nest is enough to fail the axis.
  CReportAxis *pAxis = Axes() ? Axes()->GetAxis(nAxis) : nullptr;
  if (!pAxis) return 1;
  for (CAxisNest *pNest = pAxis->GetFirstNest(); pNest; pNest = pNest->m_pNextNest)
    for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup; pGroup = pGroup->m_pNextGroup)
      if (!pGroup->m_bExplorer) return 1;
  return 0;
}

BOOL CRemoteFilter::IsFilteredBy8020(int nAxis) const {
  CReportAxis *pAxis = Axes() ? Axes()->GetAxis(nAxis) : nullptr;
  // The answer depends on m_pThreshold, so it is false until AddThresholdCondition has accepted
  // the condition. Fewer than two lines leave nothing to fold.
  return m_pThreshold && pAxis && pAxis->Is8020Axis() && pAxis->GetMemberCount(AXIS_LIST_ACTUAL) >= 2 &&
         !FailsNestTest(nAxis);
}

int CRemoteFilter::KeyWeight(CAxisMember *pMember) const {
  CZRByteStream *pKey = pMember ? pMember->GetKey() : nullptr;
  // The weight is the key's first byte, or 0 for a missing or empty key. A category with
  // precedence at the outermost level multiplies it by 9, so a first byte of 2 gives 18. Callers
  // send only weights above 1.
  int weight = pKey && pKey->GetLength() > 0 ? pKey->GetData()[0] : 0;
  CAxisMember *pOuter = pMember ? pMember->GetAncestorAtLevel(0) : nullptr;
  CZRCategory *pCategory = pOuter ? pOuter->GetCategory() : nullptr;
  if (pCategory && pCategory->m_bPrecedence) weight *= 9;
  return weight;
}

// Returns false when no query is needed or possible: no axes, no memory, an empty axis, or no zero
// suppression, rank, server-tested exception or 80/20 setting to apply.
BOOL CRemoteFilter::Prepare() {
  CReportAxes *pAxes = Axes();
  CZRSuppression *pSuppression = m_pDatagrid ? m_pDatagrid->GetSuppression() : nullptr;
  if (!pAxes) return 0;
  m_pRankedBy[0] = pAxes->GetRankedByMember(0);
  m_pRankedBy[1] = pAxes->GetRankedByMember(1);
  int zeroMode = pSuppression ? pSuppression->m_nZeroMode : 0;
  // Mode 1 suppresses zero lines on both axes, mode 2 on rows only and mode 3 on columns only.
  m_nZeroRows = zeroMode == 1 || zeroMode == 2;
  m_nZeroColumns = zeroMode == 1 || zeroMode == 3;
  BOOL bException = 0;
  try {
    // The zero condition goes in even when neither axis uses it, which keeps index 0 taken and
    // starts the exception ranges at bit 1.
    auto *pZero = new CZeroCondition;
    pZero->m_bRows = BYTE(m_nZeroRows);
    pZero->m_bColumns = BYTE(m_nZeroColumns);
    m_conditions.Add(pZero);
    bException = m_exceptionMaps.BuildConditions(m_conditions);
  } catch (CMemoryException *e) {
    delete e;
    return 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (pAxes->GetMemberCount(0, AXIS_LIST_ACTUAL) <= 0 || pAxes->GetMemberCount(1, AXIS_LIST_ACTUAL) <= 0) return 0;
  int mode8020 = pSuppression && pSuppression->GetThresholdInfo() ? pSuppression->GetThresholdInfo()->m_nMode : 0;
  return m_nZeroRows || m_nZeroColumns || m_pRankedBy[0] || m_pRankedBy[1] || m_pDatagrid->m_pRankKeys[0] ||
         m_pDatagrid->m_pRankKeys[1] || bException || mode8020 != 0;
}

// Needs the list Prepare filled, since the new condition's bit is the current list size. The
// condition joins the list at once, but m_pThreshold is set only at the end; the early returns
// therefore leave 80/20 folding off.
void CRemoteFilter::AddThresholdCondition() {
  CZRSuppression *pSuppression = m_pDatagrid->GetSuppression();
  CThresholdInfo *pInfo = pSuppression ? pSuppression->GetThresholdInfo() : nullptr;
  int nCount = m_conditions.GetSize();
  if (!pInfo || pInfo->m_nMode == 0 || nCount < 1 || nCount >= CExceptionRangeMaps::kMaxConditions) return;
  auto *pCondition = new CThresholdCondition(nCount);
  m_conditions.Add(pCondition);
  CReportAxes *pAxes = Axes();
  int rows = pAxes->CountMeasureMembers(0), columns = pAxes->CountMeasureMembers(1);
  if (rows > 1 || columns > 1) {
    // Folding lines of different measures together means nothing.
    pInfo->m_nMode = 0;
    return;
  }
  int layers = pAxes->AxisHasMeasures(2) ? 1 : 0;
  // At most one measure source may exist over rows, columns and layers. One measure on the rows
  // plus measures on the layers gives 1 + 1 = 2 and stops here.
  if (layers + rows + columns >= 2) return;
  CReportAxis *pRows = pAxes->GetAxis(0), *pColumns = pAxes->GetAxis(1);
  // Mode 1 checks size and nests for each axis here; modes 2 and 3 only choose the axis, and
  // IsFilteredBy8020 makes those checks later.
  switch (pInfo->GetMode()) {
    case 1:
      pCondition->m_bRows = pRows->GetMemberCount(AXIS_LIST_ACTUAL) > 1 && !FailsNestTest(0);
      pCondition->m_bColumns = pColumns->GetMemberCount(AXIS_LIST_ACTUAL) > 1 && !FailsNestTest(1);
      break;
    case 2:
      pCondition->m_bRows = 1;
      break;
    case 3:
      pCondition->m_bColumns = 1;
      break;
    default:
      return;
  }
  m_pThreshold = pCondition;
}

int CRemoteFilter::BuildLayerContext() {
  CReportAxes *pAxes = Axes();
  CMainDoc *pDocument = m_pDatagrid->GetDocument();
  int count = pAxes->GetMemberCount(2, AXIS_LIST_ACTUAL);
  int position = pDocument ? pDocument->GetCurrentPosition(2) : -1;
  // The position is brought into the list: with 3 layers, 5 becomes 2 and -1 becomes 0. With no
  // layers it ends negative, and the query goes out with an empty layer stream, which is no error.
  if (position >= count) position = count - 1;
  if (position < 0 && count > 0) position = 0;
  CAxisMember *pLayer = position >= 0 ? pAxes->GetMember(2, position, AXIS_LIST_ACTUAL) : nullptr;
  if (!pLayer || !pLayer->GetKey()) return 0;
  int rc = m_translator.TranslateExpression(pLayer->GetKey(), m_layerStream, 2, position);
  if (rc != 0) return rc;
  int weight = KeyWeight(pLayer);
  if (weight > 1) {
    m_globals.WriteTag(ZRDS_FILTER_TAG_LAYER_WEIGHT);
    m_globals.WriteUnsigned(DWORD(weight));
  }
  return 0;
}

// Writes one axis's members into its stream, entries and parameters, which must stay in step.
// Returns 0, or the translator's error, which ends the run. Both m_bFiltered8020 flags must be set
// before, as each axis also looks at the other's.
int CRemoteFilter::BuildAxisRequest(int a) {
  const int b = 1 - a;
  CReportAxes *pAxes = Axes();
  CReportAxis *pAxis = pAxes->GetAxis(a);
  AxisRequest &request = m_requests[a];
  request.parameters.Begin(ZRDS_FILTER_BLOCK_TYPE, ZRDS_FILTER_BLOCK_VERSION);
  CRankInfo *pRank = m_pDatagrid->GetGoverningRankInfo(a);
  m_pAxisRankInfo[a] = pRank;
  DWORD rankSerial = 0;
  if (pRank && (pRank->catCount != -1 || pRank->sortOrder != 0)) rankSerial = pAxes->GetMemberKeyId(a, 0, AXIS_LIST_ACTUAL);
  const BOOL bFilteredA = m_bFiltered8020[a], bFilteredB = m_bFiltered8020[b];
  int count = pAxis->GetMemberCount(AXIS_LIST_ACTUAL);
  for (int i = 0; i < count; ++i) {
    CAxisMember *pMember = pAxis->GetMember(i, AXIS_LIST_ACTUAL);
    if (!pMember) break;
    const BOOL bRanked = pMember->GetRankInfo() != nullptr;
    int32_t mask = 0;
    BOOL bTagOne = 1, bRankTag = 0;
    CZRByteStream *pKey = pMember->GetKey();
    if (!pKey) continue;
    CZRByteStream rankKey(64);
    if (bRanked) {
      if (!pMember->IsRankGoverning() && !pMember->IsShown()) continue;
      if (bFilteredB) m_bIncomplete = 1;
      bRankTag = pMember->GetKeyId() == rankSerial;
      m_keyBuffer.Reset();
      // For a key of 20 bytes, 14 bytes from offset 6 are copied. The buffer is shared by all
      // ranked members, so it must be translated before the next one resets it.
      if (pKey->GetLength() > kRankKeyHeader) m_keyBuffer.AppendBytes(*pKey, kRankKeyHeader, pKey->GetLength() - kRankKeyHeader);
      m_keyBuffer.SetPosition(0);
      pKey = &m_keyBuffer;
    } else {
      int32_t hidden = pMember->GetHidden();
      if (hidden == 1) {
        // Code 1 keeps a line out of the request unless the axis is folded. The flag lets
        // ApplyMasks find such lines again and leave their code alone.
        m_bHiddenCodeOne[a] = 1;
        if (!bFilteredA) continue;
      } else {
        // Older codes are cleared here because ApplyMasks sets a code only on a match; a line that
        // no longer matches would otherwise stay hidden. Codes 0, 2 and 16 are left as they are.
        if (hidden != 0 && hidden != 2 && hidden != 16) pMember->SetHidden(0, 1, 1);
        pMember->SetSuppressionState(2);
      }
      mask = m_exceptionMaps.GetMemberMask(pMember);
      if (mask != -1 && bFilteredA) mask |= 1;
      if (mask == -1) {
        // The line is noted for ApplyLocalTests. Without folding on either axis it is not sent at
        // all; with folding it still goes to the server, but with an empty mask, and
        // m_bClearedMask then makes ApplyResults skip the ranks.
        m_localOnly[a].Add(DWORD(i));
        if (!bFilteredA && !bFilteredB) continue;
        mask = 0;
        m_bClearedMask = 1;
      }
      // On a folded axis, lines under a summary, calculated lines and keys with set operators are
      // sent for their values only. Ranked members keep the initial 1 and are treated the same
      // way.
      bTagOne = bFilteredA && (pMember->HasSummaryAncestor(0) || pMember->IsCalculatedInCube() ||
                               KeyHoldsSetOperator(pMember->GetKey()));
    }
    CZRByteStream &stream = request.stream;
    int start = stream.GetLength();
    stream.SetPosition(start);
    int rc = m_translator.TranslateExpression(pKey, stream, a, i);
    if (rc != 0) {
      // A failed translation may have written part of a key, so the stream is cut back to where
      // this member began. Code 9 merely leaves the member out; other codes end the request.
      stream.SetLength(start);
      stream.SetPosition(start);
      if (rc != 9) return rc;
      if (bRanked || m_pAxisRankInfo[b]) m_bIncomplete = 1;
      if (!bRanked) m_untranslated[a].Add(DWORD(i));
      continue;
    }
    request.entries.push_back({pMember, i, mask});
    // Ids in the parameters count from 1: taken after the entry is added, the first entry gets id
    // 1. Run numbers the sent entries the same way.
    const DWORD id = DWORD(request.entries.size());
    int weight = KeyWeight(pMember);
    if (weight > 1) {
      request.parameters.WriteTag(ZRDS_FILTER_TAG_WEIGHT);
      request.parameters.WriteUnsigned(id);
      request.parameters.WriteUnsigned(DWORD(weight));
    }
    if (pMember == m_pRankedBy[a] || bRankTag) {
      request.parameters.WriteTag(ZRDS_FILTER_TAG_RANKED_BY);
      request.parameters.WriteUnsigned(id);
    }
    if (bTagOne) {
      request.parameters.WriteTag(ZRDS_FILTER_TAG_VALUES);
      request.parameters.WriteUnsigned(id);
      // A values-only entry gets no condition mask and is not counted in nPlain, by which Run
      // decides whether an axis has lines to test at all.
      request.entries.back().nMask = 0;
    } else {
      ++request.nPlain;
    }
  }
  request.parameters.End();
  return 0;
}

// Lends each condition the stream and then the parameter block, and takes both back so that no
// pointer outlives the call. It closes m_globals, so the layer weight and the general tags must be
// written earlier. A condition for rows with bit 2 adds 4 to the row bits.
void CRemoteFilter::WriteConditions() {
  for (int i = 0; i < m_conditions.GetSize(); ++i) {
    auto *pCondition = static_cast<CConditionFilter *>(m_conditions[i]);
    pCondition->m_pStream = &m_conditionStream;
    pCondition->WriteByteCode();
    pCondition->m_pStream = nullptr;
    pCondition->m_pParameters = &m_globals;
    pCondition->WriteParameters();
    pCondition->m_pParameters = nullptr;
    if (pCondition->m_bRows) m_requests[0].conditionBits |= 1u << pCondition->m_nBit;
    if (pCondition->m_bColumns) m_requests[1].conditionBits |= 1u << pCondition->m_nBit;
  }
  m_conditionStream.PutByte(m_conditionStream.Cursor(), ZRDS_FILTER_END);
  m_globals.End();
}

int CRemoteFilter::Run() {
  CReportAxes *pAxes = Axes();
  if (!pAxes) return REMOTE_FILTER_FAILED;
  m_globals.Begin(ZRDS_FILTER_BLOCK_TYPE, ZRDS_FILTER_BLOCK_VERSION);
  int rc = BuildLayerContext();
  if (rc != 0) return rc;
  for (BYTE tag : {6, 7, 8, 5}) {
    m_globals.WriteTag(tag);
    m_globals.WriteBool(1);
  }
  for (int a = 0; a < 2; ++a) {
    m_untranslated[a].RemoveAll();
    m_localOnly[a].RemoveAll();
  }
  // The order matters: IsFilteredBy8020 reads the threshold condition set here, and both axis
  // flags must be known before the first request is built.
  AddThresholdCondition();
  m_bFiltered8020[0] = IsFilteredBy8020(0);
  m_bFiltered8020[1] = IsFilteredBy8020(1);
  for (int a = 0; a < 2; ++a)
    if ((rc = BuildAxisRequest(a)) != 0) return rc;
  WriteConditions();

  AxisRequest &rows = m_requests[0], &columns = m_requests[1];
  if (rows.entries.empty() || columns.entries.empty()) return REMOTE_FILTER_FAILED;
  // With a threshold, each axis is judged alone, so a side without plain lines loses only its own
  // conditions. Without one, a side without plain lines switches off the conditions of both.
  if (m_pThreshold) {
    if (rows.nPlain == 0) rows.conditionBits = 0;
    if (columns.nPlain == 0) columns.conditionBits = 0;
  } else if (rows.nPlain == 0 || columns.nPlain == 0) {
    rows.conditionBits = columns.conditionBits = 0;
  }
  // The record only points into the request's vectors and streams, so the request must not change
  // until the query has returned.
  auto record = [](AxisRequest &r) {
    r.sent.clear();
    for (const Entry &e : r.entries) r.sent.push_back({DWORD(r.sent.size() + 1), DWORD(e.nMask)});
    ZRDS_FILTER_REQUEST out{};
    out.entryCount = DWORD(r.entries.size());
    out.conditionBits = r.conditionBits;
    out.streamLength = DWORD(r.stream.GetLength());
    out.entries = r.sent.data();
    out.stream = r.stream.GetData();
    out.parameters = r.parameters.GetLength() ? r.parameters.GetData() : nullptr;
    return out;
  };
  ZRDS_FILTER_REQUEST rowRecord = record(rows), columnRecord = record(columns);
  ZRDS_FILTER_RESULT *pResult = nullptr;
  WORD status;
  {
    // The summaries stand in the dimension line only for the query; the
    // measures' group summary is no measure the measure slot could hold (the
    // entries name their measures themselves).
    for (int a = 0; a < 2; ++a)
      if (!pAxes->AxisHasMeasures(a)) pAxes->PushSummaryToDimensionLine(a);
    // The destructor puts the dimension line back at the end of the block, even if the query
    // throws, and so before the answer is applied.
    struct Restore {
      CReportAxes *p;
      ~Restore() {
        p->RestoreDimensionLine(0);
        p->RestoreDimensionLine(1);
      }
    } restore{pAxes};
    int nIds = 0;
    CZRDimensionList *pLine = m_pDatagrid->GetDimensionLine();
    const DWORD *pContext = pLine ? pLine->GetContextIds(nIds) : nullptr;
    status = SendQuery(rowRecord, columnRecord, pContext, &pResult);
  }
  const ZRDS_FILTER_RESULT *pAnswer = pResult;
  if (status != 0 || !pAnswer || (!pAnswer->rows && !pAnswer->columns)) {
    // A result can come back along with an error status, or without any lines, and still has to be
    // released.
    if (pResult) FreeResult(pResult);
    return REMOTE_FILTER_FAILED;
  }
  try {
    ApplyResults(*pAnswer);
  } catch (...) {
    // The result belongs to the session and must be returned to it even when applying it throws;
    // the exception then goes on to the caller.
    FreeResult(pResult);
    throw;
  }
  FreeResult(pResult);

  // Ranges decided by a line's own cells take priority over the incomplete and ranked cases below,
  // so the caller gets this code even when both hold.
  if (m_exceptionMaps.HasHiddenRanges(1)) return REMOTE_FILTER_LOCAL_8020;
  CReportAxis *pRows = pAxes->GetAxis(0), *pColumns = pAxes->GetAxis(1);
  if ((pRows->Is8020Axis() && m_pDatagrid->m_nRowRankIndex != -1) ||
      (pColumns->Is8020Axis() && m_pDatagrid->m_nColRankIndex != -1) || m_bIncomplete)
    return REMOTE_FILTER_NO_FALLBACK;
  return REMOTE_FILTER_DONE;
}

WORD CRemoteFilter::SendQuery(const ZRDS_FILTER_REQUEST &rows, const ZRDS_FILTER_REQUEST &columns,
                              const DWORD *pContext, ZRDS_FILTER_RESULT **ppResult) {
  CZRServerAPI *pSession = m_pDatagrid->GetSession();
  if (!pSession) return ZRDS_E_NOT_SUPPORTED;
  return pSession->FilterQuery(DWORD(m_conditionStream.GetLength()), m_conditionStream.GetData(),
                               m_globals.GetLength() ? m_globals.GetData() : nullptr, pContext,
                               DWORD(m_layerStream.GetLength()), m_layerStream.GetData(), &rows, &columns, ppResult);
}

void CRemoteFilter::FreeResult(ZRDS_FILTER_RESULT *pResult) {
  if (CZRServerAPI *pSession = m_pDatagrid->GetSession()) pSession->DestroyQueryResult(pResult);
}

// ---- applying the answer -----------------------------------------------------------------

void CRemoteFilter::ApplyResults(const ZRDS_FILTER_RESULT &result) {
  // The steps build on one another: local tests compare against the codes the masks set, and they
  // use positions of the actual list. The 80/20 lists replace that list, so they come last. The
  // mode is read afresh because AddThresholdCondition may have set it to 0.
  ApplyValues(result);
  const ZRDS_FILTER_LINE *pEntries[2] = {result.rows, result.columns};
  const DWORD counts[2] = {result.rowCount, result.columnCount};
  for (int a = 0; a < 2; ++a) {
    ApplyMasks(a, pEntries[a], counts[a]);
    BOOL bChanged = 0;
    ApplyLocalTests(a, bChanged);
    if (bChanged) Axes()->ShowVisibleList(a, 1);
  }
  if (!m_bClearedMask)
    for (int a = 0; a < 2; ++a) ApplyRanks(a, pEntries[a], counts[a]);
  ApplyAutoExceptThreshold();
  CZRSuppression *pSuppression = m_pDatagrid->GetSuppression();
  int mode = pSuppression && pSuppression->GetThresholdInfo() ? pSuppression->GetThresholdInfo()->GetMode() : 0;
  if (mode == 1 || mode == 2) Build8020List(0, pEntries[0], counts[0]);
  if (mode == 1 || mode == 3) Build8020List(1, pEntries[1], counts[1]);
}

void CRemoteFilter::ApplyValues(const ZRDS_FILTER_RESULT &result) {
  CZRDataManager *pData = m_pDatagrid->GetDataManager();
  if (!pData) return;
  const std::vector<Entry> &rows = m_requests[0].entries, &columns = m_requests[1].entries;
  // An answer that does not match what was sent is not read past its ends.
  if (result.rows && result.rowCount == rows.size())
    for (size_t r = 0; r < rows.size(); ++r) {
      // Values of ranked members are not stored as cells; ApplyRanks uses them instead. A row's
      // values are indexed by column entry and a column's by row entry, yet both loops store under
      // the same row and column pair.
      if (!result.rows[r].values || rows[r].pMember->GetRankInfo()) continue;
      for (size_t c = 0; c < columns.size(); ++c)
        if (!columns[c].pMember->GetRankInfo())
          pData->StoreMemberValue(rows[r].pMember, columns[c].pMember, &result.rows[r].values[c]);
    }
  if (result.columns && result.columnCount == columns.size())
    for (size_t c = 0; c < columns.size(); ++c) {
      if (!result.columns[c].values || columns[c].pMember->GetRankInfo()) continue;
      for (size_t r = 0; r < rows.size(); ++r)
        if (!rows[r].pMember->GetRankInfo())
          pData->StoreMemberValue(rows[r].pMember, columns[c].pMember, &result.columns[c].values[r]);
    }
}

void CRemoteFilter::ApplyMasks(int a, const ZRDS_FILTER_LINE *pResults, DWORD nCount) {
  const std::vector<Entry> &entries = m_requests[a].entries;
  if (!pResults || nCount != entries.size()) return;
  for (size_t e = 0; e < entries.size(); ++e) {
    CAxisMember *pMember = entries[e].pMember;
    if (m_bHiddenCodeOne[a] && pMember->GetHidden() == 1) continue;
    const DWORD mask = pResults[e].mask;
    // Only a matched condition sets a code: a line no condition holds keeps
    // what the request left on it, a rank's cut among it, which kept ranks
    // would never put back.
    for (int i = 0; i < m_conditions.GetSize(); ++i) {
      // The first matching condition in list order wins and ends the loop. A mask of 5 matches
      // bits 0 and 2, and the condition with bit 0 gives the hide code. The range check keeps the
      // shift within 32 bits.
      auto *pCondition = static_cast<CConditionFilter *>(m_conditions[i]);
      if (pCondition->m_nBit >= 0 && pCondition->m_nBit < 32 && (mask & (1u << pCondition->m_nBit))) {
        pMember->SetHidden(pCondition->m_nHideCode, 1, 1);
        break;
      }
    }
    // Bit 0 alone decides the state, whatever condition set the code: 0 if it is set, else 1.
    pMember->SetSuppressionState((mask & 1) ? 0 : 1);
  }
}

void CRemoteFilter::ApplyLocalTests(int a, BOOL &bChanged) {
  CZRSuppression *pSuppression = m_pDatagrid->GetSuppression();
  CReportAxes *pAxes = Axes();
  if (!pSuppression) return;
  for (int k = 0; k < m_localOnly[a].GetSize(); ++k) {
    int index = int(m_localOnly[a][k]);
    int32_t hidden = pAxes->GetMemberHidden(a, index);
    // Goes in as the filter's flags and comes back holding the reasons the line qualifies for,
    // which the branches below read.
    int answer = m_nFlags;
    BOOL bQualifies = pSuppression->IsLineSuppressed(a, index, &answer) != 0;
    // A line already hidden changes its code only to a lower one, with the zero reason tried
    // before the exception ranges. A line still shown takes the exception code first if both
    // reasons hold.
    if (bQualifies && hidden != 0) {
      if ((answer & CZRSuppression::SUPPRESS_ZERO) && hidden > HIDE_ZERO_SUPPRESSED) {
        pAxes->SetMemberHidden(a, index, HIDE_ZERO_SUPPRESSED);
        bChanged = 1;
      } else if ((answer & CZRSuppression::SUPPRESS_EXCEPTION_RANGES) && hidden > HIDE_EXCEPTION_SUPPRESSED) {
        pAxes->SetMemberHidden(a, index, HIDE_EXCEPTION_SUPPRESSED);
        bChanged = 1;
      }
      if (answer & CZRSuppression::SUPPRESS_ZERO) pAxes->SetMemberSuppressionState(a, index, 0);
    } else if (bQualifies) {
      pAxes->SetMemberHidden(a, index,
                             (answer & CZRSuppression::SUPPRESS_EXCEPTION_RANGES) ? HIDE_EXCEPTION_SUPPRESSED
                                                                                  : HIDE_ZERO_SUPPRESSED);
      if (answer & CZRSuppression::SUPPRESS_ZERO) pAxes->SetMemberSuppressionState(a, index, 0);
      bChanged = 1;
    } else if (hidden != 0) {
      // The line no longer qualifies, so a code left from before is removed and it is shown again.
      if (CAxisMember *pMember = pAxes->GetMember(a, index, AXIS_LIST_ACTUAL)) pMember->SetHidden(0, 1, 1);
      pAxes->SetMemberSuppressionState(a, index, 1);
      bChanged = 1;
    }
  }
}

void CRemoteFilter::ApplyRanks(int a, const ZRDS_FILTER_LINE *pResults, DWORD nCount) {
  CZRDataManager *pData = m_pDatagrid->GetDataManager();
  const std::vector<Entry> &entries = m_requests[a].entries;
  const std::vector<Entry> &others = m_requests[1 - a].entries;
  if (!pData || !pResults || nCount != entries.size()) return;
  for (size_t e = 0; e < entries.size(); ++e) {
    CAxisMember *pMember = entries[e].pMember;
    if (!pMember->GetRankInfo() || !pResults[e].values || pMember->GetMemberKind() != MEMBER_KIND_TREE) continue;
    // The two arrays run in parallel: record o is the ranked member's value at entry o of the
    // other axis. They are built anew for each ranked member, and the other axis's untranslated
    // positions go along because those lines have no record.
    CPtrArray members;
    CArray<ZRDS_RESULT, ZRDS_RESULT &> records;
    for (size_t o = 0; o < others.size(); ++o) {
      members.Add(others[o].pMember);
      records.Add(const_cast<ZRDS_RESULT &>(pResults[e].values[o]));
    }
    pData->RankMemberWithValues(members, records, m_untranslated[1 - a], static_cast<CTreeMember *>(pMember),
                                m_pAxisRankInfo[a]);
  }
}

void CRemoteFilter::ApplyAutoExceptThreshold() {
  CMainDoc *pDocument = m_pDatagrid->GetDocument();
  CReportAxes *pAxes = Axes();
  // The threshold is set only when neither rows nor columns hold measures.
  if (!pDocument || !pDocument->IsAutoExcept() || pAxes->AxisHasMeasures(0) || pAxes->AxisHasMeasures(1)) return;
  m_pDatagrid->SetAutoExceptThreshold(CZRDatagrid::AutoExceptionThreshold(pDocument->GetAutoExceptSensitivity()));
}
