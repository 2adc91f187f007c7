// The base of every frame that shows datagrid data (the layer selector,
// single charts, legends, section frames): it holds the display axis maps
// that decide which rows, columns and layers the frame shows, created by
// the frame or attached from elsewhere, and the chart object of graph and
// compound frames.
#pragma once

#include "Collections.h"
#include "Frame.h"
#include "wintypes.h"

class CAxisMap;
class CAxisMapSet;
class CVZBase;

class CDataScrollFrame : public CFrame {
public:
  CDataScrollFrame();
  // The rectangle is not used: frames take theirs from the element read.
  explicit CDataScrollFrame(const CRect &rect);
  // ReleaseResources of this class (the owned set).
  ~CDataScrollFrame() override;

  // Creates the maps when the frame has none, then attaches as every
  // frame does.
  int SetView(CMainView *pView) override;

  // ---- operations appended by data-scroll frames, in order ----
  // Deletes the axis map set when the frame owns it.
  virtual void ReleaseResources();
  virtual void SetColorsAsPatterns(BOOL) {}
  // The first index of every page of the page rectangle: rows into
  // rowStarts, columns appended to columnStarts; answers the page count.
  // The flags are the label layouts' page options. Frames that do not
  // page answer 0.
  virtual int GetPageBreaks(CDC *pDC, const CRect &page, CArray<int, int> &rowStarts,
                            CArray<int, int> &columnStarts, int nStart, DWORD nFlags);
  virtual BOOL IsSingleRowChart() const { return 0; }
  virtual int ReservedQuery1() const { return 0; }
  virtual int ReservedQuery2() const { return 0; }
  virtual int ReservedQuery3() const { return 0; }
  virtual int ReservedQuery4() const { return 0; }
  virtual int ReservedQuery5() const { return 0; }

  // A new set for the view's document, owned by the frame and attached.
  BOOL CreateAxisMaps();
  // Stores the set and caches its three maps; with bOwn the frame deletes
  // it (a set owned before and replaced is deleted). Answers whether a set
  // is present.
  BOOL AttachAxisMaps(CAxisMapSet *pSet, BOOL bOwn = FALSE);
  CAxisMapSet *GetAxisMaps() const { return m_pAxisMaps; }
  // The cached map of axis 0 (rows), 1 (columns), 2 (layers); null else.
  CAxisMap *GetMap(int nAxis) const;

  // Not owned here: the frames that show charts decide its life.
  void SetChart(CVZBase *pChart) { m_pChart = pChart; }
  CVZBase *GetChart() const { return m_pChart; }
  BOOL IsCompound() const { return m_bCompound; }
  void SetCompound(BOOL bCompound) { m_bCompound = bCompound ? 1 : 0; }

  // ---- fields, in the frame's order ----
  CAxisMapSet *m_pAxisMaps = nullptr;
  BOOL m_bOwnsMaps = 0;
  CAxisMap *m_pRowMap = nullptr;
  CAxisMap *m_pColumnMap = nullptr;
  CAxisMap *m_pLayerMap = nullptr;
  // "FrameCompoundChart": the view sets it after making the frame.
  BOOL m_bCompound = 0;
  int32_t m_nWords[2] = {1, 1};
  CVZBase *m_pChart = nullptr;

protected:
  explicit CDataScrollFrame(DWORD nKind);
};
