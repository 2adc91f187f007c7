// Walks over axis members for the code that visits many of them (sorting,
// sets, format maintenance, selections, caches): the whole tree of one
// axis, the three axes in turn, the leaves of one axis, or the selected
// members of one axis. Each member reaches a handler as a small handle.
// Iterators hold plain pointers into the axes: they must not outlive a
// change of the nests they walk.
#pragma once

#include "ObjectRoot.h"
#include "wintypes.h"

class CAxisMember;
class CDGAxisSelections;
class CDGSelections;
class CReportAxes;
class CReportAxis;

// A member named with its axis and, when known, its position and level.
class CReportMemberInterface : public CObject {
public:
  static constexpr BYTE kLevelUnknown = 255;

  CReportMemberInterface() = default;
  CReportMemberInterface(CAxisMember *pMember, int32_t nAxis, int32_t nIndex = -1, BYTE nLevel = kLevelUnknown)
      : m_pMember(pMember), m_nAxis(nAxis), m_nIndex(nIndex), m_nLevel(nLevel) {}

  void Set(CAxisMember *pMember, int32_t nAxis, int32_t nIndex, BYTE nLevel);
  // Computed once from the member when unknown: its level counted from the
  // outermost level of its nest.
  BYTE GetNestLevel();
  int Assign(const CReportMemberInterface &other);
  const char *GetLabel(int nKind) const;

  CAxisMember *m_pMember = nullptr;
  int32_t m_nAxis = -1;
  int32_t m_nIndex = -1;
  BYTE m_nLevel = kLevelUnknown;
};

class CIteratorHandler {
public:
  virtual ~CIteratorHandler() = default;
  // A nonzero answer of OnFirst or OnNext stops the walk.
  virtual int OnFirst(CReportMemberInterface &handle) { return OnNext(handle); }
  virtual int OnNext(CReportMemberInterface &) { return 0; }
  virtual int OnDone() { return 0; }
  // The sort handler keeps generated 80/20 members out of its walks.
  virtual BOOL IsSortHandler() const { return 0; }
};

class CReportMemberIterator : public CObject {
public:
  virtual int GetCount() { return 0; }
  virtual int First(CReportMemberInterface &) { return 0; }
  virtual int Next(CReportMemberInterface &) { return 0; }
  virtual int Restart() { return 0; }
  virtual int Iterate(CIteratorHandler *) { return 0; }
  virtual int RemoveAxis(int) { return 0; }
  virtual int SetLevel(int) { return 0; }

  int32_t m_bDone = 0;
  int32_t m_nLevelFilter = -1;
};

class CAxisTreeIterator : public CReportMemberIterator {
public:
  CAxisTreeIterator(CReportAxes *pAxes, int nAxis);

  // 1 when no handler call stopped the walk, else 0; OnDone is called
  // either way.
  int Iterate(CIteratorHandler *pHandler) override;
  // The walk from the member: its subtree and the siblings after it.
  virtual int IterateFrom(CIteratorHandler *pHandler, CAxisMember *pMember);
  virtual int VisitSubtree(CAxisMember *pMember);
  virtual int Visit(CAxisMember *pMember);

protected:
  // Generated 80/20 members go to every handler but a sort handler, after
  // the tree; their answers are ignored.
  void VisitGenerated(CIteratorHandler *pHandler);

  CReportAxes *m_pAxes;
  int32_t m_nAxis;
  CReportAxis *m_pAxis;
  int32_t m_bFirstCall = 1;
  CIteratorHandler *m_pHandler = nullptr;
};

class CAxisLeafIterator : public CAxisTreeIterator {
public:
  using CAxisTreeIterator::CAxisTreeIterator;
  // Every leaf to OnNext, answers ignored, no OnFirst or OnDone: 1.
  int Iterate(CIteratorHandler *pHandler) override;
};

class CTreeIterator : public CReportMemberIterator {
public:
  explicit CTreeIterator(CReportAxes *pAxes);
  ~CTreeIterator() override;
  CTreeIterator(const CTreeIterator &) = delete;
  CTreeIterator &operator=(const CTreeIterator &) = delete;

  // Rows, columns, layers; the next axis only while no walk was stopped.
  int Iterate(CIteratorHandler *pHandler) override;
  // Later walks skip the axis: 1.
  int RemoveAxis(int nAxis) override;

private:
  int32_t m_nCurrent = 0;
  CAxisTreeIterator *m_pIterators[3] = {nullptr, nullptr, nullptr};
};

class CAxisSelectionIterator : public CReportMemberIterator {
public:
  CAxisSelectionIterator(CDGSelections *pSelections, int nAxis);

  int GetCount() override;
  int First(CReportMemberInterface &handle) override;
  int Next(CReportMemberInterface &handle) override;
  int Restart() override;
  int Iterate(CIteratorHandler *pHandler) override;
  int SetLevel(int nLevel) override;
  // Also gives the blank number of the selection; the handle then names
  // that blank of the member.
  virtual int NextAt(CReportMemberInterface &handle, int &nBlank);

private:
  CDGAxisSelections *m_pList = nullptr;
  // Index of the next selection in selection order; -1 before Restart.
  int32_t m_nPosition = -1;
};
