// Which axis members the report's main view has selected, per axis, in
// selection order: the operand list of the operations that act on the
// selected categories. A selection is an axis member or one blank row of a
// member.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "AxisIterators.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CAxisMember;
class CDGSelections;
class CMainView;

class CDGAxisSelections : public CObject {
public:
  struct Node {
    CAxisMember *pMember;
    // The selected blank row, or null when the member itself is selected.
    CAxisMember *pBlank;
  };

  explicit CDGAxisSelections(CDGSelections *pOwner) : m_pOwner(pOwner) {}
  ~CDGAxisSelections() override { RemoveAll(); }
  CDGAxisSelections(const CDGAxisSelections &) = delete;
  CDGAxisSelections &operator=(const CDGAxisSelections &) = delete;

  int GetAxisIndex() const;
  // 1 when added; 0 when already selected or null.
  int Select(CAxisMember *pMember, int32_t nIndex, int32_t nLevel);
  int SetSelected(CAxisMember *pMember, BOOL bSelected);
  // A blank row selected on its own goes with its node, as a member does.
  void Deselect(CAxisMember *pMember);
  int GetCount() const { return int(m_positions.size()); }
  BOOL IsSelected(CAxisMember *pMember) const { return m_positions.count(pMember) != 0; }
  // The handle of the next selected member from nPosition on (blank-row
  // selections skipped); nPosition moves past it. Null at the end.
  CReportMemberInterface *NextHandle(int &nPosition);
  // As NextHandle, blank rows included: bBlank says which it is.
  CReportMemberInterface *NextHandleAt(int &nPosition, BOOL &bBlank);
  int GetHandleCount() const { return int(m_handles.size()); }
  int GetHandleReferences(CAxisMember *pMember) const;
  const std::vector<Node> &GetOrder() const { return m_order; }
  void RemoveAll();
  void ResetRanges();

  int32_t m_range[4] = {-1, 0, 0, 0};

private:
  struct Handle {
    CReportMemberInterface handle;
    int32_t nReferences;
  };

  CDGSelections *m_pOwner;
  [[maybe_unused]] int32_t m_nSpare = 0;
  // Member to its place in the order.
  std::unordered_map<CAxisMember *, size_t> m_positions;
  std::vector<Node> m_order;
  std::unordered_map<CAxisMember *, std::unique_ptr<Handle>> m_handles;
};

class CDGSelections : public CObject {
public:
  CDGSelections();
  ~CDGSelections() override;
  CDGSelections(const CDGSelections &) = delete;
  CDGSelections &operator=(const CDGSelections &) = delete;

  // Null outside 0..2.
  CDGAxisSelections *GetAxis(int nAxis) const;
  int GetCount() const;
  int ClearAll();
  int ResetRanges();
  BOOL SetView(CMainView *pView);
  CMainView *GetView() const { return m_pView; }

  // The selections a view owns (null for none).
  static CDGSelections *OfView(const CMainView *pView);

private:
  CDGAxisSelections *m_pAxes[3] = {nullptr, nullptr, nullptr};
  std::vector<void *> m_viewList;
  CMainView *m_pView = nullptr;
};

// Installs the maker the main view creates its selections with.
void InstallViewSelections();
