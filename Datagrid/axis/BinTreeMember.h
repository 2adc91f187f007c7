// The "other" member standing for the categories that 80/20 suppression
// folds together. It borrows a place in its group's tree (its neighbours do
// not point at it) so that navigation from it goes on where they were.
#pragma once

#include "TreeMember.h"

class CCategoryCollectionProxy;

class CBinTreeMember : public CTreeMember {
public:
  CBinTreeMember();
  ~CBinTreeMember() override;

  int GetStartLevels(int n) override;
  int GetEndLevels(int n) override;
  CZRByteStream *GetKey() override { return BuildKey(); }
  void CopyKey(CZRRawBuffer &out) override;
  BOOL IsSingleCategory() override { return 0; }
  int GetMemberKind() override { return MEMBER_KIND_BIN; }
  int GetStartLevelsInNest(int n, int, CTreeMember **) override { return GetStartLevels(n); }
  int GetEndLevelsInNest(int n, int nGroupIndex, CTreeMember **members) override;
  BOOL IsExplorerGroup() override { return 0; }
  void InsertAfter(CTreeMember *pMember) override;

  void TakePositionOf(CTreeMember *pMember);
  void TakePositionBefore(CAxisMember *pMember);
  void SetCategories(CCategoryCollectionProxy &categories);
  // Null when it could not be made.
  CCategoryCollectionProxy *GetCategories() const { return m_pCategories; }

  int32_t m_bOpenLevel = 0;

private:
  void ClearOwnLinks();
  CCategoryCollectionProxy *m_pCategories = nullptr;
};
