// The saved advanced subset: the categories of one dimension at chosen
// levels below a drill path, narrowed by saved find queries, by included
// and excluded attribute categories grouped by drill path, and by a value
// filter. Executing it composes category filters and runs them as one
// server query.
#pragma once

#include <memory>
#include <vector>

#include "Query.h"

class CCategoryFilter;
class CFilterElement;
class CValueFilter;

class CQualifyQuery : public CCategoryQuery {
public:
  explicit CQualifyQuery(CMainDoc *pDocument);

  void Execute() override;
  void WriteXml(CXMLElement *pParent) override;
  void ReadXml(CXMLElement *pElement) override;
  void GetDefaultName(CString &out) override;
  BOOL CanExecute() override;
  CQueryLevelResults *GetLevelResults() override;
  const char *GetElementName() const override { return "AdvancedSubset"; }

  int GetLevelCount() const { return m_pLevels ? m_pLevels->GetCount() : 0; }
  // The query's levels appended in order; with the flag only those that
  // resolve.
  void AddLevels(CLevelCollectionProxy &out, BOOL bOnlyResolvable);
  // Where the descendants start: the dimension's root, or its drill path
  // of the (qualify) drill path's label.
  void GetDrillPathCategory(CCategoryInterface &out, BOOL bQualify);
  void GetDimensionRoot(CCategoryInterface &out);
  CValueFilter *GetValueFilter();
  void RemoveCategory(CCategoryInterface &category, BOOL bExclude);

  BYTE m_bPrepared = 1;
  CString m_strDimensionLabel;
  CCategoryProxy m_drillPath;
  int32_t m_bNoDrillPath = 1;
  std::unique_ptr<CLevelCollectionProxy> m_pLevels;
  CCategoryProxy m_qualifyDrillPath;
  int32_t m_bNoQualifyDrillPath = 1;
  std::unique_ptr<CCategoryCollectionProxy> m_pInclude;
  std::unique_ptr<CCategoryCollectionProxy> m_pExclude;
  std::unique_ptr<CCategoryCollectionProxy> m_pDrillPaths;
  std::vector<BYTE> m_findKeys;
  std::vector<CQuery *> m_pendingFinds;  // not owned
  std::vector<int> m_includePositions;
  std::vector<int> m_excludePositions;
  LONG m_nValueFilterId = -1;

private:
  class CFilterBuild;
  void Reset();
  // New empty levels and category lists, no positions.
  void NewLists();
  void Prepare();
  // The dimension's drill paths: its root, then the root's non-rollup
  // children in order.
  void DrillPaths(std::vector<DWORD> &ids);
  BOOL HasRefinements() const;
  CFilterElement *ApplyRefinements(CFilterBuild &build, CFilterElement *pBase);
  CFilterElement *BuildFindFilters(CFilterBuild &build, CFilterElement *pBase);
  CFilterElement *BuildIncludeFilters(CFilterBuild &build, CFilterElement *pBase);
  CFilterElement *BuildExcludeFilters(CFilterBuild &build, CFilterElement *pBase);
  CFilterElement *ApplyIncludeLevels(CFilterBuild &build, CFilterElement *pFilter);
  // The query's deepest level that resolves, from the last: none (-1).
  int DeepestLevel();
};
