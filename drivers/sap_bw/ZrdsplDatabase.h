// The cube model of an open connection: what the driver has learned of the
// connection's cube (dimensions with their hierarchies, levels, measures and
// categories), keyed by the ids the model gives out, with the record classes
// of the schema rowsets and the restriction set the schema reader takes.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zrds/ZrdsRecords.h"
#include "ZrdsplPropertyText.h"
#include "oledb.h"
#include "wintypes.h"

class CZRDSPLDriver;
class CZRDSPLConnect;

using ZRDSPL_GUID = std::array<BYTE, 16>;

// Record type numbers, one per schema rowset.
enum : WORD {
  ZRDSPL_TYPE_CUBE = 1,
  ZRDSPL_TYPE_DIMENSION = 2,
  ZRDSPL_TYPE_MEASURE = 3,
  ZRDSPL_TYPE_HIERARCHY = 4,
  ZRDSPL_TYPE_LEVEL = 5,
  ZRDSPL_TYPE_MEMBER = 6,
  ZRDSPL_TYPE_PROPERTY = 7,
  ZRDSPL_TYPE_CATALOG = 8,
  ZRDSPL_TYPE_OTHER = 10,
};

// Object kinds of the category map; a name's leading digit.
enum : WORD {
  ZRDSPL_KIND_DIMENSION = 2,
  ZRDSPL_KIND_HIERARCHY = 4,
  ZRDSPL_KIND_LEVEL = 5,
  ZRDSPL_KIND_MEMBER = 6,
};

// Id counter start: ids 1 to 9 name nothing.
constexpr DWORD ZRDSPL_FIRST_OBJECT_ID = 10;

class CZRDSPLRecord {
 public:
  virtual ~CZRDSPLRecord() = default;
};

class CZRDSPLCube : public CZRDSPLRecord {
 public:
  std::string CATALOG_NAME, SCHEMA_NAME, CUBE_NAME, CUBE_TYPE;
  ZRDSPL_GUID CUBE_GUID{};
  std::string CREATED_ON, LAST_SCHEMA_UPDATE, SCHEMA_UPDATED_BY, LAST_DATA_UPDATE, DATA_UPDATED_BY,
      DESCRIPTION;
};

class CZRDSPLHierarchy : public CZRDSPLRecord {
 public:
  DWORD m_nHierarchyId = 0;
  DWORD m_nDimensionId = 0;
  LONG m_bDefault = 0;
  std::string CATALOG_NAME, SCHEMA_NAME, CUBE_NAME, DIMENSION_UNIQUE_NAME, HIERARCHY_NAME,
      HIERARCHY_UNIQUE_NAME;
  ZRDSPL_GUID HIERARCHY_GUID{};
  LONG DIMENSION_TYPE = 0;
  std::string HIERARCHY_CAPTION;
  LONG HIERARCHY_CARDINALITY = 0;
  std::string DEFAULT_MEMBER, ALL_MEMBER, DESCRIPTION;
  CZRDSPLPropertyTextRef m_pPropertyText;
};

// The copyable part of a dimension record.
struct ZRDSPL_DIMENSION_FIELDS {
  ZRDS_DIMENSION m_rec{};
  LONG m_bHasAllMember = 0;
  std::string CATALOG_NAME, SCHEMA_NAME, CUBE_NAME, DIMENSION_NAME, DIMENSION_UNIQUE_NAME;
  ZRDSPL_GUID DIMENSION_GUID{};
  LONG DIMENSION_ORDINAL = 0;
  std::string DIMENSION_CAPTION;
  LONG DIMENSION_TYPE = 0;
  LONG DIMENSION_CARDINALITY = 0;
  std::string DEFAULT_HIERARCHY, DESCRIPTION;
  std::string m_strRootMember;  // ALL_MEMBER or DEFAULT_MEMBER of the default hierarchy
  LONG IS_VIRTUAL = 0;
};

