/*
 * Builds calculated categories from the selected members, names them and merges them into a report
 * axis. InsertCalculation drives the work: it counts the operands, then makes categories per
 * member or one over all lists, gathering them in a pointer array. Either way MakeLabels builds
 * four labels through a name builder and AddCategory creates the category. The array's categories
 * belong to this code until InsertIntoAxis turns them into roots of a nesting group, so a failure
 * before that deletes them. Failures travel as CALC_INSERT codes, with bad_alloc turned into
 * CALC_INSERT_NO_MEMORY where names and categories are built.
 */
#include "CalcInsertion.h"

#include <cstring>
#include <new>
#include <utility>

#include "AxisMember.h"
#include "CalcDefinition.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "MemberValueMap.h"
#include "MessageTables.h"
#include "NestingGroup.h"
#include "NumFormatAtom.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "Selections.h"
#include "Suppression.h"
#include "TreeMember.h"
#include "ZRByteStream.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

namespace {

// Ids of message texts. A lookup can give null, which the functions here report as
// CALC_INSERT_NO_TEXT.
constexpr UINT kGroupText = 6034;
constexpr UINT kNumberText = 6035;
constexpr UINT kEllipsisText = 6036;
constexpr UINT kOpenText = 6043;
constexpr UINT kCommaText = 6044;
constexpr UINT kCloseText = 6045;
constexpr UINT kMissingText = 12049;

constexpr int kInfixLimit = 1023;
// One less than the infix limit, which leaves room for a one-character closing text that
// JoinFunctionName adds after the join.
constexpr int kFunctionLimit = 1022;

// Which operations a name is built for.
enum Scope { kPerMember = 1, kCombined = 2, kBoth = 3 };

// The text is a message id. A function is written as word(a, b), the others with the text between
// the operands. The scope is a bit mask, so kBoth matches either kind of name.
struct Operator {
  DWORD bit;
  UINT text;
  bool function;
  Scope scope;
};

// Tried in this order; the first bit the flags hold names the operation.
constexpr Operator kOperators[] = {
    {0x01, 6038, false, kBoth},   {0x02, 6039, false, kBoth},    {0x04, 6040, false, kBoth},
    {0x08, 6041, false, kBoth},   {0x10, 6042, false, kBoth},    {0x20, 6031, true, kBoth},
    {0x40, 6029, true, kBoth},    {0x80, 6028, true, kBoth},     {0x4000, 6066, true, kBoth},
    {0x100, 6023, true, kBoth},   {0x200, 6046, true, kBoth},    {0x400, 6024, true, kPerMember},
    {0x2000, 6037, false, kCombined}, {0x8000, 6134, true, kBoth}, {0x800, 6047, true, kPerMember},
    {0x1000, 6048, true, kPerMember},
};

// An entry outside the asked scope is passed over, not treated as a match. Flags 0x400 alone
// therefore find nothing for a combined name, and with 0x2020 the entry for 0x20 wins because it
// stands earlier in the table.
const Operator *FindOperator(DWORD flags, Scope scope) {
  for (const Operator &op : kOperators)
    if ((flags & op.bit) && (op.scope & scope)) return &op;
  return nullptr;
}

// The names appended to out, within `limit` characters of out. Texts are
// single-byte, so the separator's characters are its bytes.
int JoinWithin(const CStringArray &names, const char *separator, int limit, CString &out) {
  // Looked up before anything is joined, so a missing ellipsis text fails the join even when all
  // names would fit.
  const char *ellipsis = LookupMessageText(kEllipsisText);
  if (!ellipsis) return CALC_INSERT_NO_TEXT;
  const int ellipsisLength = int(std::strlen(ellipsis));
  const int separatorLength = int(std::strlen(separator));
  for (int i = 0; i < names.GetSize(); ++i) {
    const CString &name = names[i];
    // Room counts what out already holds, so a function's word and opening text use up part of the
    // limit.
    const int room = limit - out.GetLength();
    if (i == 0) {
      if (name.GetLength() > room) {
        // With an empty out, limit 1023 and a three-character ellipsis, keep is 1019, and 1019 + 1
        // + 3 fills the limit exactly.
        int keep = room - ellipsisLength - 1;
        out += name.Left(keep > 0 ? keep : 0);
        out += " ";
        out += ellipsis;
        return CALC_INSERT_OK;
      }
      out += name;
      continue;
    }
    // The last name needs no reserve for an ellipsis after it, so it is tested on its own length
    // and the separator's alone.
    if (i == names.GetSize() - 1 && name.GetLength() + separatorLength < room) {
      out += separator;
      out += name;
      return CALC_INSERT_OK;
    }
    // Reached when the first name nearly fills the limit: not even a blank and the ellipsis fit,
    // so the names end without one.
    if (room < ellipsisLength + 1) return CALC_INSERT_OK;
    const int f = separatorLength + ellipsisLength + 1;
    if (room < f) {
      out += " ";
      out += ellipsis;
      return CALC_INSERT_OK;
    }
    // A name is added only if a blank and the ellipsis still fit after it. With limit 20,
    // separator ", " and ellipsis "...", f is 6. If out holds 10 characters, a middle name of 5
    // needs 11 and becomes ", ...", while one of 4 fits and leaves 4 for a later " ...".
    if (room < f + name.GetLength()) {
      out += separator;
      out += ellipsis;
      return CALC_INSERT_OK;
    }
    out += separator;
    out += name;
  }
  return CALC_INSERT_OK;
}

// The labels of a list's members from its last member to its first.
CString ListName(const CMemberLists &lists, int nList, int nKind) {
  // Lists run from the operand outwards to its ancestors, so reading backwards puts the outermost
  // label first: the list {C, A} is named "A.C".
  CString out;
  for (int j = lists.GetListSize(nList); j-- > 0;) {
    const char *label = lists.GetMember(nList, j)->GetLabel(nKind);
    // The dot depends on out being non-empty, not on the label, so a null label in the middle
    // still leaves its dot, as in "A..C".
    if (out.GetLength() > 0) out += ".";
    if (label) out += label;
  }
  return out;
}

// With several nesting groups a member can head more than one list; searching from the end picks
// the last of them. -1 when it heads none.
int LastListOf(const CMemberLists &lists, const CAxisMember *pMember) {
  for (int i = lists.GetListCount(); i-- > 0;)
    if (static_cast<const CAxisMember *>(lists.GetMember(i, 0)) == pMember) return i;
  return -1;
}

int JoinOperands(const Operator &op, const CStringArray &names, BOOL bPerMember, CString &out) {
  const char *text = LookupMessageText(op.text);
  if (!text) return CALC_INSERT_NO_TEXT;
  out.Empty();
  if (!op.function) {
    CString separator = " ";
    separator += text;
    separator += " ";
    return JoinInfixName(names, separator, out);
  }
  CString word = text;
  // A per-member rank has a blank between its word and the opening text; a combined rank does not.
  if (bPerMember && op.bit == kCalcRank) word += " ";
  return JoinFunctionName(names, word, out);
}

CZRDatagrid *GridOf(CReportAxes &axes) { return axes.GetDatagrid(); }

// The selected members themselves, blank rows left out.
std::vector<CAxisMember *> SelectedMembers(CDGSelections *pSelections, int nAxis) {
  // Unlike CMemberLists this keeps members of all kinds, and ancestors of other selected members
  // too. The selections and the axis must exist, which FirstSelectedAxis has established for
  // InsertCalculation.
  std::vector<CAxisMember *> out;
  for (const CDGAxisSelections::Node &node : pSelections->GetAxis(nAxis)->GetOrder())
    if (!node.pBlank && node.pMember) out.push_back(node.pMember);
  return out;
}

// Deletes the categories not yet handed to an axis.
void DeleteCategories(CZRDatagrid *pGrid, CPtrArray &categories) {
  // Makes the datagrid's heap current for the deletes, as AddCategory does when it creates the
  // categories.
  CCurrentHeapScope scope(pGrid->GetHeap());
  for (int i = 0; i < categories.GetSize(); ++i) delete static_cast<CZRCategory *>(categories[i]);
  categories.RemoveAll();
}

// Made on the datagrid's heap; a category the calculation gives no
// expression cannot be computed and is refused.
template <class Make> int AddCategory(CZRDatagrid *pGrid, CPtrArray &categories, Make &&make) {
  // The array takes over the category on success. On failure the new category is deleted here, but
  // earlier entries stay in the array for the caller to delete.
  CCurrentHeapScope scope(pGrid->GetHeap());
  CZRCategory *pCategory = nullptr;
  try {
    pCategory = make();
    if (!pCategory->GetExpression().GetStream()) {
      delete pCategory;
      return CALC_INSERT_NO_OPERAND;
    }
    pCategory->ResolveCalculationKind(pGrid->GetDocument());
    // The category becomes the array's in this last step, so the handler below can delete it
    // without leaving a dangling entry. If make() itself throws, the pointer is still null.
    categories.Add(pCategory);
  } catch (const std::bad_alloc &) {
    delete pCategory;
    return CALC_INSERT_NO_MEMORY;
  }
  return CALC_INSERT_OK;
}

// The categories as roots of a new group merged into the axis: before the
// given member, else after the member at (position, level) as the axis
// places a category, at the start for a position before the first and
// after the last member for one past the end.
int InsertIntoAxis(CReportAxes &axes, int nAxis, int nPosition, int nLevel, CPtrArray &categories,
                   CAxisMember *pBefore, BOOL bOffer, LONG nValue) {
  // Takes over the categories whatever the outcome, so callers must not delete them after this
  // call.
  CZRDatagrid *pGrid = GridOf(axes);
  CReportAxis *pAxis = axes.GetAxis(nAxis);
  CNestingGroup *pGroup = pAxis ? pAxis->NewNestingGroup(nullptr) : nullptr;
  if (!pGroup) {
    DeleteCategories(pGrid, categories);
    // A missing axis counts as no operand; an axis that gives no group counts as out of memory.
    return pAxis ? CALC_INSERT_NO_MEMORY : CALC_INSERT_NO_OPERAND;
  }
  // Nonzero means failure, and the categories are then still deleted through the array. After
  // success they are left to the group, and a failed InsertAt deletes just the group.
  if (pGroup->AddRootsFromCategories(categories)) {
    delete pGroup;
    DeleteCategories(pGrid, categories);
    return CALC_INSERT_NO_MEMORY;
  }
  CAxisMember *pAt = pBefore;
  int kind = CNestingGroup::MERGE_BEFORE;
  if (!pAt) {
    const int count = pAxis->GetMemberCount(AXIS_LIST_DISPLAYED);
    // Clamped to the displayed members. With 5 of them, position -1 gives member 0 with
    // MERGE_BEFORE, position 7 gives member 4 with MERGE_AFTER, and position 2 gives member 2 with
    // MERGE_AFTER.
    pAt = pAxis->GetMemberAtLevel(nPosition < 0 ? 0 : nPosition >= count ? count - 1 : nPosition, nLevel,
                                  AXIS_LIST_DISPLAYED);
    if (nPosition >= 0) kind = CNestingGroup::MERGE_AFTER;
  }
  int result = pAxis->InsertAt(pAt, pGroup, kind, bOffer, nullptr, nValue);
  if (result != 0) delete pGroup;
  return result;
}

}  // namespace

