// What the class library and the cross-tab model need of the layout
// subsystem before it is built: the text-measuring font object, the view's
// layout mode and the owner link.
#pragma once

#include "CString.h"
#include "ObjectRoot.h"
#include "wintypes.h"

// The process-wide text-measuring font object. The layout subsystem gives
// it its logical-font and line-breaking operations; text length is what the
// class library measures with it.
class ZRFont : public CObject {
public:
  ZRFont() = default;
  // The length of a text in characters (one byte each in code page 1252).
  virtual int GetLength(CString text);
};

// The main view as the report settings reach it: its layout mode (0, 1 or
// 2), the mode remembered before the last change, and the show-legend flag.
// It owns the report's selections, created and deleted with it; their type
// belongs to the cross-tab model, which installs the maker (a view made
// before that has none).
class CMainView : public CObject {
public:
  using SelectionsMaker = CObject *(*)(CMainView *pView);
  static void SetSelectionsMaker(SelectionsMaker pfnMaker);

  CMainView();
  ~CMainView() override;
  CMainView(const CMainView &) = delete;
  CMainView &operator=(const CMainView &) = delete;
  CObject *GetSelectionsObject() const { return m_pSelections; }

  // Sets the layout mode; with bRemember the previous one is kept.
  void SetLayoutMode(int nMode, BOOL bRemember);
  int GetLayoutMode() const { return m_nLayoutMode; }
  int GetPreviousLayoutMode() const { return m_nPreviousLayoutMode; }

  int32_t m_nLayoutMode = 0;
  int32_t m_nPreviousLayoutMode = 0;
  BOOL m_bShowLegend = FALSE;

private:
  CObject *m_pSelections = nullptr;
};

// A one-word link to an owner: cleared at construction, set later.
class COwnerLink {
public:
  COwnerLink() = default;
  void SetOwner(void *pOwner) { m_pOwner = pOwner; }
  void *GetOwner() const { return m_pOwner; }

private:
  void *m_pOwner = nullptr;
};