class CZRDSPLDimension : public CZRDSPLRecord, public ZRDSPL_DIMENSION_FIELDS {
 public:
  // The dimension's hierarchies by id; owned, never copied with the record.
  std::map<DWORD, std::unique_ptr<CZRDSPLHierarchy>> m_pMapHierarchyId;
};

class CZRDSPLMeasure : public CZRDSPLRecord {
 public:
  ZRDS_MEASURE m_rec{};
  std::string m_strFormat;        // the driver's format code (GetText type 5)
  std::string m_strFormatString;  // the provider's FORMAT_STRING
  std::string CATALOG_NAME, SCHEMA_NAME, CUBE_NAME, MEASURE_NAME, MEASURE_UNIQUE_NAME,
      MEASURE_CAPTION;
  ZRDSPL_GUID MEASURE_GUID{};
  LONG MEASURE_AGGREGATOR = 0, DATA_TYPE = 0, NUMERIC_PRECISION = 0, NUMERIC_SCALE = 0;
  std::string MEASURE_UNITS, DESCRIPTION, EXPRESSION;
};

class CZRDSPLLevel : public CZRDSPLRecord {
 public:
  ZRDS_LEVEL m_rec{};
  std::string CATALOG_NAME, SCHEMA_NAME, CUBE_NAME, DIMENSION_UNIQUE_NAME, HIERARCHY_UNIQUE_NAME,
      LEVEL_NAME, LEVEL_UNIQUE_NAME;
  ZRDSPL_GUID LEVEL_GUID{};
  std::string LEVEL_CAPTION;
  LONG LEVEL_NUMBER = 0, LEVEL_TYPE = 0, LEVEL_CARDINALITY = 0;
};

// A category: dimension root, hierarchy root, level, member or measure member.
class CZRDSPLObject : public CZRDSPLRecord {
 public:
  WORD m_nKind = 0;
  ZRDS_CATEGORY m_rec{};
  // Child ids with and without roll-up; empty optional until fetched.
  std::optional<std::vector<DWORD>> m_pChildrenRollup, m_pChildrenNoRollup;
  DWORD m_nParentId = 0;
  BYTE m_bHasShortText = 0, m_bHasLongText = 0, m_bHasDescription = 0;
  // Member-property texts; empty optional until fetched.
  std::optional<std::string> m_pShortText, m_pLongText, m_pDescription;
  LONG m_nLevelNumber = 0;
  std::string m_strUniqueName, m_strCaption, m_strHierarchyUniqueName;
};

class CZRDSPLCatalog : public CZRDSPLRecord {
 public:
  std::string CATALOG_NAME, DESCRIPTION;
};

// The restrictions handed to the schema reader: a tree operation and up to
// 32 restriction values in the schema rowset's standard order (numbered from
// 1), of which the first cRestrictions are passed.
class CZRDSPLRestrictions {
 public:
  static constexpr ULONG kMaxRestrictions = 32;
  CZRDSPLRestrictions();
  ~CZRDSPLRestrictions();
  CZRDSPLRestrictions(const CZRDSPLRestrictions &) = delete;
  CZRDSPLRestrictions &operator=(const CZRDSPLRestrictions &) = delete;

  // Restriction `number` (from 1) becomes the text; false when out of range
  // or out of memory.
  bool SetText(ULONG number, const std::string &text);
  // Restriction `number` (from 1) becomes a number of type VT_I4 or VT_UI4;
  // false when out of range.
  bool SetNumber(ULONG number, vqole::VARTYPE type, LONG value);

  WORD m_nTreeOp = 0;
  std::unique_ptr<vqole::VARIANT[]> pRgRestrictions;
  ULONG cRestrictions = 0;
};

// {id, kind} of a unique name.
struct ZRDSPL_NAME_ENTRY {
  DWORD id;
  DWORD kind;
};

// The two settings a cell value is converted with.
struct ZRDSPL_CELL_SETTINGS {
  DWORD missing;       // HALVORN_MISSING: an empty cell is status 2
  DWORD inaccessible;  // SuppressInaccessibleAsMissing: an error cell reads 0
};