// Tries the axes in the order 0, 1, 2 and stops at the first with a nonzero count. Null selections
// give -1.
int FirstSelectedAxis(CDGSelections *pSelections) {
  for (int axis = 0; axis < 3; ++axis) {
    CDGAxisSelections *p = pSelections ? pSelections->GetAxis(axis) : nullptr;
    if (p && p->GetCount() > 0) return axis;
  }
  return -1;
}

int JoinInfixName(const CStringArray &names, const char *separator, CString &out) {
  try {
    out.Empty();
    return JoinWithin(names, separator, kInfixLimit, out);
  } catch (const std::bad_alloc &) {
    return CALC_INSERT_NO_MEMORY;
  }
}

int JoinFunctionName(const CStringArray &names, const char *word, CString &out) {
  const char *open = LookupMessageText(kOpenText);
  const char *comma = LookupMessageText(kCommaText);
  const char *close = LookupMessageText(kCloseText);
  if (!open || !comma || !close) return CALC_INSERT_NO_TEXT;
  try {
    CString separator = comma;
    separator += " ";
    // The word and the opening text go into out first, so JoinWithin counts them against the
    // limit.
    out = word;
    out += open;
    int result = JoinWithin(names, separator, kFunctionLimit, out);
    if (result != CALC_INSERT_OK) return result;
    // Added after shortened names too, so a name cut off by the ellipsis still ends with its
    // closing text. When a text is missing in the join, out is left with the unfinished name.
    out += close;
  } catch (const std::bad_alloc &) {
    return CALC_INSERT_NO_MEMORY;
  }
  return CALC_INSERT_OK;
}

