// The name pool: the names behind every id a saved report stores. A saved
// report must survive a rebuild of its cube, in which ids change while names
// stay. Saving registers every category (or level) whose id the report
// writes and writes the DataPool element: dimension names, and for each
// registered name its dimension and the id it had (its reference id).
// Loading opens the cube named by ZRDSConnection, reads DataPool, asks the
// data server to resolve every saved name in one request and maps reference
// ids to current ids; the model classes then read their ids through
// MapRefId.
#pragma once

#include <vector>

#include "CString.h"
#include "Collections.h"
#include "DGNamePoolExpressions.h"
#include "XMLString.h"
#include "zrds/ZrdsRecords.h"
#include "wintypes.h"

class CZRServerAPI;
class CZRDatagrid;
class CMainDoc;
class CXMLElement;
class CCategoryInterface;
class CLevelInterface;
class CCategory;

// The texts the load raises.
extern const char kNamePoolConnectionError[];  // "ZRDSConnection"
extern const char kNamePoolResolveError[];
constexpr int kNoSavedDataMessage = 30093;
constexpr int kRemoteMarkerMessage = 4535;  // "ZRDSRemote"
// DimIdx values a report may carry.
constexpr DWORD kMaxDimensionIndex = 255;
// Names one resolution call carries: its counts are 16-bit.
constexpr size_t kNamesPerResolveCall = 0xFFFF;

class CDGNamePool {
public:
  struct LevelInfo {
    CXMLString name;
    int32_t dimIndex = 0;
    DWORD levelId = 0;
  };
  // One registered name of a dimension.
  struct NameEntry {
    CString name;       // a level's carries "LC_" and "_LC" around it
    DWORD referenceId;
    BOOL bHasReference;  // written as "unknown" without one
    BOOL bLevel;         // registered as a level
  };

  CDGNamePool(CZRServerAPI *pSession, CZRDatagrid *pDatagrid);
  CDGNamePool(const CDGNamePool &) = delete;
  CDGNamePool &operator=(const CDGNamePool &) = delete;
  virtual ~CDGNamePool() = default;

  // ---- registration ----------------------------------------------------------
  int AddDimension(const char *pszName);
  int FindDimension(const char *pszName) const;
  CString GetDimensionName(int index) const;
  ZRDS_DIMENSION GetDimensionRecord(int index) const;
  // The name's index in its dimension's list, the existing one when the
  // name is known there; -1 for an empty name or a dimension index the pool
  // does not know.
  int AddCategoryName(int dimIndex, const char *pszName, DWORD referenceId);
  int AddLevelName(int dimIndex, const char *pszLevelName, DWORD levelId);
  int AddCategory(CCategoryInterface &category);
  int AddCategory(CCategory *pCategory);
  int AddCategoryId(DWORD id);
  int AddLevel(CLevelInterface &level);
  // A single category registers as that category; any other expression is
  // written as a CatExp into DataPool.
  void AddExpression(CZRByteStream &stream) { m_expressions.AddExpression(stream); }
  // Adds DataPool (and Filter) to the ZRDSConnection element.
  void WriteXml(CXMLElement *pConnection);

  // ---- loading ---------------------------------------------------------------
  // Opens the cube, reads DataPool and binds its names; raises on failure.
  void ReadXml(CXMLElement *pReport);
  BOOL MapRefId(DWORD &id) const;
  BOOL MapRefIdOrRoot(DWORD &id);
  void ResolveLevels();
  // The expression a RefId text names (see CDGExpressionTable), or null.
  CZRCategoryExpression *GetExpression(const char *pszText) { return m_expressions.GetExpression(pszText); }
  // Reads every CatExp of DataPool; the datagrid's heap is current meanwhile.
  void ReadExpressions(CXMLElement *pDataPool) { m_expressions.ReadExpressions(pDataPool); }
  CDGExpressionTable &GetExpressionTable() { return m_expressions; }
  void Clear();
  // The resolution request; 0 when nothing needed asking.
  LONG ResolveNames();
  BOOL BuildIdMap();

  // ---- what the pool holds ---------------------------------------------------
  int GetDimensionCount() const { return m_dimensionNames.GetSize(); }
  int GetNameCount(int dimIndex) const;
  const NameEntry *GetName(int dimIndex, int index) const;
  const CArray<LevelInfo, LevelInfo &> &GetLevels() const { return m_levels; }
  int GetIdMapCount() const { return m_idMap.GetCount(); }
  BOOL IsChanged() const { return m_bChanged; }

private:
  void OpenCube(CXMLElement *pConnection);
  void ReadDataPool(CXMLElement *pDataPool);
  CMainDoc *GetDocument() const;
  void SizeNameLists();
  // A name of a dimension, once per kind: a level and a category of the same
  // text are two names.
  int AddName(int dimIndex, const CString &name, DWORD referenceId, BOOL bLevel);
  void AppendFilterIds(int index, CDWordArray &filter);

  CZRServerAPI *m_pSession;
  CStringArray m_dimensionNames;
  std::vector<std::vector<NameEntry>> m_categoryNames;
  CArray<ZRDS_DIMENSION, ZRDS_DIMENSION &> m_resolvedDimensions;
  CArray<ZRDS_CATEGORY, ZRDS_CATEGORY &> m_resolvedCategories;
  CArray<LevelInfo, LevelInfo &> m_levels;
  // Kind, dimension index and name -> index in that dimension's list.
  CStringMap<int, int> m_nameIndex;
  CStringMap<int, int> m_dimensionIndex;
  CMap<DWORD, DWORD, DWORD, DWORD> m_idMap;
  BOOL m_bChanged = 0;
  CZRDatagrid *m_pDatagrid;
  CDGExpressionTable m_expressions;
};