// A connection number of the model and the model's use count when opened.
struct ZRDSPL_CONNECTION_NUMBER {
  WORD number;
  WORD useCount;
};

class CZRDSPLDatabase {
 public:
  explicit CZRDSPLDatabase(CZRDSPLDriver *driver);
  ~CZRDSPLDatabase();
  CZRDSPLDatabase(const CZRDSPLDatabase &) = delete;
  CZRDSPLDatabase &operator=(const CZRDSPLDatabase &) = delete;

  // The next object id; every object the model caches takes one.
  DWORD TakeObjectId() { return m_nNextObjectId++; }

  // ---- schema-rowset reader
  using RecordList = std::vector<std::unique_ptr<CZRDSPLRecord>>;
  // Reads a schema rowset into records of its type, at most `maximum` (no
  // limit for ZRDSPL_MAX_CHILD_RETRIEVE). S_OK with the records, or the
  // failing HRESULT (3 without a driver).
  HRESULT m_GetMemberRowset(const vqole::GUID &schema, CZRDSPLRestrictions *restrictions, WORD maximum,
                            WORD *count, RecordList *records);
  // Appends one record per row read; the count is of the rows read, so an
  // error inside a chunk leaves no empty records behind.
  HRESULT m_FetchObjList(vqole::IRowset *rowset, WORD type, WORD maximum, WORD *count, RecordList &list);
  // Fills the field of `record` that the column names, from its block.
  HRESULT m_GetStruct(WORD type, const BYTE *block, const vqole::DBCOLUMNINFO *column,
                      const vqole::DBBINDING *bindings, size_t index, CZRDSPLRecord *record);
  // 0 when the provider lists the schema rowset, else 3.
  WORD m_GetSchemaDefs(const vqole::GUID &schema);
  // Fills the MEMBERS restrictions selecting the members related to a cached
  // member by the set's tree operation; 0 or 3.
  WORD m_SetRestrictions(DWORD memberId, CZRDSPLRestrictions *restrictions);
  using HierarchyList = std::vector<std::unique_ptr<CZRDSPLHierarchy>>;
  // The dimension's hierarchies, at most `maximum`, read from the provider
  // the first time (each given an id and a root category) and from the cache
  // afterwards; 0 or 3.
  WORD m_GetHierarchyList(DWORD dimensionId, WORD maximum, WORD *count, HierarchyList *hierarchies);
  // Members directly under a hierarchy's root; 0 or 3.
  WORD m_GetHierarchyChildren(const CZRDSPLHierarchy *hierarchy, WORD *count);
  // Children of a cached member; 0 or 3.
  WORD m_CountMemberChildren(DWORD memberId, WORD *count);
  // The measure-format statement over the cached measures.
  std::string m_MeasureFormatQuery() const;
  // Fills the format texts of the cached measures from the provider's
  // formatted values; 0 or 3.
  WORD m_GetMeasureFormat();
  // The root category of a dimension, hierarchy or level by unique name: 0
  // with the record copied, 2 when there is none.
  WORD m_FindDimensionRoot(const std::string &name, DWORD dimensionId, ZRDS_CATEGORY *category);
  WORD m_FindHierarchyRoot(const std::string &name, DWORD dimensionId, ZRDS_CATEGORY *category);
  WORD m_FindLevelRoot(const std::string &name, DWORD dimensionId, ZRDS_CATEGORY *category);
  ZRDSPL_CELL_SETTINGS CellSettings() const { return {m_bMissing, m_bInaccessible}; }
  static void m_AddKindPrefix(WORD kind, std::string &name);
  static void m_SplitKindPrefix(WORD *kind, std::string &name);
  // The connection number the model logs with.
  WORD LogConnection() const;
  // Gives back the id taken last (a provisional id whose object was not found).
  void GiveBackObjectId() {
    if (m_nNextObjectId > ZRDSPL_FIRST_OBJECT_ID) --m_nNextObjectId;
  }