std::unique_ptr<CString> GetOperandName(CReportAxes &axes, int nAxis, int nIndex, int nLevel, int nKind,
                                        int nListKind) {
  // Level 0 is the member at the index itself; other levels are looked up through
  // GetMemberAtLevel.
  CAxisMember *pMember = nLevel == 0 ? axes.GetMember(nAxis, nIndex, nListKind)
                                     : axes.GetMemberAtLevel(nAxis, nIndex, nLevel, nListKind);
  if (!pMember) return nullptr;
  auto out = std::make_unique<CString>();
  pMember->GetQualifiedLabel(*out, 0);
  if (!out->IsEmpty()) return out;
  CZRCategory *pCategory = pMember->GetCategory();
  if (!pCategory) return nullptr;
  // A null and an empty label both fall through to the next source.
  if (const char *text = pCategory->GetLabel(nKind); text && *text) {
    *out = text;
    return out;
  }
  // Id 0 means there is nothing to ask the server for. With a nonzero id the server's answer is
  // final: a failure returns null and the constant below is not tried.
  if (DWORD id = axes.GetMemberCategoryId(nAxis, nIndex, nLevel, 0)) {
    CZRServerAPI *pSession = GridOf(axes) ? GridOf(axes)->GetSession() : nullptr;
    // Kind 1 asks for text type 1; the other kinds ask for type 2.
    if (!pSession || pSession->GetText(*out, id, WORD(nKind == 1 ? 1 : 2)) != ZRS_OK) return nullptr;
    return out;
  }
  // A constant's key starts with its class byte 2.
  CZRByteStream *pKey = pMember->GetKey();
  if (pKey && pKey->GetLength() > 0 && pKey->GetData()[0] == 2) {
    const char *text = pCategory->GetLabel(0);
    *out = text ? text : "";
    return out;
  }
  return nullptr;
}

