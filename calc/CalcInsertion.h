// Calculated categories made from a calculation over the selected members
// and inserted into an axis, with the default names they are labelled by.
#pragma once

#include <memory>

#include "CString.h"
#include "Collections.h"
#include "wintypes.h"

class CAxisMember;
class CDGSelections;
class CRankInfo;
class CReportAxes;
struct CCalcDefinition;

// Results of insertion and of the name builders.
enum : int {
  CALC_INSERT_OK = 0,
  CALC_INSERT_NO_MEMORY = 1,
  CALC_INSERT_NO_OPERAND = 5,  // also: no known operation
  CALC_INSERT_NO_TEXT = 10,    // a message text is missing
  CALC_INSERT_NO_SELECTION = 11,
};

// The first of rows, columns and layers with a selection; -1 for none.
int FirstSelectedAxis(CDGSelections *pSelections);

// The names joined by the separator within 1023 characters; what does not
// fit ends in a blank and the ellipsis, or the separator and the ellipsis.
int JoinInfixName(const CStringArray &names, const char *separator, CString &out);
// "word(" the names joined by ", " ")" within 1022 characters.
int JoinFunctionName(const CStringArray &names, const char *word, CString &out);

// The qualified label of the member at (index, list), or of its ancestor at
// a level other than 0; failing that its category's text of the kind, then
// the data server's text of its category id. Null when none is had.
std::unique_ptr<CString> GetOperandName(CReportAxes &axes, int nAxis, int nIndex, int nLevel, int nKind,
                                        int nListKind);

// Default name of a calculation on one operand member. Variants 1 and 2 put
// placeholders for a grouped operand and an unwritten constant.
int BuildMemberName(CReportAxes &axes, CAxisMember *pMember, const CCalcDefinition &calc, CString &out,
                    int nVariant, int nKind, int nList, int nListKind);
// Default name of one calculation over all operand lists; 5 without lists.
int BuildCombinedName(CReportAxes &axes, int nAxis, int nSelectionAxis, const CCalcDefinition &calc, CString &out,
                      int nKind);

// One calculated category per member or one over all lists, appended (as
// CZRCategory pointers) to the categories to insert.
int InsertMemberCalculation(CReportAxes &axes, int nSelectionAxis, CAxisMember *pMember, const CCalcDefinition &calc,
                            const char *pszName, LONG nFormatId, const CRankInfo *pRank, int nList,
                            CPtrArray &categories);
int InsertCombinedCalculation(CReportAxes &axes, int nSelectionAxis, const CCalcDefinition &calc,
                              const char *pszName, LONG nFormatId, const CRankInfo *pRank, CPtrArray &categories);

// The calculation over the selected members as new categories of the axis,
// before pBefore when given, else after the member at (position, level);
// the last two values go to the axis's insertion.
int InsertCalculation(CReportAxes &axes, int nAxis, int nPosition, int nLevel, const CCalcDefinition &calc,
                      CDGSelections *pSelections, const char *pszName, CAxisMember *pBefore, LONG nFormatId,
                      const CRankInfo *pRank, BOOL bOffer, LONG nValue);
