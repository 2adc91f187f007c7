// The one view of a report document, as far as the document and the report
// settings use it: the layout mode (which of a frame's three rectangles is
// in force) and the mode before the last change, the show-legend flag, the
// printable page size and the report's selections. Its frames and the
// ChartLayout element join it later, in place.
#pragma once

#include <memory>

#include "ObjectRoot.h"
#include "OwnerLink.h"
#include "wintypes.h"

class CMainDoc;

class CMainView : public CObject {
public:
  // The selections belong to the cross-tab model, which installs the maker
  // (a view made before that has none).
  using SelectionsMaker = CObject *(*)(CMainView *pView);
  static void SetSelectionsMaker(SelectionsMaker pfnMaker);

  // Layout mode 1, the mode before it remembered as previous.
  explicit CMainView(CMainDoc *pDoc = nullptr);
  ~CMainView() override;
  CMainView(const CMainView &) = delete;
  CMainView &operator=(const CMainView &) = delete;

  CMainDoc *GetDocument() const { return m_pDoc; }
  CObject *GetSelectionsObject() const { return m_pSelections; }
  const COwnerLink &GetOwnerLink() const { return *m_pOwnerLink; }

  // Sets the layout mode; with bRemember the previous one is kept.
  void SetLayoutMode(int nMode, BOOL bRemember);
  int GetLayoutMode() const { return m_nLayoutMode; }
  int GetPreviousLayoutMode() const { return m_nPreviousLayoutMode; }

  // The printable size in hundredths of an inch, (0, 0) until the document
  // gives one.
  void SetPageSize(int width, int height) {
    m_nPageSize[0] = width;
    m_nPageSize[1] = height;
  }
  void GetPageSize(int &width, int &height) const {
    width = m_nPageSize[0];
    height = m_nPageSize[1];
  }

  int32_t m_nLayoutMode = 0;
  int32_t m_nPreviousLayoutMode = 0;
  BOOL m_bShowLegend = FALSE;

private:
  CMainDoc *m_pDoc;
  CObject *m_pSelections = nullptr;
  std::unique_ptr<COwnerLink> m_pOwnerLink;
  int32_t m_nPageSize[2] = {0, 0};
};
