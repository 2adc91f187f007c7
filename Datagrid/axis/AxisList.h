// The lists through which an axis turns a position into a member: every
// member in axis order (actual), the members not hidden (visible), and under
// 80/20 suppression the kept members with their generated others members.
// Lists resolve lazily: positions are walked only as far as somebody asks,
// and a rebuild merely forgets what was resolved.
#pragma once

#include <vector>

#include "ObjectRoot.h"
#include "wintypes.h"

class CAxisMember;
class CReportAxis;
class CVisibleList;

enum : int { LIST_KIND_ACTUAL = 1, LIST_KIND_VISIBLE = 2, LIST_KIND_8020 = 3 };

class CAxisList : public CObject {
public:
  explicit CAxisList(CReportAxis *pAxis) : m_pAxis(pAxis) {}

  virtual int GetCount() = 0;
  // Null past the end and for a negative index.
  virtual CAxisMember *GetAt(int nIndex) = 0;
  virtual void Invalidate(BOOL bRelease, BOOL bFlag) = 0;
  virtual int ToActualIndex(int nIndex) { return nIndex; }
  // -1 when the actual position has no place in this list.
  virtual int FindDisplayIndex(int nActual, int /*nLowerBound*/) { return nActual; }
  virtual int Remove(int nIndex, int32_t nCode) = 0;
  virtual int GetListKind() = 0;
  virtual int GetStartLevels(int nIndex);
  virtual int GetEndLevels(int nIndex);
  // 0 without a member under a summary at the index (count then unchanged);
  // else count is the run of such members from the index on, and 1.
  virtual int CountSummaryRun(int nIndex, int &nCount, BOOL bFlag);
  virtual BOOL HasHiddenCode(int32_t nCode);

  CReportAxis *GetAxis() const { return m_pAxis; }

protected:
  CReportAxis *m_pAxis;
};

class CActualList : public CAxisList {
public:
  explicit CActualList(CReportAxis *pAxis) : CAxisList(pAxis) {}
  ~CActualList() override;
  CActualList(const CActualList &) = delete;
  CActualList &operator=(const CActualList &) = delete;

  int GetCount() override;
  CAxisMember *GetAt(int nIndex) override;
  // Resolved list members go back to their nest's pool (with bRelease or
  // not: nothing else holds them once the list forgets them).
  void Invalidate(BOOL bRelease, BOOL bFlag) override;
  int Remove(int nIndex, int32_t nCode) override;
  int GetListKind() override { return LIST_KIND_ACTUAL; }
  BOOL IsComplete() const { return m_bComplete != 0; }
  int GetResolvedCount() const { return m_nLast + 1; }

  void SetVisibleList(CVisibleList *pVisible) { m_pVisible = pVisible; }
  CVisibleList *GetVisibleList() const { return m_pVisible; }

protected:
  void ReleaseResolved();

  int32_t m_nLast = -1;
  int32_t m_bComplete = 0;
  std::vector<CAxisMember *> m_members;
  CVisibleList *m_pVisible = nullptr;
  int32_t m_nCount = -1;
};

class CVisibleList : public CAxisList {
public:
  CVisibleList(CReportAxis *pAxis, CAxisList *pBase);

  int GetCount() override;
  CAxisMember *GetAt(int nIndex) override;
  void Invalidate(BOOL bRelease, BOOL bFlag) override;
  int ToActualIndex(int nIndex) override;
  int FindDisplayIndex(int nActual, int nLowerBound) override;
  int Remove(int nIndex, int32_t nCode) override;
  int GetListKind() override { return LIST_KIND_VISIBLE; }
  int GetStartLevels(int nIndex) override;
  int GetEndLevels(int nIndex) override;
  BOOL HasHiddenCode(int32_t nCode) override;

  // Builds over another list (the axis's actual list in force).
  void SetBase(CAxisList *pBase);
  CAxisList *GetBase() const { return m_pBase; }

private:
  void Complete();

  int32_t m_nResolved = 0;
  int32_t m_bComplete = 0;
  CAxisList *m_pBase;
  // Visible position to actual position; -1 after the last visible member.
  std::vector<int32_t> m_map;
};

class C8020ActualList : public CActualList {
public:
  C8020ActualList(CReportAxis *pAxis, CAxisList *pBase);
  // The members shown are the base list's: none is released here.
  ~C8020ActualList() override { m_nLast = -1; }

  // The count of members, or -1 for none.
  int GetCount() override;
  CAxisMember *GetAt(int nIndex) override;
  // With bRestore the generated members are released and the base list is
  // put back as the axis's actual list; in every case the list deletes
  // itself, so the caller holds no pointer to it afterwards.
  void Invalidate(BOOL bRelease, BOOL bRestore) override;
  int GetListKind() override { return LIST_KIND_8020; }
  int GetStartLevels(int nIndex) override;
  int GetEndLevels(int nIndex) override;
  BOOL HasHiddenCode(int32_t nCode) override;

  // A null member with end levels and word -1 closes the list.
  void Append(CAxisMember *pMember, int32_t nEndLevels, int32_t nWord);
  void InsertAt(int nPosition, CAxisMember *pMember, CAxisMember *pNext, int32_t nEndLevels, int32_t nWord);
  int ReplaceWord(int32_t nKey, int32_t nValue, int nFrom);
  void CopyGenerated(const C8020ActualList &source);
  // The first position whose member has the member's key id; -1 (and
  // false) when none or the member is null.
  BOOL Contains(CAxisMember *pMember, int &nPosition);

  CAxisList *GetBase() const { return m_pBase; }
  const std::vector<CAxisMember *> &GetGenerated() const { return m_generated; }
  int32_t GetWord(int nIndex) const;

private:
  void Reset();
  void ReleaseGenerated();
  bool InRange(int nIndex) const { return nIndex >= 0 && nIndex < int(m_members.size()); }

  std::vector<CAxisMember *> m_generated;
  CAxisList *m_pBase;
  std::vector<int32_t> m_endLevels;
  std::vector<int32_t> m_words;
};