// Collects the first operand's name and, where the operation has one, the second's, then lets
// JoinOperands write them. First operand Sales, constant text 10 and an infix text "+" would give
// "Sales + 10", or "10 + Sales" when swapped.
int BuildMemberName(CReportAxes &axes, CAxisMember *pMember, const CCalcDefinition &calc, CString &out,
                    int nVariant, int nKind, int nList, int nListKind) {
  const Operator *op = FindOperator(calc.dwFlags, kPerMember);
  if (!op || !pMember) return CALC_INSERT_NO_OPERAND;
  try {
    CStringArray names;
    // Variant 0 names the real member even in a grouped calculation; the other variants put the
    // group text in its place.
    if (nVariant != 0 && calc.bGroup) {
      const char *group = LookupMessageText(kGroupText);
      if (!group) return CALC_INSERT_NO_TEXT;
      names.Add(group);
    } else {
      int list = -1;
      // A given list wins; otherwise the last list headed by the member is used. Without lists the
      // index stays -1, which keeps the next test from touching the null pointer.
      if (calc.pMemberLists) list = nList >= 0 ? nList : LastListOf(*calc.pMemberLists, pMember);
      if (list >= 0 && list < calc.pMemberLists->GetListCount()) {
        names.Add(ListName(*calc.pMemberLists, list, nKind));
      } else if (calc.dwFlags & kCalcRank) {
        // Rank names the member by its qualified label where the other operations use the plain
        // one, but just when no list names it.
        CString qualified;
        pMember->GetQualifiedLabel(qualified, nKind);
        names.Add(qualified);
      } else {
        const char *label = pMember->GetLabel(nKind);
        names.Add(label ? label : "");
      }
    }

    const BOOL bBase = (calc.dwFlags & (kCalcPercentOfBase | kCalcAccumPercentOfBase)) != 0;
    // Stays null for an accumulation, so its name holds a single operand.
    std::unique_ptr<CString> second;
    if (bBase) {
      // The percent-of-base bit takes the caller's list kind; for the accumulated form the kind
      // depends on explorer mode. Both look up the base at level 0, whatever nOperandLevel says.
      int listKind = (calc.dwFlags & kCalcPercentOfBase) ? nListKind : axes.IsExplorerMode() ? 1 : 0;
      second = GetOperandName(axes, calc.nOperandAxis, calc.nOperandIndex, 0, nKind, listKind);
    } else if (calc.dwFlags & kCalcAccumulate) {
    } else if (calc.IsConstantOperand()) {
      second = std::make_unique<CString>();
      // The user's own spelling comes first, in all variants. Without it variant 0 formats the
      // value with as many decimals as GetDecimalPlaces finds, and the others use the number
      // placeholder.
      if (!calc.strConstant.IsEmpty()) {
        *second = calc.strConstant;
      } else if (nVariant != 0) {
        const char *number = LookupMessageText(kNumberText);
        if (!number) return CALC_INSERT_NO_TEXT;
        *second = number;
      } else {
        CNumFormatAtom atom(0, 0, GetDecimalPlaces(calc.dConstant));
        atom.FormatValue(calc.dConstant, *second);
      }
    } else {
      second = GetOperandName(axes, calc.nOperandAxis, calc.nOperandIndex, calc.nOperandLevel, nKind, 0);
    }
    // Without a name the second operand is left out rather than named empty.
    if (second) {
      // A base stays second even when the calculation is swapped.
      if (calc.bSwapped && !bBase)
        names.InsertAt(0, *second);
      else
        names.Add(*second);
    }
    return JoinOperands(*op, names, TRUE, out);
  } catch (const std::bad_alloc &) {
    return CALC_INSERT_NO_MEMORY;
  }
}

