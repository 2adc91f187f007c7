// The calculation a custom set asks for, as calculated-category insertion
// hands it to the category compile forms, and the operand members of a
// selection grouped into one list per operand.
#pragma once

#include <vector>

#include "CString.h"
#include "Collections.h"
#include "wintypes.h"

class CDGSelections;
class CTreeMember;

// One list per operand, each an array of tree members; a list's first member
// is the operand member it stands for, the rest are the members of the
// other levels it spans.
class CMemberLists {
public:
  CMemberLists() = default;
  // The lists of the selected members of the axis; the built flag is set
  // once a list is made.
  CMemberLists(CDGSelections *pSelections, int nAxis);
  ~CMemberLists();
  CMemberLists(const CMemberLists &) = delete;
  CMemberLists &operator=(const CMemberLists &) = delete;

  int GetListCount() const { return m_lists.GetSize(); }
  // 0 for a list outside the range.
  int GetListSize(int nList) const;
  // Null for a list or member outside the range.
  CTreeMember *GetMember(int nList, int nMember) const;

  // Appends a list of the given members (CTreeMember pointers) and sets the
  // built flag; FALSE when memory ran out.
  BOOL AppendList(const CPtrArray &members);
  BOOL IsBuilt() const { return m_bBuilt; }

  // In the first list holding the member: the parent steps from the member
  // up to each member after it in the list, in turn; a member that is no
  // ancestor takes the walk to the top and ends the counting. FALSE when no
  // list holds the member.
  BOOL CountLevelsBetween(CTreeMember *pMember, int &nCount) const;

private:
  void BuildOneGroup(const CPtrArray &operands, const CPtrArray &selected);
  void BuildMemberCombinations(const std::vector<std::vector<CTreeMember *>> &groups, const CPtrArray &selected);

  CPtrArray m_lists;
  BOOL m_bBuilt = FALSE;
};

// Operation bits that insertion and the compile forms treat apart.
constexpr DWORD kCalcPercent = 0x20;
constexpr DWORD kCalcAverage = 0x100;
constexpr DWORD kCalcRank = 0x200;
constexpr DWORD kCalcAccumulate = 0x400;
constexpr DWORD kCalcPercentOfBase = 0x800;
constexpr DWORD kCalcAccumPercentOfBase = 0x1000;
constexpr DWORD kCalcIntersection = 0x2000;
constexpr DWORD kCalcGroup = 0x4000;
constexpr DWORD kCalcGrowth = 0x8000;

// Bit 0 of the constant flags: the second operand is the constant value.
constexpr DWORD kCalcOperandConstant = 1;

struct CCalcDefinition {
  // The operation, as the bits CalcFlagsToOpcode maps.
  DWORD dwFlags = 0;
  // Nonzero: one category per operand instead of one over all of them.
  BOOL bGroup = FALSE;
  // Nonzero: the second operand comes first.
  BOOL bSwapped = FALSE;
  DWORD dwConstantFlags = 0;
  double dConstant = 0.0;
  // The constant as the user wrote it; may be empty.
  CString strConstant;
  // The member that is the second operand, when it is not the constant.
  int nOperandAxis = 0;
  int nOperandIndex = 0;
  int nOperandLevel = 0;
  // Not owned; null when the axis selection itself is the operand list.
  CMemberLists *pMemberLists = nullptr;

  BOOL IsConstantOperand() const { return (dwConstantFlags & kCalcOperandConstant) != 0; }
};
