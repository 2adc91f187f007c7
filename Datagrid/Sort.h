// Sorting of an axis: each axis owns one sort controller that keeps its sort
// settings, reads and writes them as the SortController element of the
// ReportAxis element, and reorders the axis's member trees on request. The
// reordering only relinks siblings and the first member of nesting groups:
// no member is made or deleted.
//
// Members sort by the label of their category or by the cell values at the
// crossing with one member of the opposite axis (the sort key). In explorer
// mode the last member of every run (the summary) keeps its place.
#pragma once

#include <vector>

#include "AxisIterators.h"
#include "wintypes.h"

class CReportAxes;
class CReportAxis;
class CTreeMember;
class CNestingGroup;
class CXMLElement;
class CZRByteStream;
class CZRDatagrid;
class CZRRawBuffer;

enum : int32_t { SORT_BY_NONE = 0, SORT_BY_LABELS = 1, SORT_BY_VALUES = 2 };
enum : int32_t { SORT_ORDER_NONE = 0, SORT_DESCENDING = 1, SORT_ASCENDING = 2 };

// The settings of one axis as the axes exchange them, one record per axis
// index. The key is not owned by the record.
struct SortSettings {
  int32_t autoSort = 1;
  int32_t sortBy = SORT_BY_NONE;
  int32_t sortOrder = SORT_ORDER_NONE;
  CZRByteStream *sortKey = nullptr;
};

// One member with the value that sorts it; a missing value (no number in
// the cell) holds -1.0.
struct TreeValue {
  CTreeMember *member = nullptr;
  double value = 0.0;
  int16_t missing = 0;
};

// qsort-style answers: negative, 0, positive. Labels compare with ASCII
// letters folded to lower case, then by byte; a missing value sorts after
// every present one in both orders.
int CompareLabelsAscending(CTreeMember *a, CTreeMember *b);
int CompareLabelsDescending(CTreeMember *a, CTreeMember *b);
int CompareValuesAscending(const TreeValue &a, const TreeValue &b);
int CompareValuesDescending(const TreeValue &a, const TreeValue &b);

using LabelComparator = int (*)(CTreeMember *, CTreeMember *);
using ValueComparator = int (*)(const TreeValue &, const TreeValue &);
// Null when the pair asks for no sort.
LabelComparator ChooseLabelComparator(int32_t sortOrder);
ValueComparator ChooseValueComparator(int32_t sortOrder);

class CSortController {
public:
  CSortController(CReportAxis *pAxis, CZRDatagrid *pDatagrid);
  ~CSortController();
  CSortController(const CSortController &) = delete;
  CSortController &operator=(const CSortController &) = delete;

  BOOL IsSortable();
  // 0 when there was nothing to do or the sort ran; 1 when the walk could
  // not be had (order unchanged).
  int Sort();
  // Every sibling run of the axis in reverse order.
  void Reverse();
  // Moves the last member of the run starting at pFirst (and of every child
  // run met) to its sorted place; the run's new first member.
  CTreeMember *PlaceLastMember(CTreeMember *pFirst);
  // Whether the change to reporter mode places last members.
  BOOL PlacesLastMembers() const;
  // The record of this axis's index in the array of three.
  void GetSettings(SortSettings *pSettings) const;
  void ApplySettings(const SortSettings *pSettings, int nArgument);
  // A copy of the stream outside any private heap; null (or a failed copy)
  // leaves no key and turns a value sort off.
  void SetSortKey(const CZRByteStream *pStream);
  void Refresh();
  // The axis is rebuilt from scratch: no sort and no key.
  void Reset();
  // The SortController child of the ReportAxis element.
  void WriteXml(CXMLElement *pAxisElement);
  void ReadXml(CXMLElement *pAxisElement);

  int GetAxisIndex() const;
  int GetOppositeAxis() const { return GetAxisIndex() == 1 ? 0 : 1; }
  CReportAxis *GetAxis() const { return m_pAxis; }
  CReportAxes *GetReportAxes() const { return m_pAxes; }
  CZRDatagrid *GetDatagrid() const;
  CZRRawBuffer *GetSortKey() const { return m_pSortKey; }
  // The opposite axis's member whose cells sort this axis (actual list);
  // null when the key names none on the opposite axis's displayed list.
  CTreeMember *FindKeyMember();
  // The member's value at the key member, as the value sort reads it.
  TreeValue ReadValue(CTreeMember *pMember, CTreeMember *pKeyMember);
  // Relinks the axis's lists after a reordering.
  void ListsChanged();

  int32_t m_nAutoSort = 1;
  int32_t m_nSortBy = SORT_BY_NONE;
  int32_t m_nSortOrder = SORT_ORDER_NONE;
  int32_t m_bSorted = 0;
  BYTE m_bResortPending = 0;

private:
  CReportAxes *m_pAxes;
  CZRDatagrid *m_pDatagrid;
  CReportAxis *m_pAxis;
  CZRRawBuffer *m_pSortKey = nullptr;
};

// Collects and reorders the members of one walk of the axis.
class CSortHandler : public CIteratorHandler {
public:
  explicit CSortHandler(CSortController *pController);

  int OnNext(CReportMemberInterface &handle) override;
  BOOL IsSortHandler() const override { return 1; }

  BOOL HasComparator() const { return m_pLabelCompare || m_pValueCompare; }

private:
  int HandleLabel(CTreeMember *pMember);
  int HandleValue(CTreeMember *pMember);
  // Sorts the collected members and relinks them; the new first one.
  CTreeMember *SortRun(std::vector<CTreeMember *> &run);
  CTreeMember *SortValues(std::vector<TreeValue> &values);

  std::vector<CTreeMember *> m_members;
  std::vector<TreeValue> m_values;
  LabelComparator m_pLabelCompare = nullptr;
  ValueComparator m_pValueCompare = nullptr;
  BOOL m_bLabels;
  int32_t m_bReporterMode;
  CSortController *m_pController;
  BYTE m_bGroupOpen = 0;
  CNestingGroup *m_pCurrentGroup = nullptr;
  CTreeMember *m_pKeyMember = nullptr;
};

// The axes' sort handlers re-apply their order when due: rows and columns
// whose sort state is 2 (ranking) with bRankState, the others without.
void RefreshAxisSorts(CReportAxes *pAxes, BOOL bRankState);

// Relinks the members as one sibling run in the given order: the first one
// without a previous member, the last one without a next.
void LinkRun(const std::vector<CTreeMember *> &run);