// One name per list, joined in list order. Operations scoped to single members, such as
// accumulation, find no operator here and give CALC_INSERT_NO_OPERAND.
int BuildCombinedName(CReportAxes &, int, int, const CCalcDefinition &calc, CString &out, int nKind) {
  const CMemberLists *pLists = calc.pMemberLists;
  if (!pLists) return CALC_INSERT_NO_OPERAND;
  const Operator *op = FindOperator(calc.dwFlags, kCombined);
  if (!op) return CALC_INSERT_NO_OPERAND;
  try {
    CStringArray names;
    for (int i = 0; i < pLists->GetListCount(); ++i) {
      try {
        names.Add(ListName(*pLists, i, nKind));
      } catch (const std::bad_alloc &) {
        // Running out of memory for one list's name puts the missing text in its place and carries
        // on. If adding that throws as well, the outer handler ends the build.
        const char *missing = LookupMessageText(kMissingText);
        if (!missing) return CALC_INSERT_NO_TEXT;
        names.Add(missing);
      }
    }
    // Swapping has a meaning for exactly two names; with more, the list order stands.
    if (calc.bSwapped && names.GetSize() == 2) {
      CString first = names[0];
      names[0] = names[1];
      names[1] = first;
    }
    // The constant joins as second operand when there is a single list. An unwritten constant
    // becomes the number placeholder here and is not formatted from its value.
    if (calc.IsConstantOperand() && pLists->GetListCount() == 1) {
      if (!calc.strConstant.IsEmpty()) {
        names.Add(calc.strConstant);
      } else {
        const char *number = LookupMessageText(kNumberText);
        if (!number) return CALC_INSERT_NO_TEXT;
        names.Add(number);
      }
    }
    return JoinOperands(*op, names, FALSE, out);
  } catch (const std::bad_alloc &) {
    return CALC_INSERT_NO_MEMORY;
  }
}

namespace {

// Labels 0 to 3: the name (given, else the default), the defaults of
// `build` 1 and 2, and the default of `build` 0 again.
template <class Build>
int MakeLabels(CZRDatagrid *pGrid, const char *pszName, CString &defaultName, Build &&build, CStringArray &labels) {
  // A null name and an empty one are treated alike: the default is used.
  const BOOL bNamed = pszName && *pszName;
  try {
    CString name, second, third;
    int result = CALC_INSERT_OK;
    if (bNamed)
      name = pszName;
    else if ((result = build(name, 0, TRUE)) != CALC_INSERT_OK)
      return result;
    CCurrentHeapScope scope(pGrid->GetHeap());
    if ((result = build(second, 1, FALSE)) != CALC_INSERT_OK || (result = build(third, 2, FALSE)) != CALC_INSERT_OK)
      return result;
    if (bNamed && (result = build(defaultName, 0, FALSE)) != CALC_INSERT_OK) return result;
    // Added after all builds have succeeded, so a failing build leaves labels as it was. The order
    // matters, since the category receives them by index. With a given name X they are X, build 1,
    // build 2, build 0; without one, build 0 stands both first and last.
    labels.Add(name);
    labels.Add(second);
    labels.Add(third);
    labels.Add(bNamed ? defaultName : name);
  } catch (const std::bad_alloc &) {
    return CALC_INSERT_NO_MEMORY;
  }
  return CALC_INSERT_OK;
}

}  // namespace

