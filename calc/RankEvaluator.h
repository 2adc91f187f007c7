// One ranking pass of a rank member: the operand's value for every member of
// the other axis (by one data-server query, or from values a server-side
// filter already fetched), sorted, cut to the rank settings' category count,
// given competition ranks (1, 2, 2, 4) that go into a new rank cache, with
// the governed members shown or hidden and the other axis sorted by rank.
//
// Members whose value could not be evaluated are error entries: they are
// appended after the sorted values, take part in no tie and never get a
// rank.
#pragma once

#include <vector>

#include "Collections.h"
#include "ZRValue.h"
#include "wintypes.h"

class CAxisMember;
class CRankCache;
class CRankInfo;
class CReportAxes;
class CZRByteStream;
class CZRDataManager;
class CZRDatagrid;
struct SortSettings;

// One member of the other axis and its result record (not owned).
struct AxisValue {
  CAxisMember *pMember = nullptr;
  ZRDS_RESULT *pResult = nullptr;
};

class CRankEvaluator {
public:
  // Where a pass puts its first rank and how far it walks the sorted values.
  struct RankRange {
    int start = 0;
    int step = 1;  // index step along the ascending values
    int firstRank = 1;
    int count = 0;
  };

  // What a governing pass does to the other axis besides ranking it: cut
  // and sort it (a refresh's pass), or leave which members it shows, and in
  // what order, as they stand (a pass a cell read asks for: the cells read
  // with it address the members by their places, and the cut shown is the
  // one the refresh's last pass made).
  enum class Layout { Apply, Keep };

  // The rank member at (axis, index) of the list; evaluated by one query
  // unless cached.
  CRankEvaluator(CZRDatagrid *pDatagrid, int nAxis, int nIndex, int nList, int nSortValue,
                 Layout layout = Layout::Apply);
  // The given rank member over the given records; a member the ranking
  // cannot take is removed from the records.
  CRankEvaluator(CZRDatagrid *pDatagrid, CAxisMember *pMember, CArray<AxisValue, AxisValue &> *pRecords,
                 int nSortValue);
  virtual ~CRankEvaluator();
  CRankEvaluator(const CRankEvaluator &) = delete;
  CRankEvaluator &operator=(const CRankEvaluator &) = delete;

  void Run(CRankInfo *pOverride);

  // Not re-ranked automatically and already holding a rank cache.
  BOOL IsCached() const;
  BOOL IsGoverning() const;
  // Governing, and free to hide, show and sort the other axis.
  BOOL AppliesLayout() const { return IsGoverning() && m_layout == Layout::Apply; }

  // Whether the intersection of the three key streams (each may be null)
  // can be evaluated by the data server.
  static BOOL CanEvaluate(const CZRByteStream *const streams[3]);

  // Entries for the members, parallel to the records; FALSE when memory
  // runs out.
  BOOL CollectResults(const CPtrArray &members, ZRDS_RESULT *pResults);
  // 1 descending, 2 ascending; the error entries follow the sorted values.
  void Sort(int nType);
  // Values tied with the one at `nStart`, walking by `nStep` and never past
  // the last value entry.
  int CountTies(int nStart, int nStep) const;
  RankRange ComputeRankRange() const;
  // FALSE when nothing can be ranked or no rank cache can be had.
  BOOL AssignRanks();
  void ApplyRankSort(CRankInfo *pOverride);
  // Whether a member of the other axis stands deeper than one level.
  BOOL HasNestedMembers() const;

  int GetValueCount() const { return int(m_values.size()); }
  int GetErrorCount() const { return int(m_errors.size()); }
  int GetEntryCount() const { return m_nEntries; }

protected:
  // Hands the other axis's new sort entry (by values, the rank member's
  // key), with the pass's sort value, to the axes' sort.
  virtual void ApplySortEntry(int nOtherAxis, const SortSettings &entry, int nSortValue);

private:
  void Bind(CZRDatagrid *pDatagrid, CAxisMember *pMember, int nAxis, int nList, int nSortValue);
  BOOL EvaluateByQuery();
  BOOL EvaluateFromValues(CArray<AxisValue, AxisValue &> *pRecords);
  // The operand stream and the current layer key; FALSE without a key.
  BOOL PrepareKeys(CZRByteStream &operand, CZRByteStream *&pLayerKey);
  // The entry for one member: its hide code saved and hidden when governing.
  void AddEntry(size_t i);
  void Clear();
  // The rank sort of the other axis, when it ranks and this member governs.
  void SortByRank(CRankInfo *pOverride);
  // A kept rank's cut and order, while its cache is current.
  void ApplyKeptRanks(CRankInfo *pOverride);

  CZRDatagrid *m_pDatagrid = nullptr;
  CZRDataManager *m_pData = nullptr;
  CReportAxes *m_pAxes = nullptr;
  int m_nEntries = 0;
  BOOL m_bSorted = 0;
  CRankInfo *m_pRankInfo = nullptr;
  int m_nAxis = 0;
  CAxisMember *m_pMember = nullptr;
  CRankCache *m_pRankCache = nullptr;
  int m_nList = 0;
  int m_nSortValue = 0;
  Layout m_layout = Layout::Apply;
  int32_t m_nHideCode = 2;
  std::vector<AxisValue> m_entries;
  // Per entry: the hide code it had before this pass, -1 when none saved.
  std::vector<int32_t> m_savedHidden;
  std::vector<AxisValue *> m_values;
  std::vector<AxisValue *> m_errors;
  // The result records of a query, owned.
  std::vector<ZRDS_RESULT> m_fetched;
};
