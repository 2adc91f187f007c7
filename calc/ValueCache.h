// The cell-value caches of the data manager and the planning of a fetch.
//
// A cache keeps at most 10000 cells of one measure slot in one block of
// CZRValue records allocated once, finds them through two hash indexes keyed
// by the member key ids of the cell's row and column member, and recycles
// the least recently used record when full. Because the keys are key ids,
// a cached value belongs to a pair of members and survives re-sorting,
// hiding and suppression of the axes.
//
// On a miss the data manager grows a window of uncached cells around the
// missed one (CFetchWindow), adds the axes' summary strips, and lists what
// to fetch as rectangles (CFetchRegions).
#pragma once

#include <cstddef>

#include "Collections.h"
#include "ObjectRoot.h"
#include "ZRValue.h"
#include "wintypes.h"

class CAxisMember;
class CDGCache;
class CFormatList;
class CReportAxes;

// What a cache knows of the axes: key ids and counts. A null axes pointer
// gives key 0 and no members.
class CCellKeyMap {
public:
  explicit CCellKeyMap(CReportAxes *pAxes) : m_pAxes(pAxes) {}
  virtual ~CCellKeyMap() = default;

  DWORD RowKey(int nIndex, int nList) const { return KeyOf(m_nRowAxis, nIndex, nList); }
  DWORD ColumnKey(int nIndex, int nList) const { return KeyOf(m_nColumnAxis, nIndex, nList); }
  // The row axis 0 and the column axis 1 again.
  void ResetAxes() {
    m_nRowAxis = 0;
    m_nColumnAxis = 1;
  }
  CReportAxes *GetAxes() const { return m_pAxes; }

  // The serial id of the key buffer of the member at that position.
  virtual DWORD KeyOf(int nAxis, int nIndex, int nList) const;
  virtual int MemberCount(int nAxis, int nList) const;
  // The axis's last entry is a summary member (explorer mode, one level).
  virtual BOOL HasTrailingSummary(int nAxis) const;

private:
  CReportAxes *m_pAxes;
  int32_t m_nRowAxis = 0;
  int32_t m_nColumnAxis = 1;
};

// Results of a cache lookup (the data manager's value results).
enum : int { VC_VALUE = 0, VC_CACHED_NON_VALUE = 6, VC_ABSENT = 8 };

class CValueCache {
public:
  static constexpr int kCapacity = 10000;
  static constexpr int kExpectedEntries = 1024;

  CValueCache(CReportAxes *pAxes, CFormatList *pFormatList);
  ~CValueCache();
  CValueCache(const CValueCache &) = delete;
  CValueCache &operator=(const CValueCache &) = delete;

  // Builds the indexes and the block while none exists, every entry missing
  // and on the free list in block order; the block, or null.
  CZRValue *Reset();
  // The next nSize bytes of the block; null once it is used up.
  void *AllocEntry(size_t nSize);

  // 0 value, 6 cached non-value (status 0 included), 8 absent or missing;
  // absent writes status 7 into pOut and nothing else.
  int Lookup(int nRow, int nColumn, CZRValue *pOut, int nList, BOOL bWithFormat);
  int StoreResult(int nRow, int nColumn, const ZRDS_RESULT *pResult, int nList);
  int StoreValue(int nRow, int nColumn, const CZRValue *pValue, int nList);
  int StoreMemberValue(CAxisMember *pRowMember, CAxisMember *pColumnMember, const ZRDS_RESULT *pResult);
  // By keys, without touching the recency order.
  CZRValue *Find(DWORD rowKey, DWORD columnKey) const;
  BOOL IsCached(int nRow, int nColumn, int nList) const;
  void MarkMissing(DWORD rowKey, DWORD columnKey);
  // Drops the formats of the cells of a row (or column) line, keys in the
  // actual list.
  void ForgetLineFormats(BOOL bColumn, int nLine, int nCount);
  // Every cell of the member's line (other axis: actual list) becomes
  // missing, unless it holds an error. Axis 2 does nothing.
  void InvalidateMember(int nAxis, CAxisMember *pMember);
  void InvalidateMemberKey(int nAxis, DWORD memberKey);
  int SetGridSize(int nRows, int nColumns);
  void Clear();

