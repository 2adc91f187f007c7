// Exception-highlighting definitions: named, ordered lists of value ranges,
// each range naming a style (a palette of the format list). A cell whose
// value falls into a range takes that range's style. A definition may be
// driven by one category line of the cross-tab: then every cell is tested
// with the value where its own line crosses the driving line, so one
// deciding cell styles a whole row or column.
//
// The format list creates the definitions while reading its element, owns
// them and writes them back. A range whose style is the current language's
// "Hidden style" hides lines when the report suppresses by exception.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CMainDoc;
class CXMLElement;
class CZRByteStream;
class CZRRawBuffer;

// The bounds a range read without them has: it holds every number.
constexpr double kExceptRangeHighest = 1e308;
constexpr double kExceptRangeLowest = -1e308;
// The message whose text names the style that hides lines.
constexpr UINT kHiddenStyleMessage = 4061;
// Only this many leading ranges are asked for hidden intervals.
constexpr int kHiddenRangeLimit = 5;

class CZRExceptRange : public CCmdTarget {
public:
  // False, and nothing read, for an element without a style: a range must
  // name what it applies.
  BOOL ReadXml(const CXMLElement *pElement);
  void WriteXml(CXMLElement *pParent) const;
  // Both bounds inclusive; NaN is inside no range.
  BOOL Contains(double value) const { return value >= m_dLow && value <= m_dHigh; }

  CString m_strStyle;
  double m_dHigh = 0.0;
  double m_dLow = 0.0;
};

class CZRException : public CCmdTarget {
public:
  explicit CZRException(CMainDoc *pDocument);
  ~CZRException() override;
  CZRException(const CZRException &) = delete;
  CZRException &operator=(const CZRException &) = delete;

  // False for an element without a name (the caller drops the definition).
  // A driving reference the name pool cannot resolve leaves the definition
  // driven without a key: it matches nothing and writes its saved text back.
  BOOL ReadXml(const CXMLElement *pElement);
  // Attributes into the element made for this definition, then the ranges.
  void WriteXml(CXMLElement *pElement) const;

  // A private copy of the stream on the process heap, or undriven for null.
  void SetDrivingLine(const CZRByteStream *pKey);
  // Re-finds the driving line in the actual list of the driving axis.
  bool RefreshDrivingLine();
  void SetDrivingIndex(int nIndex) { m_nDrivingIndex = nIndex; }
  double GetCellDouble(int nRow, int nColumn, int nList);
  double GetDrivenValue(int nAxis, int nIndex, int nOther, const CZRByteStream *pKey, int nList);
  bool GetDrivingCellValue(int nIndex, double *pOut, int bIndexIsActual);

  // The matching range's index and style (visible-list indexes), or -1 with
  // an empty style; -1 with the caller's style untouched without ranges.
  int FindRangeStyle(int nRow, int nColumn, CString &style);
  bool MatchValue(double value, CString &style, int nRow, int nColumn, int bIndexIsActual);
  bool MatchCell(int nRow, int nColumn, CString &style);
  bool IsDrivenFromOtherAxis(int nAxis) const;

  CZRExceptRange *GetRange(int i) const { return i >= 0 && i < m_ranges.GetSize() ? m_ranges[i] : nullptr; }
  int GetRangeCount() const { return m_ranges.GetSize(); }
  // Appends Low and High of each hiding range among the leading ranges.
  bool GetHiddenRanges(CArray<double> &out) const;
  // 0 nothing hides, 2 a driven definition hides, 3 cells are tested.
  int GetHideMode() const;

  const CString &GetName() const { return m_strName; }
  void SetName(const char *pszName) { m_strName = pszName; }
  int GetApplyTo() const { return m_nApplyTo; }
  BOOL IsDriven() const { return m_bDriven; }
  int GetDrivingAxis() const { return m_nDrivingAxis; }
  int GetDrivingIndex() const { return m_nDrivingIndex; }
  const CZRRawBuffer *GetDrivingKey() const { return m_pDrivingKey; }
  CMainDoc *GetDocument() const { return m_pDocument; }
  // Takes the range.
  void AddRange(CZRExceptRange *pRange) { m_ranges.Add(pRange); }

private:
  // The first range holding the value, or -1.
  int FindRange(double value) const;
  bool MatchDriven(int nRow, int nColumn, int bIndexIsActual, CString &style);
  void ResolveDrivingReference(const char *pszText);

  CMainDoc *m_pDocument;
  CString m_strName;
  BOOL m_bDriven = 0;
  int m_nApplyTo = 3;
  CTypedPtrArray<CPtrArray, CZRExceptRange *> m_ranges;
  CZRRawBuffer *m_pDrivingKey = nullptr;
  int m_nDrivingIndex = 0;
  int m_nDrivingAxis = 0;
  // The reference as read when it did not resolve, attribute and text.
  CString m_strUnresolvedAttribute;
  CString m_strUnresolvedText;
};