// Appends one category for the member. On failure, entries already in the array stay there for the
// caller to delete.
int InsertMemberCalculation(CReportAxes &axes, int, CAxisMember *pMember, const CCalcDefinition &calc,
                            const char *pszName, LONG nFormatId, const CRankInfo *pRank, int nList,
                            CPtrArray &categories) {
  CZRDatagrid *pGrid = GridOf(axes);
  CMainDoc *pDocument = pGrid ? pGrid->GetDocument() : nullptr;
  if (!pDocument || !pMember) return CALC_INSERT_NO_OPERAND;
  CStringArray labels;
  CString defaultName;
  // Only the name itself names the operand by the given list.
  int result = MakeLabels(pGrid, pszName, defaultName, [&](CString &out, int variant, BOOL bName) {
    // The build number is the name variant here, with the label kind fixed at 0. When the list is
    // -1, BuildMemberName searches for one itself.
    return BuildMemberName(axes, pMember, calc, out, variant, 0, bName ? nList : -1, 0);
  }, labels);
  if (result != CALC_INSERT_OK) return result;
  const BOOL bNamed = pszName && *pszName;
  return AddCategory(pGrid, categories, [&] {
    return new CZRCategory(2, *pDocument, *pMember, calc, labels, nFormatId, pRank, bNamed);
  });
}

int InsertCombinedCalculation(CReportAxes &axes, int nSelectionAxis, const CCalcDefinition &calc,
                              const char *pszName, LONG nFormatId, const CRankInfo *pRank, CPtrArray &categories) {
  CZRDatagrid *pGrid = GridOf(axes);
  CMainDoc *pDocument = pGrid ? pGrid->GetDocument() : nullptr;
  if (!pDocument) return CALC_INSERT_NO_OPERAND;
  CStringArray labels;
  CString defaultName;
  int result = MakeLabels(pGrid, pszName, defaultName, [&](CString &out, int kind, BOOL) {
    // Here the build number is the label kind instead, because a combined name has no variants.
    return BuildCombinedName(axes, nSelectionAxis, nSelectionAxis, calc, out, kind);
  }, labels);
  if (result != CALC_INSERT_OK) return result;
  const BOOL bNamed = pszName && *pszName;
  return AddCategory(pGrid, categories,
                     [&] { return new CZRCategory(2, *pDocument, calc, labels, nFormatId, pRank, bNamed); });
}

