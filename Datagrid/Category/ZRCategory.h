// A category of the crosstab: what an axis member stands for. A cube
// category, a calculated category (an expression over others), a query's
// result or an entry of a custom set; it holds its expression, the cube
// category it resolves to, its own labels, format, extents, hidden code and
// rank settings, and reads and writes its attributes of the element its
// tree member or nesting group gives it.
#pragma once

#include <memory>
#include <vector>

#include "Blank.h"
#include "CString.h"
#include "CategoryExpression.h"
#include "Collections.h"
#include "EntityInterface.h"
#include "ObjectRoot.h"
#include "PrivateHeap.h"
#include "XMLDocument.h"
#include "wintypes.h"

class CAxisMember;
class CDGNamePool;
struct CCalcDefinition;
class CMainDoc;
class CRankInfo;
class CZRDatagrid;

// Raised by ReadXml when a RefId names a saved category id that the open
// cube does not hold; the element's reader decides what follows.
struct CUnknownCategoryIdException {
  DWORD id;
};

// Calculation kinds (a bit set; 0 = not resolved yet).
enum : DWORD {
  CALC_KIND_MEASURE = 1,  // added to CALC_KIND_SINGLE
  CALC_KIND_CONSTANT = 2,
  CALC_KIND_SINGLE = 4,
  CALC_KIND_LIST = 8,
  CALC_KIND_SHARE_OF = 16,
  CALC_KIND_OTHER = 32,
};

class CZRCategory : public CObject, public CPrivateHeapObject {
public:
  static constexpr DWORD kNoSingleId = 0xFFFFFFFFu;

  // Defaults only; an element reader fills the rest.
  CZRCategory() = default;
  // A cube category: a single-category expression of its id.
  CZRCategory(LONG kind, CCategoryInterface &category, CZRDatagrid &grid, LONG formatId, const CRankInfo *pRank,
              BOOL bLabelSet);
  // A query's result categories as a group list; hidden code 1 when hidden.
  CZRCategory(LONG kind, const CDWordArray &resultIds, CZRDatagrid &grid, const CStringArray *pLabels, LONG formatId,
              BOOL bHidden, const CRankInfo *pRank, BOOL bLabelSet);
  // A calculation on an axis member, or over the definition's member
  // lists; the labels are taken over (the given array is emptied). Without
  // a compiled expression the category has none.
  CZRCategory(LONG kind, CMainDoc &document, CAxisMember &member, const CCalcDefinition &calc, CStringArray &labels,
              LONG formatId, const CRankInfo *pRank, BOOL bLabelSet);
  CZRCategory(LONG kind, CMainDoc &document, const CCalcDefinition &calc, CStringArray &labels, LONG formatId,
              const CRankInfo *pRank, BOOL bLabelSet);
  // Every field but the owning set, the set entry and the blank rows; the
  // expression is shared, the rank settings copied.
  CZRCategory(const CZRCategory &other);
  CZRCategory &operator=(const CZRCategory &) = delete;
  ~CZRCategory() override;

  // 1 when the kind is known or resolved now, 0 without an expression or
  // when its ids cannot be collected. With a document, a single measure
  // adds CALC_KIND_MEASURE.
  int ResolveCalculationKind(CMainDoc *pDocument);
  // The ids of the id list right after the class byte: its status, or 11
  // when the expression does not start with one.
  int GetIdList(CDWordArray &ids) const;
  BOOL HasNoMissingCategories() const;
  // The own label at that index, else the cube category's text of its
  // dimension's label kind.
  const char *GetLabel(int index);
  void CopyFormat(const CZRCategory &other);
  BOOL HasBlankRows() const {
    CZRBlankProperties *pBlanks = m_propGroups.GetBlanks();
    return pBlanks && pBlanks->GetCount() > 0;
  }
  // The blank rows after the category's members; a copy starts without any.
  CZRCategoryPropGroups &GetPropGroups() { return m_propGroups; }

  // The category's attributes (and RankInfo and Blank children) of E.
  void WriteXml(CXMLElement *pElement, CDGNamePool &names) const;
  // Raises CUnknownCategoryIdException for an unknown saved id and a
  // "ZRX Load Error : " text for a malformed attribute.
  void ReadXml(CXMLElement *pElement, CZRDatagrid &grid);

  CZRCategoryExpression &GetExpression() { return m_expression; }
  const CZRCategoryExpression &GetExpression() const { return m_expression; }
  CCategoryProxy &GetCubeCategory() { return m_cubeCategory; }
  const CStringArray &GetLabels() const { return m_labels; }
  CStringArray &GetLabels() { return m_labels; }
  CRankInfo *GetRankInfo() const { return m_pRankInfo; }

  int32_t m_nSuppressionState = 2;
  int32_t m_bLabelSet = 0;
  int32_t m_nKind = 2;
  LONG m_nFormatId = -1;  // bit 31 set for a format read from a report
  int32_t m_nHidden = 0;
  int32_t m_bHasRank = 0;
  int32_t m_bPlain = 1;
  DWORD m_nSingleId = kNoSingleId;
  DWORD m_nCalcKind = 0;
  int16_t m_nRowExtent = -1;
  int16_t m_nColExtent = -1;
  int32_t m_bPrecedence = 0;
  BYTE m_nSetEntry = 0;  // one more than the custom set it was made for

private:
  BYTE GetClassByte() const;
  void SetRank(const CRankInfo *pRank);
  void TakeExpression(CZRCategoryExpression *pExpression);
  void TakeCalculation(const CZRCategoryExpression &compiled, CStringArray &labels, const CRankInfo *pRank);

  CStringArray m_labels;
  CZRCategoryExpression m_expression;
  CRankInfo *m_pRankInfo = nullptr;
  CCategoryProxy m_cubeCategory;
  CZRCategoryPropGroups m_propGroups;
};
