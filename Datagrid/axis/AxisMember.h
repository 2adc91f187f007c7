// The interface every heading of the crosstab answers, whatever its kind:
// the axes, lists, iterators, sorting, ranking, sets and suppression ask only
// this. The answers here are those of a member kind that has nothing to say.
#pragma once

#include "CString.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CAxisNest;
class CNestingGroup;
class CNestingLevel;
class CRankCache;
class CRankInfo;
class CXMLElement;
class CZRByteStream;
class CZRCategory;
class CZRRawBuffer;

// Hide codes with a meaning of their own (others leave a member suppressible):
// 4 zero suppression; 8 suppression by the exception ranges of the hiding
// style, which the local suppression also asks for with flag 8.
enum : int32_t { HIDE_ZERO_SUPPRESSED = 4, HIDE_EXCEPTION_SUPPRESSED = 8 };

// Member kinds.
enum : int { MEMBER_KIND_BLANK = 0, MEMBER_KIND_TREE = 1, MEMBER_KIND_LIST = 2, MEMBER_KIND_BIN = 3 };

class CAxisMember : public CObject {
public:
  virtual CAxisMember *GetNext() { return nullptr; }
  virtual int GetStartLevels(int) { return 0; }
  virtual int GetEndLevels(int) { return 0; }
  virtual CNestingLevel *GetNestingLevel(int) { return nullptr; }
  virtual CNestingGroup *GetNestingGroup() { return nullptr; }
  virtual CAxisNest *GetAxisNest() { return nullptr; }
  virtual CAxisMember *GetAncestorAtLevel(int) { return this; }
  virtual const char *GetLabel(int) { return nullptr; }
  virtual void GetLevelLabel(CString &out, int, int) { out.Empty(); }
  virtual void GetQualifiedLabel(CString &out, int) { out.Empty(); }
  virtual int GetDepth() { return 0; }
  virtual int GetNestCount() { return 0; }
  virtual CZRByteStream *GetKey() { return nullptr; }
  virtual BOOL IsShown() { return 0; }
  virtual CZRCategory *GetCategory() { return nullptr; }
  virtual CRankInfo *GetRankInfo() { return nullptr; }
  virtual void InvalidateGroup() {}
  virtual int GetLevelFromBottom(int) { return 0; }
  virtual LONG GetRank(void *, LONG) { return 0; }
  virtual CRankCache *GetRankCache() { return nullptr; }
  virtual void ReRank() {}
  virtual DWORD GetKeyId() { return 0; }
  virtual int32_t GetHidden() { return 0; }
  virtual void SetHidden(int32_t, BOOL, BOOL) {}
  virtual int ClearHidden(int32_t, BOOL) { return 0; }
  virtual int32_t GetSuppressionState() { return 0; }
  virtual void SetSuppressionState(int32_t) {}
  // Nonzero when the key is a rank expression.
  virtual int GetRankExpression() { return 0; }
  virtual BOOL IsAutoReRank() { return 0; }
  virtual BOOL IsSuppressible() { return 0; }
  virtual BOOL IsRanked() { return 0; }
  virtual BOOL IsRankGoverning() { return 0; }
  virtual BOOL IsCalculatedInCube() { return 0; }
  virtual BOOL IsCalculated(BOOL) { return 0; }
  virtual void CopyKey(CZRRawBuffer &) {}
  virtual bool IsUnderSummary() { return false; }
  virtual bool IsWithinSummaryRun() { return false; }
  virtual BOOL IsSingleCategory() { return 0; }
  virtual int GetMemberKind() { return MEMBER_KIND_BLANK; }
  virtual CAxisMember *GetOwner() { return this; }
  virtual int GetBlankIndex() { return 0; }
  virtual LONG GetFormatId() { return 0; }
  virtual void SetFormatId(LONG) {}
  virtual int GetExtent(int) { return 0; }
  virtual void SetExtent(int, int) {}
  virtual CAxisMember *FindAncestorByCategoryId(DWORD) { return nullptr; }
  virtual BOOL HasSummaryAncestor(BOOL) { return 0; }
  virtual void WriteXml(CXMLElement *) {}
  virtual void ReadXml(CXMLElement *) {}
};