  CCellKeyMap &GetKeyMap() { return *m_pKeyMap; }
  // Takes over a key map (the cache then asks it instead of the axes).
  void AdoptKeyMap(CCellKeyMap *pKeyMap);
  const CDGCache *GetIndex(BOOL bLongKeys) const { return bLongKeys ? m_pLongIndex : m_pShortIndex; }
  BOOL IsEmpty() const { return m_bEmpty; }
  // Most recently used first; null past the end.
  const CZRValue *GetMostRecent() const { return m_pMostRecent; }

private:
  // The entry of a key pair, or null.
  CZRValue *FindEntry(DWORD rowKey, DWORD columnKey) const;
  CZRValue *EntryForStore(DWORD rowKey, DWORD columnKey);
  CZRValue *TakeEntry();
  void EmptyEntries();
  // Links the chain first..last at the end of the free list.
  void AppendToFree(CZRValue *pFirst, CZRValue *pLast);
  void LinkAtHead(CZRValue *pEntry);
  void Unlink(CZRValue *pEntry);
  void DropIndexEntry(CZRValue *pEntry);

  BOOL m_bEmpty = 1;
  CDGCache *m_pLongIndex = nullptr;
  CDGCache *m_pShortIndex = nullptr;
  BYTE *m_pBlock = nullptr;
  CZRValue *m_pMostRecent = nullptr;
  CZRValue *m_pLeastRecent = nullptr;
  CZRValue *m_pFreeHead = nullptr;
  CZRValue *m_pFreeTail = nullptr;
  size_t m_nUsedBytes = 0;
  int32_t m_nCapacity = kCapacity;
  CCellKeyMap *m_pKeyMap = nullptr;
  // The given list, else the document's (asked each time: the document
  // deletes its list before the axes go).
  CFormatList *GetFormatList() const;
  CFormatList *m_pFormatList;
  CReportAxes *m_pAxes;
};

// The rectangles of one fetch: {left = first column, top = first row,
// right = last column + 1, bottom = last row + 1}.
class CFetchRegions {
public:
  struct Iterator {
    int32_t nRect = -1;  // -1 at the end
    int32_t nRowOffset = 0;
    int32_t nColumnOffset = 0;
    int32_t nHeight = 0;
    int32_t nWidth = 0;
    int32_t nTop = 0;
    int32_t nLeft = 0;
  };

  void Clear() { m_nCount = 0; }
  // An empty rectangle is not added (0); 1 when memory runs out.
  int AddRect(const CRect &rect);
  void Begin(Iterator &it) const;
  // The current cell, then the iterator moves on.
  void Next(Iterator &it, int &nRow, int &nColumn) const;
  BOOL IsEnd(const Iterator &it) const { return it.nRect < 0; }
  int GetCount() const { return m_nCount; }
  const CRect &GetRect(int i) const { return m_rects[i]; }

private:
  void Enter(Iterator &it, int nRect) const;
  CArray<CRect, CRect &> m_rects;
  int32_t m_nCount = 0;
};

// A rectangle of uncached cells grown around a missed cell.
class CFetchWindow {
public:
  // The one cell; bounds at the member counts of the list.
  void Init(int nRow, int nColumn, int nCapacity, CValueCache *pCache, int nList, BOOL bWithFormat);
  // Keeps the window near its start on a large grid (12 columns wide at
  // most, and rows for the rest of the capacity).
  void ClampBounds();
  // 1 when the step was kept.
  int GrowLeft(int n);
  int GrowRight(int n);
  int GrowUp(int n);
  int GrowDown(int n);
  CRect GetRect() const { return CRect(m_nLeft, m_nTop, m_nRight + 1, m_nBottom + 1); }
  int GetCellCount() const { return (m_nRight - m_nLeft + 1) * (m_nBottom - m_nTop + 1); }
  // The summary strips: 1 with their rectangle when wanted and uncached.
  int SummaryRow(CRect &rect);
  int SummaryColumn(CRect &rect);
  int Corner(CRect &rect);

private:
  // Moves one side; undoes it when out of bounds, over capacity, or the
  // new edge's first cell is cached.
  int Grow(int32_t &nSide, int nDelta, int nProbeRow, int nProbeColumn, BOOL bLow, int nBound);
  BOOL IsMissing(int nRow, int nColumn);

  CValueCache *m_pCache = nullptr;
  int32_t m_nTop = 0, m_nLeft = 0, m_nBottom = 0, m_nRight = 0;
  int32_t m_nCapacity = 0;
  int32_t m_nRowBound = 0, m_nColumnBound = 0;
  int32_t m_nLastRow = -1, m_nLastColumn = -1;
  int32_t m_nList = 0;
  BOOL m_bWithFormat = 0;
};