  vqole::ComPtr<vqole::IRowset> m_pIRowset;
  // Borrowed from the connection: the model never releases them.
  vqole::IDBCreateCommand *m_pIDBCreateCommand = nullptr;
  vqole::IDBSchemaRowset *m_pIDBSchemaRowset = nullptr;
  vqole::ICommandText *m_pICommandText = nullptr;
  std::string m_strDbmsName, m_strServer, m_strCatalog, m_strCube, m_strProvider;
  WORD m_nUseCount = 0;
  DWORD m_nDimensions = 0;
  WORD m_nMeasures = 0;
  WORD m_nLevels = 0;
  // 32-bit, so ids never wrap within a model; ids are 32-bit on the interface.
  DWORD m_nNextObjectId = ZRDSPL_FIRST_OBJECT_ID;
  ZRDS_DATABASE_HEADER m_pHeader{};
  WORD m_nKey = 0;
  WORD m_nQuoteChar = 0;
  WORD m_nMaxAxes = 0;
  DWORD m_nLocalCube = 0;
  WORD m_nProviderValue229 = 0;
  DWORD m_bSkipChildCount = 0;
  DWORD m_bMissing = 0;
  DWORD m_bInaccessible = 0;
  std::string m_strDbmsServerName, m_strDbmsVersion, m_strProviderFileName, m_strProviderVersion,
      m_strProviderOleDbVersion, m_strProviderFriendlyName;
  DWORD m_nMaxSessions = 0;
  std::map<WORD, std::unique_ptr<CZRDSPLConnect>> m_pConnections;
  std::map<DWORD, std::unique_ptr<CZRDSPLDimension>> m_pMapDimId;
  std::map<DWORD, std::unique_ptr<CZRDSPLMeasure>> m_pMapMeasureId;
  std::map<DWORD, std::unique_ptr<CZRDSPLLevel>> m_pMapLevelId;
  std::unordered_map<DWORD, std::unique_ptr<CZRDSPLObject>> m_pMapCatId;
  std::map<WORD, ZRDSPL_CONNECTION_NUMBER> m_pConnectionNumbers;
  std::unordered_map<std::string, ZRDSPL_NAME_ENTRY> m_pMapUniqueName;
  CZRDSPLDriver *m_pDriver;

 private:
  void DumpAndFreeCategories(WORD connection);
  // Counts the rows of a MEMBERS rowset without reading them; S_OK or the
  // failing HRESULT, logged with the line numbers of the caller.
  HRESULT CountMemberRows(CZRDSPLRestrictions &restrictions, WORD *count, int getLine, int nextLine,
                          int releaseLine);
  WORD FindRoot(DWORD id, ZRDS_CATEGORY *category);
};

// Copies a record of the given type into another of the same class (texts
// copied, GUIDs and a dimension's hierarchies left as the destination has
// them); returns the destination. Null or mismatched records are logged and
// nothing is copied.
CZRDSPLRecord *zrdsplCopyObject(CZRDSPLRecord *destination, const CZRDSPLRecord *source, WORD type);

// A new empty record of a schema type (a member record is of kind 6); null
// for a type without records.
std::unique_ptr<CZRDSPLRecord> zrdsplNewRecord(WORD type);

// Empties the owned texts (and a member's child lists) of one record.
void zrdsplFreeObjectTexts(WORD type, CZRDSPLRecord *record);

// The record type of a schema rowset GUID (10 for any other GUID).
WORD zrdsplGetSchemaType(const vqole::GUID &schema);

// The level of a dimension by its hierarchy unique name (case-sensitive) and
// level number: status 0 with the id, or 3 with 0 and message 92.
WORD zrdsplFindLevelId(CZRDSPLDriver *driver, WORD connection, DWORD dimensionId,
                       const char *hierarchyUniqueName, LONG levelNumber, DWORD *levelId);

// The measure format code of a provider-formatted sample and its value, into
// `out` when it fits `size` (terminator included). Returns 0.
WORD zrdsplDeriveMeasureFormat(const char *sample, double value, char *out, size_t size);