// Runs in three stages: make the categories, merge them into the axis, then set the rank index for
// a rank over one operand. The axis inserted into can differ from the axis that holds the
// selection.
int InsertCalculation(CReportAxes &axes, int nAxis, int nPosition, int nLevel, const CCalcDefinition &calc,
                      CDGSelections *pSelections, const char *pszName, CAxisMember *pBefore, LONG nFormatId,
                      const CRankInfo *pRank, BOOL bOffer, LONG nValue) {
  const int selectionAxis = FirstSelectedAxis(pSelections);
  if (selectionAxis < 0) return CALC_INSERT_NO_SELECTION;
  CZRDatagrid *pGrid = GridOf(axes);
  CMainDoc *pDocument = pGrid ? pGrid->GetDocument() : nullptr;
  if (!pDocument) return CALC_INSERT_NO_OPERAND;

  LONG format = nFormatId;
  // Percent and growth results get a percent version of the requested format; if none can be made,
  // the requested format stays.
  if (calc.dwFlags & (kCalcPercent | kCalcGrowth)) {
    DWORD percent = CFormatRef(pDocument, DWORD(nFormatId)).NewPercentFormat(DWORD(nFormatId));
    if (percent != kNoFormat) format = LONG(percent);
  }

  const CMemberLists *pLists = calc.pMemberLists;
  std::vector<CAxisMember *> selected = SelectedMembers(pSelections, selectionAxis);
  // Given lists decide the operand count even when they are empty, so an empty set of lists ends
  // in CALC_INSERT_NO_OPERAND despite a selection.
  const int operands = pLists ? pLists->GetListCount() : int(selected.size());
  auto operand = [&](int i) -> CAxisMember * { return pLists ? pLists->GetMember(i, 0) : selected[size_t(i)]; };

  CPtrArray categories;
  int result = CALC_INSERT_OK;
  if (operands == 0) {
    return CALC_INSERT_NO_OPERAND;
  } else if (operands == 1) {
    result = InsertMemberCalculation(axes, selectionAxis, operand(0), calc, pszName, format, pRank, -1, categories);
  } else if (calc.bGroup) {
    // Stops at the first failure; the categories made before it are deleted below, so the axis
    // gets all of them or none.
    for (int i = 0; i < operands && result == CALC_INSERT_OK; ++i) {
      CCalcDefinition copy = calc;
      result = InsertMemberCalculation(axes, selectionAxis, operand(i), copy, pszName, format, pRank,
                                       pLists ? i : -1, categories);
    }
  } else {
    // Several operands without grouping need the member lists: with none, BuildCombinedName
    // returns CALC_INSERT_NO_OPERAND.
    result = InsertCombinedCalculation(axes, selectionAxis, calc, pszName, format, pRank, categories);
    if (result == CALC_INSERT_OK && pLists && pLists->IsBuilt()) {
      CAxisMember *pAt = axes.GetMemberAtLevel(nAxis, nPosition, nLevel, AXIS_LIST_DISPLAYED);
      // Starts at 0 because CountLevelsBetween adds to it, and stays 0 when no list holds the
      // member.
      int more = 0;
      if (pAt && pAt->GetMemberKind() == MEMBER_KIND_TREE)
        pLists->CountLevelsBetween(static_cast<CTreeMember *>(pAt), more);
      // Moves the insertion level out past the levels the list spans. If the member at the
      // position is C, its list is {C, A} and B lies between them, level 0 becomes 2. This has no
      // effect when pBefore is given.
      nLevel += more;
    }
  }
  if (result != CALC_INSERT_OK) {
    DeleteCategories(pGrid, categories);
    return result;
  }

  // A rank over one operand leads the axis's ranking; under 80/20
  // suppression the member it was inserted before is found again.
  const bool rank = (calc.dwFlags & kCalcRank) && operands == 1;
  CZRSuppression *pSuppression = pDocument->GetSuppression();
  const int mode = pSuppression && pSuppression->GetThresholdInfo() ? pSuppression->GetThresholdInfo()->GetMode() : 0;
  // Mode 1 applies to all axes, mode 2 to axis 0 and mode 3 to axis 1.
  const bool by8020 = rank && (mode == 1 || (mode == 2 && nAxis == 0) || (mode == 3 && nAxis == 1));
  CMemberValueMap remembered;
  remembered.Bind(&axes);
  // Must happen before the insertion, which can shift the displayed positions; the mark is tied to
  // the member now at nPosition.
  if (by8020) remembered.SetAt(nAxis, nPosition, AXIS_LIST_DISPLAYED, 1);

  result = InsertIntoAxis(axes, nAxis, nPosition, nLevel, categories, pBefore, bOffer, nValue);
  // No deletion here on failure: InsertIntoAxis has already dealt with the categories.
  if (result != CALC_INSERT_OK || !rank) return result;
  // The new category normally lands right after nPosition. If the marked member is found again at
  // position 5 instead of 3, the index becomes 6 rather than 4; if it is not found, this value
  // stands.
  int rankIndex = nPosition + 1;
  if (by8020) {
    DWORD value = 0;
    const int count = axes.GetMemberCount(nAxis, AXIS_LIST_DISPLAYED);
    for (int p = nPosition; p < count; ++p)
      if (remembered.LookupMember(nAxis, p, AXIS_LIST_DISPLAYED, value)) {
        rankIndex = p + 1;
        break;
      }
  }
  pGrid->SetRankIndex(nAxis, rankIndex, 0, 0);
  return CALC_INSERT_OK;
}
