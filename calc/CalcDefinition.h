// The calculation a custom set asks for, as calculated-category insertion
// hands it to the category compile forms, and the operand members of a
// nesting grouped into one list per operand. Both grow with that insertion;
// until then they hold what the compile forms read.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "wintypes.h"

class CTreeMember;

// One list per operand, each an array of tree members; a list's first member
// is the operand member it stands for, the rest are the members of the
// other levels it spans.
class CMemberLists {
public:
  CMemberLists() = default;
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

private:
  CPtrArray m_lists;
  BOOL m_bBuilt = FALSE;
};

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
