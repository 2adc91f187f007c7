// The two-dimensional charts' common base: bars, lines and the two charts
// that plot value pairs.
#pragma once

#include "ChartSettings.h"
#include "VZBase.h"

class CVZ2dBase : public CVZBase {
public:
  using CVZBase::CVZBase;

  // The base's attributes, then the background group, TitleInfo,
  // PrimaryAxis, ShowTies and ScrollInfo (neither for a scatter chart) and
  // StatLineInfo (not for a stacked bar chart), SecondaryAxis (the charts
  // of value pairs), then the class's own attributes; the reader reads them
  // all.
  int WriteXml(CXMLElement *pElement) override;
  void ReadXml(CXMLElement *pElement) override;

  // The data-value labels' font fitted to the chart; 0 until the looks
  // are built.
  virtual int SizeDataValueFont(CDC *) { return 0; }
  // The extent of an axis title; nothing until the title layout is built.
  virtual CSize MeasureAxisTitle(CDC *, int, const CRect &, BOOL) { return CSize(0, 0); }
  // Places an axis title box (left, top, right, bottom); 0 until the title
  // layout is built, the box left empty.
  virtual int PlaceAxisTitle(CDC *, int, const CRect &, INT16 *pOut, BOOL);

protected:
  // The class's own attributes on the chart element; none here.
  virtual std::vector<ChartSettings::Row> OwnRows() { return {}; }
};
