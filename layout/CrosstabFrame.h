// The frame that shows the datagrid as a cross-tab: a grid of eight
// sections (row labels, column labels and their data, the pinned summary
// row and column with their data, and the corner of both). It switches its
// row labels between the standard and the financial layout, decides before
// every drawing whether the summary row and column are pinned, and reads
// and writes the "Crosstab" element.
//
// The border flag is carried by the element's "DrawBorder" and by the frame
// base's "FrameVisible": both are written, and on reading "DrawBorder" is
// read first and "FrameVisible" after it, so the latter wins when both are
// present.
#pragma once

#include "SectionFrame.h"

class CXMLElement;

class CXFrame : public CSectionFrame {
public:
  static constexpr DWORD kKind = 0x127;
  // The row labels' "Layout": standard, financial in mode 1, financial in
  // mode 0.
  enum { LAYOUT_STANDARD = 0, LAYOUT_FINANCIAL_SKIP = 1, LAYOUT_FINANCIAL_KEEP = 2 };

  CXFrame();
  ~CXFrame() override;

  // Adds a "Crosstab" element to the chart layout: the frame's attributes,
  // its fonts, then the frame base's attributes and children.
  void WriteXml(CXMLElement *pChartLayout) override;
  // Reads the "Crosstab" element; answers the frame base's answer.
  int ReadXml(CXMLElement *pElement, int nType) override;

  // ---- CSectionFrame ----
  // The pinned summaries are computed, then the sections are drawn: the
  // labels, the data, and in explorer mode the pinned summary sections.
  void PlaceFloatingSummaries(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags) override;
  BOOL GetAutoIndent() const override { return m_bAutoIndent; }
  BOOL GetFloatingSummaryColumn() const override { return m_bFloatingSummaryColumn; }
  BOOL GetFloatingSummaryRow() const override { return m_bFloatingSummaryRow; }
  // The fonts, the document, the summary flags, then the eight sections in
  // order; 0 at once when one cannot be made (the ones made stay).
  BOOL CreateSections() override;
  void BindSectionMaps() override;
  void LinkSections() override;
  // In explorer mode the data section fits its rows and columns to its
  // cells first, then the row and column labels fit their headers.
  void MeasureLayouts(CDC *pDC, BOOL bLastOnly) override;
  // The view's row-size map (column-size map), when it holds entries,
  // becomes the extent map of both row (column) label layouts.
  void InstallExtentMaps() override;

  int GetLayoutCode() const;
  // 1 financial skipping summaries, 2 financial keeping them, other codes
  // standard.
  void SetLayoutCode(int nCode);
  // Makes the row labels financial or standard (nothing when they already
  // are); 0 when the new layout cannot be made (the old one stays).
  BOOL ReplaceRowLayout(BOOL bFinancial);
  // Hides the pinned summary sections, then (explorer mode only) pins the
  // summary row with flag 1 and the column with flag 2 where they may.
  void ComputeFloatingSummaries(DWORD nFlags);

private:
  struct Flag {
    const char *pszName;
    BOOL CXFrame::*field;
    BOOL bDefault;
  };
  static const Flag kFlags[];
};
