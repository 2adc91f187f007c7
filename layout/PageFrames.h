// The view's frames on the report page: every frame in the order it was
// added, the legend frames a second time, the tile style and the page
// rectangle. It keeps each chart that shows a legend linked to exactly one
// legend of its class (primary for pies and scatters, multi-line for
// multiple lines, row for clustered and stacked bars), making legends when
// a class has none and deleting a legend with its last chart.
#pragma once

#include <vector>

#include "Collections.h"
#include "wintypes.h"

class CFrame;
class CGraphFrame;
class CLegendFrame;
class CMainDoc;
class CMainView;

// The frames of a list in order, taken before any of them is deleted or
// the list changes.
template <class T> std::vector<T *> ListedFrames(const CTypedPtrList<CPtrList, T *> &list) {
  auto &walked = const_cast<CTypedPtrList<CPtrList, T *> &>(list);  // GetNext only reads
  std::vector<T *> frames;
  for (POSITION pos = walked.GetHeadPosition(); pos;)
    if (T *pFrame = walked.GetNext(pos)) frames.push_back(pFrame);
  return frames;
}

class CPageFrames {
public:
  CPageFrames();
  // Empties both lists; the frames belong to the view.
  ~CPageFrames();
  CPageFrames(const CPageFrames &) = delete;
  CPageFrames &operator=(const CPageFrames &) = delete;

  void SetOwner(CMainView *pView) { m_pOwner = pView; }
  CMainView *GetOwner() const { return m_pOwner; }
  // The owner view's document; null without an owner.
  CMainDoc *GetDocument() const;

  void AddFrame(CFrame *pFrame);
  // Appends to the legend list only (a legend read from a report).
  void AddLegend(CLegendFrame *pLegend) { m_legends.AddTail(pLegend); }
  CFrame *FindLayerFrame() const;
  CFrame *FindTitleFrame() const;

  static BOOL IsPrimaryLegend(const CFrame *pFrame);
  static BOOL GetLegendRowFlag(const CFrame *pFrame);
  CLegendFrame *FindPrimaryLegend() const;
  CLegendFrame *FindRowLegend(BOOL bMultiLine) const;
  // A single chart whose type shows a legend (pie, clustered or stacked
  // bar, multiple line, scatter).
  static BOOL HasLegendableChart(const CFrame *pFrame);

  // Links the chart to the legend of its class, making one when the class
  // has none; 0 when it cannot (no document, datagrid or axes, or no
  // memory), the lists then unchanged.
  BOOL CreateLegendFor(CGraphFrame *pGraph);
  // Links every legendable chart; with bKeepClasses 0 a lone row legend
  // may become the multi-line legend first.
  void LinkLegends(BOOL bKeepClasses);
  // 0 for a null frame or an out pointer that is null or already holds a
  // legend; else 1, *ppLegend the legend serving the chart (null if none).
  BOOL FindLegendOfGraph(CGraphFrame *pGraph, CLegendFrame **ppLegend) const;
  // The chart leaves its legend; a legend left without charts leaves both
  // lists and is deleted, else it is placed again beside the first chart.
  BOOL DetachGraphFrame(CGraphFrame *pGraph);
  // The page below the header, title and layer bar, above the footer.
  void GetFrameArea(CRect *pOut) const;

  // Makes the graph frames reach the page frame list of their view.
  static void InstallGraphFrameServices();

  // The lists in order (walking a list needs it writable).
  CTypedPtrList<CPtrList, CFrame *> &GetFrames() { return m_frames; }
  CTypedPtrList<CPtrList, CLegendFrame *> &GetLegends() { return m_legends; }

  int GetTileStyle() const { return m_nTileStyle; }
  void SetTileStyle(int nStyle) { m_nTileStyle = nStyle; }
  const CRect &GetPageRect() const { return m_pageRect; }
  void SetPageRect(const CRect &rect) { m_pageRect = rect; }

private:
  CMainView *m_pOwner = nullptr;
  CTypedPtrList<CPtrList, CFrame *> m_frames{10};
  CTypedPtrList<CPtrList, CLegendFrame *> m_legends{10};
  int32_t m_nTileStyle = 3;
  CRect m_pageRect{0, 0, 0, 0};
};
