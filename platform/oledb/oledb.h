// The OLE DB for OLAP layer the driver talks to: reference-counted interfaces,
// the per-thread COM start and end, the root enumerator with its sources
// rowset, display-name parsing and binding, and per-thread error records.
// Providers join by registering themselves (RegisterProvider); the enumerator
// lists every registered provider and binds its parse name to a data source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wintypes.h"

namespace vqole {

using WCHAR = char16_t;  // UTF-16 code unit, as the interfaces define it
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR *;
using LPCOLESTR = const OLECHAR *;
using BSTR = OLECHAR *;  // length-prefixed, NUL-terminated, SysAllocString

// ---------------------------------------------------------------- results
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);
constexpr HRESULT DB_E_BADACCESSORHANDLE = static_cast<HRESULT>(0x80040E00u);
constexpr HRESULT DB_E_BADROWHANDLE = static_cast<HRESULT>(0x80040E04u);
constexpr HRESULT DB_E_OBJECTOPEN = static_cast<HRESULT>(0x80040E05u);
constexpr HRESULT DB_E_BADORDINAL = static_cast<HRESULT>(0x80040E55u);
constexpr HRESULT DB_E_ERRORSOCCURRED = static_cast<HRESULT>(0x80040E21u);
constexpr HRESULT DB_SEC_E_AUTH_FAILED = static_cast<HRESULT>(0x80040E4Du);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DB_E_NOTABLE = static_cast<HRESULT>(0x80040E37u);
constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14u);
constexpr HRESULT DB_E_NOCOMMAND = static_cast<HRESULT>(0x80040E0Cu);
constexpr HRESULT DB_E_BADBINDINFO = static_cast<HRESULT>(0x80040E08u);
constexpr HRESULT DB_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040E53u);
constexpr HRESULT DB_E_ALREADYINITIALIZED = static_cast<HRESULT>(0x80040E52u);
constexpr HRESULT DB_E_BADSTARTPOSITION = static_cast<HRESULT>(0x80040E7Eu);
constexpr HRESULT DB_E_CANTCONVERTVALUE = static_cast<HRESULT>(0x80040E07u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);

constexpr HRESULT DB_S_ENDOFROWSET = 0x00040EC6;
constexpr HRESULT DB_S_ERRORSOCCURRED = 0x00040EDA;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The system text of a result code, as the message table gives it (empty
// when the code has none).
std::string HResultMessage(HRESULT hr);

// ---------------------------------------------------------------- identifiers
#pragma pack(push, 1)
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
#pragma pack(pop)
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID &;
using REFCLSID = const CLSID &;
using REFGUID = const GUID &;

// Compares all 16 bytes.
bool operator==(const GUID &a, const GUID &b);

extern const IID IID_IUnknown;
extern const IID IID_IMoniker;
extern const IID IID_IParseDisplayName;
extern const IID IID_ISourcesRowset;
extern const IID IID_IRowset;
extern const IID IID_IAccessor;
extern const IID IID_IErrorInfo;
extern const IID IID_IErrorRecords;
extern const IID IID_IDBInitialize;
extern const IID IID_IDBProperties;
extern const IID IID_IDBCreateSession;
extern const IID IID_IDBCreateCommand;
extern const IID IID_IDBSchemaRowset;
extern const IID IID_ICommandText;
extern const IID IID_IDBInfo;
extern const IID IID_ICommand;
extern const IID IID_IColumnsInfo;
extern const IID IID_IMDDataset;
extern const CLSID CLSID_OLEDB_ENUMERATOR;
extern const CLSID CLSID_ADO_CONNECTION;
extern const IID IID__Connection;

// Property sets and command dialects.
extern const GUID DBPROPSET_DBINIT;
extern const GUID DBPROPSET_DATASOURCE;
extern const GUID DBPROPSET_DATASOURCEINFO;
extern const GUID DBGUID_DEFAULT;
extern const GUID MDGUID_MDX;

// Schema rowsets of the OLAP providers.
extern const GUID DBSCHEMA_CATALOGS;
extern const GUID MDSCHEMA_CUBES;
extern const GUID MDSCHEMA_DIMENSIONS;
extern const GUID MDSCHEMA_HIERARCHIES;
extern const GUID MDSCHEMA_LEVELS;
extern const GUID MDSCHEMA_MEASURES;
extern const GUID MDSCHEMA_PROPERTIES;
extern const GUID MDSCHEMA_MEMBERS;

// ---------------------------------------------------------------- strings
BSTR SysAllocString(LPCOLESTR text);
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// 8-bit text (code page 1252) to and from UTF-16. Characters outside the
// code page become '?'.
std::u16string AnsiToWide(const char *text);
std::string WideToAnsi(const WCHAR *text, size_t count);

// ---------------------------------------------------------------- variants
using VARTYPE = WORD;
using SCODE = LONG;
enum : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
  VT_BSTR = 8, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_DECIMAL = 14, VT_I1 = 16,
  VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21, VT_INT = 22, VT_UINT = 23,
};
// Currency: a 64-bit integer of ten-thousandths.
struct CY {
  LONGLONG int64;
};
// A 96-bit unsigned integer with a sign and a power-of-ten scale (0-28). It
// takes the whole 16 bytes of a VARIANT, its first word being the type.
struct DECIMAL {
  WORD wReserved;
  BYTE scale;
  BYTE sign;  // 0x80 negative
  ULONG Hi32;
  ULONGLONG Lo64;
};
static_assert(sizeof(DECIMAL) == 16);
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    SHORT iVal;
    USHORT uiVal;
    signed char cVal;
    BYTE bVal;
    INT intVal;
    UINT uintVal;
    float fltVal;
    double dblVal;
    double date;
    CY cyVal;
    SCODE scode;
    SHORT boolVal;
    BSTR bstrVal;
  };
};
static_assert(sizeof(VARIANT) == 16);
void VariantInit(VARIANT *v);
HRESULT VariantClear(VARIANT *v);  // frees a VT_BSTR, leaves VT_EMPTY
// A deep copy (a new BSTR for a text); dest is cleared first.
HRESULT VariantCopy(VARIANT *dest, const VARIANT *src);
// Converts src to type vt into dest (which may be src itself): between the
// numeric types (range checked: DISP_E_OVERFLOW), to and from VT_BSTR
// (decimal text, '.' as the separator) and to VT_BOOL; anything else gives
// DISP_E_TYPEMISMATCH and leaves dest as it was.
HRESULT VariantChangeType(VARIANT *dest, const VARIANT *src, WORD flags, VARTYPE vt);
// The decimal of a VT_DECIMAL variant, and a variant made of one.
DECIMAL VariantDecimal(const VARIANT &v);
void SetVariantDecimal(VARIANT *v, const DECIMAL &d);

// ---------------------------------------------------------------- memory
void *CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void *block);

// ---------------------------------------------------------------- interfaces
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void **object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects end through Release
};

// Holds one reference; releases it when reset or destroyed.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr &o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr(ComPtr &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr &operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~ComPtr() { Reset(); }
  void Reset() { if (auto *p = std::exchange(p_, nullptr)) p->Release(); }
  T *Get() const { return p_; }
  T *operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The out-argument of a call that hands over a reference.
  T **Put() { Reset(); return &p_; }
  void **PutVoid() { return reinterpret_cast<void **>(Put()); }
  static ComPtr Adopt(T *p) { ComPtr c; c.p_ = p; return c; }

 private:
  T *p_ = nullptr;
};

struct IBindCtx;  // binding contexts are not used: callers pass null

struct IMoniker : IUnknown {};

struct IParseDisplayName : IUnknown {
  virtual HRESULT ParseDisplayName(IBindCtx *context, LPCOLESTR displayName,
                                   ULONG *eaten, IMoniker **moniker) = 0;
};

// Binds a moniker of the root enumerator to a new data source object.
HRESULT BindMoniker(IMoniker *moniker, DWORD options, REFIID iid, void **object);

// Rowsets and accessors.
using HROW = uintptr_t;
using HACCESSOR = uintptr_t;
using HCHAPTER = uintptr_t;
// Counts, lengths and ordinals are 32-bit, as the driver's row buffers lay
// them out (a column's length part is four bytes).
using DBORDINAL = ULONG;
using DBCOUNTITEM = ULONG;
using DBLENGTH = ULONG;
using DBBYTEOFFSET = uintptr_t;
using DBROWOFFSET = LONG;
using DBROWCOUNT = LONG;
using DBREFCOUNT = ULONG;
using DBTYPE = WORD;
using DBSTATUS = DWORD;
using DBPART = DWORD;
using DBACCESSORFLAGS = DWORD;
using DBBINDSTATUS = DWORD;
using DBROWOPTIONS = DWORD;
using DBROWSTATUS = DWORD;

enum : DBTYPE {
  DBTYPE_EMPTY = 0, DBTYPE_NULL = 1, DBTYPE_I2 = 2, DBTYPE_I4 = 3, DBTYPE_R4 = 4, DBTYPE_R8 = 5,
  DBTYPE_CY = 6, DBTYPE_DATE = 7, DBTYPE_BSTR = 8, DBTYPE_ERROR = 10, DBTYPE_BOOL = 11,
  DBTYPE_VARIANT = 12, DBTYPE_DECIMAL = 14, DBTYPE_I1 = 16, DBTYPE_UI1 = 17, DBTYPE_UI2 = 18,
  DBTYPE_UI4 = 19, DBTYPE_I8 = 20, DBTYPE_UI8 = 21, DBTYPE_GUID = 72, DBTYPE_BYTES = 128,
  DBTYPE_STR = 129, DBTYPE_WSTR = 130, DBTYPE_NUMERIC = 131, DBTYPE_DBDATE = 133,
  DBTYPE_DBTIMESTAMP = 135,
  // Or-ed with DBTYPE_WSTR in a provider-owned binding: the value part
  // receives a pointer to the provider's own wide text, valid while the
  // rowset lives.
  DBTYPE_BYREF = 0x4000,
};
enum : DBPART { DBPART_VALUE = 1, DBPART_LENGTH = 2, DBPART_STATUS = 4 };
enum : DBSTATUS {
  DBSTATUS_S_OK = 0, DBSTATUS_E_CANTCONVERTVALUE = 2, DBSTATUS_S_ISNULL = 3,
  DBSTATUS_S_TRUNCATED = 4, DBSTATUS_E_UNAVAILABLE = 14,
};
enum : DBACCESSORFLAGS { DBACCESSOR_ROWDATA = 2 };
enum : DBBINDSTATUS { DBBINDSTATUS_OK = 0, DBBINDSTATUS_BADORDINAL = 1, DBBINDSTATUS_UNSUPPORTEDCONVERSION = 2 };
enum : DWORD { DBMEMOWNER_CLIENTOWNED = 0, DBMEMOWNER_PROVIDEROWNED = 1 };

struct DBBINDING {
  // Each part is written at its offset in the caller's row only when dwPart
  // names it. A text value part holds at most cbMaxLen bytes, terminator
  // included (a longer text is cut: DBSTATUS_S_TRUNCATED, the length part
  // telling the whole); a VARIANT value part is 16 bytes whatever cbMaxLen
  // says, and a text it holds is a BSTR the caller frees (VariantClear).
  DBORDINAL iOrdinal;
  DBBYTEOFFSET obValue;
  DBBYTEOFFSET obLength;
  DBBYTEOFFSET obStatus;
  DBPART dwPart;
  DWORD dwMemOwner;
  DBLENGTH cbMaxLen;  // bytes of the value part, terminator included
  DWORD dwFlags;
  DBTYPE wType;
};

// A client-owned binding of the value, length and status parts of a column.
constexpr DBBINDING MakeBinding(DBORDINAL ordinal, DBTYPE type, DBLENGTH maxLength, DBBYTEOFFSET value,
                                DBBYTEOFFSET length, DBBYTEOFFSET status) {
  DBBINDING b{};
  b.iOrdinal = ordinal;
  b.obValue = value;
  b.obLength = length;
  b.obStatus = status;
  b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
  b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
  b.cbMaxLen = maxLength;
  b.wType = type;
  return b;
}

struct IRowset : IUnknown {
  // Hands out up to `rows` row handles in *handles (allocated with
  // CoTaskMemAlloc when *handles is null); DB_S_ENDOFROWSET when fewer came.
  virtual HRESULT GetNextRows(HCHAPTER chapter, DBROWOFFSET skip, DBROWCOUNT rows,
                              DBCOUNTITEM *obtained, HROW **handles) = 0;
  virtual HRESULT GetData(HROW row, HACCESSOR accessor, void *data) = 0;
  virtual HRESULT ReleaseRows(DBCOUNTITEM count, const HROW *rows, DBROWOPTIONS *options,
                              DBREFCOUNT *refCounts, DBROWSTATUS *status) = 0;
  virtual HRESULT RestartPosition(HCHAPTER chapter) = 0;
};

struct IAccessor : IUnknown {
  virtual HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count,
                                 const DBBINDING *bindings, DBLENGTH rowSize,
                                 HACCESSOR *accessor, DBBINDSTATUS *status) = 0;
  virtual HRESULT ReleaseAccessor(HACCESSOR accessor, DBREFCOUNT *refCount) = 0;
};

// Sources rowset columns, numbered from 1.
enum : DBORDINAL {
  SOURCES_NAME = 1, SOURCES_PARSENAME = 2, SOURCES_DESCRIPTION = 3,
  SOURCES_TYPE = 4, SOURCES_ISPARENT = 5,
};
enum : WORD {
  DBSOURCETYPE_DATASOURCE = 1,       // relational provider
  DBSOURCETYPE_ENUMERATOR = 2,
  DBSOURCETYPE_DATASOURCE_MDP = 3,   // multidimensional (OLAP) provider
};

// Properties. A property set names its group by GUID; each property an id,
// its options, the status the provider gives back and its value.
using DBPROPID = DWORD;
using DBPROPOPTIONS = DWORD;
using DBPROPSTATUS = DWORD;
enum : DBPROPOPTIONS { DBPROPOPTIONS_REQUIRED = 0, DBPROPOPTIONS_OPTIONAL = 1 };
enum : DBPROPSTATUS {
  DBPROPSTATUS_OK = 0, DBPROPSTATUS_NOTSUPPORTED = 1, DBPROPSTATUS_BADVALUE = 2,
  DBPROPSTATUS_BADOPTION = 3, DBPROPSTATUS_NOTSETTABLE = 6,
};
// Column ids are not used by the OLAP properties: kind 0 and no name.
struct DBID {
  GUID guid;
  DWORD eKind;
  LPOLESTR pwszName;
};
struct DBPROP {
  DBPROPID dwPropertyID;
  DBPROPOPTIONS dwOptions;
  DBPROPSTATUS dwStatus;
  DBID colid;
  VARIANT vValue;
};
struct DBPROPSET {
  DBPROP *rgProperties;
  ULONG cProperties;
  GUID guidPropertySet;
};
struct DBPROPIDSET {
  DBPROPID *rgPropertyIDs;
  ULONG cPropertyIDs;
  GUID guidPropertySet;
};
// Ids of DBPROPSET_DBINIT.
enum : DBPROPID {
  DBPROP_AUTH_PASSWORD = 9, DBPROP_AUTH_USERID = 12, DBPROP_INIT_CATALOG = 37,
  DBPROP_INIT_DATASOURCE = 59, DBPROP_INIT_LOCATION = 62, DBPROP_INIT_PROMPT = 64,
  DBPROP_INIT_PROVIDERSTRING = 160, DBPROP_INIT_CREATE_CUBE = 4097, DBPROP_INIT_INSERT_INTO = 4098,
  DBPROP_INIT_DSN_SOURCE = 4099,
};
// Ids of DBPROPSET_DATASOURCE.
enum : DBPROPID { DBPROP_CURRENTCATALOG = 37 };
// Ids of DBPROPSET_DATASOURCEINFO.
enum : DBPROPID {
  DBPROP_ACTIVESESSIONS = 3, DBPROP_DBMSNAME = 40, DBPROP_DBMSVER = 41, DBPROP_PROVIDERFILENAME = 96,
  DBPROP_PROVIDEROLEDBVER = 97, DBPROP_PROVIDERVER = 98, DBPROP_PROVIDERVALUE229 = 229,
  DBPROP_PROVIDERFRIENDLYNAME = 235, MDPROP_AXES = 252,
};
enum : SHORT { DBPROMPT_NOPROMPT = 4 };
// Frees the values of property sets and the arrays (CoTaskMemFree), as a
// caller of GetProperties does.
void FreePropertySets(ULONG count, DBPROPSET *sets);

struct ISourcesRowset : IUnknown {
  virtual HRESULT GetSourcesRowset(IUnknown *outer, REFIID iid, ULONG propertySets,
                                   DBPROPSET *sets, IUnknown **rowset) = 0;
};

// Data source interfaces.
struct IDBInitialize : IUnknown {
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Uninitialize() = 0;
};
struct IDBProperties : IUnknown {
  // No id sets: every property of every set the object holds. Sets and
  // properties are allocated with CoTaskMemAlloc (FreePropertySets).
  virtual HRESULT GetProperties(ULONG idSets, const DBPROPIDSET *rgIdSets, ULONG *setsOut,
                                DBPROPSET **rgSetsOut) = 0;
  // Sets each property and writes its status back; DB_S_ERRORSOCCURRED when
  // some were refused, DB_E_ERRORSOCCURRED when all were.
  virtual HRESULT SetProperties(ULONG sets, DBPROPSET *rgSets) = 0;
};
using DBLITERAL = DWORD;
enum : DBLITERAL { DBLITERAL_QUOTE = 15 };
struct DBLITERALINFO {
  LPOLESTR pwszLiteralValue;
  LPOLESTR pwszInvalidChars;
  LPOLESTR pwszInvalidStartingChars;
  DBLITERAL lt;
  BOOL fSupported;
  ULONG cchMaxLen;
};
struct IDBInfo : IUnknown {
  virtual HRESULT GetKeywords(LPOLESTR *keywords) = 0;
  // The texts of *infos point into *charBuffer; both are the caller's to
  // free (CoTaskMemFree). DB_S_ERRORSOCCURRED when a literal is unsupported.
  virtual HRESULT GetLiteralInfo(ULONG literals, const DBLITERAL *rgLiterals, ULONG *infoCount,
                                 DBLITERALINFO **infos, OLECHAR **charBuffer) = 0;
};
struct IDBCreateSession : IUnknown {
  virtual HRESULT CreateSession(IUnknown *outer, REFIID iid, IUnknown **session) = 0;
};

// Session interfaces.
struct IDBCreateCommand : IUnknown {
  virtual HRESULT CreateCommand(IUnknown *outer, REFIID iid, IUnknown **command) = 0;
};
struct IDBSchemaRowset : IUnknown {
  // Restrictions in the schema's standard order; VT_EMPTY restricts
  // nothing.
  virtual HRESULT GetRowset(IUnknown *outer, REFGUID schema, ULONG restrictions,
                            const VARIANT *rgRestrictions, REFIID iid, ULONG propertySets,
                            DBPROPSET *rgPropertySets, IUnknown **rowset) = 0;
  // The schemas and, per schema, a bit mask of the restrictions it honours
  // (bit n: restriction n + 1); both arrays are the caller's to free.
  virtual HRESULT GetSchemas(ULONG *count, GUID **schemas, ULONG **restrictionSupport) = 0;
};
struct DBPARAMS;  // statements take no parameters
struct ICommand : IUnknown {
  virtual HRESULT Cancel() = 0;
  virtual HRESULT Execute(IUnknown *outer, REFIID iid, DBPARAMS *params, DBROWCOUNT *rowsAffected,
                          IUnknown **result) = 0;
  virtual HRESULT GetDBSession(REFIID iid, IUnknown **session) = 0;
};
struct ICommandText : ICommand {
  virtual HRESULT GetCommandText(GUID *dialect, LPOLESTR *text) = 0;
  virtual HRESULT SetCommandText(REFGUID dialect, LPCOLESTR text) = 0;
};

// Column information of a rowset or a dataset's cells.
using DBCOLUMNFLAGS = DWORD;
enum : DBCOLUMNFLAGS { DBCOLUMNFLAGS_ISNULLABLE = 0x20, DBCOLUMNFLAGS_ISFIXEDLENGTH = 0x10 };
constexpr DBLENGTH kUnknownColumnSize = ~DBLENGTH{0};
struct DBCOLUMNINFO {
  LPOLESTR pwszName;  // points into the strings buffer
  void *pTypeInfo;
  DBORDINAL iOrdinal;
  DBCOLUMNFLAGS dwFlags;
  DBLENGTH ulColumnSize;  // characters of a text; kUnknownColumnSize when unbounded
  DBTYPE wType;
  BYTE bPrecision;
  BYTE bScale;
  DBID columnid;
};
struct IColumnsInfo : IUnknown {
  // Both arrays are the caller's to free (CoTaskMemFree).
  virtual HRESULT GetColumnInfo(DBORDINAL *columns, DBCOLUMNINFO **info, OLECHAR **strings) = 0;
};

// Multidimensional datasets.
constexpr DBCOUNTITEM MDAXIS_COLUMNS = 0;
constexpr DBCOUNTITEM MDAXIS_SLICERS = 0xFFFFFFFFu;
struct MDAXISINFO {
  DBLENGTH cbSize;
  DBCOUNTITEM iAxis;
  DBCOUNTITEM cDimensions;
  DBCOUNTITEM cCoordinates;  // tuples on the axis (1 for the slicer)
  DBORDINAL *rgcColumns;
  LPOLESTR *rgpwszDimensionNames;
};
struct IMDDataset : IUnknown {
  virtual HRESULT FreeAxisInfo(DBCOUNTITEM axes, MDAXISINFO *info) = 0;
  // The axes in order, the slicer axis last.
  virtual HRESULT GetAxisInfo(DBCOUNTITEM *axes, MDAXISINFO **info) = 0;
  virtual HRESULT GetAxisRowset(IUnknown *outer, DBCOUNTITEM axis, REFIID iid, ULONG propertySets,
                                DBPROPSET *rgPropertySets, IUnknown **rowset) = 0;
  // Cells first..last (ordinals, AXIS(0) fastest), one row of the
  // accessor's size each, one after the other in data.
  virtual HRESULT GetCellData(HACCESSOR accessor, DBORDINAL first, DBORDINAL last, void *data) = 0;
};

// Error objects.
struct IErrorInfo : IUnknown {
  virtual HRESULT GetSource(BSTR *source) = 0;
  virtual HRESULT GetDescription(BSTR *description) = 0;
};
struct IErrorRecords : IUnknown {
  virtual HRESULT GetRecordCount(ULONG *count) = 0;
  virtual HRESULT GetErrorInfo(ULONG record, LCID locale, IErrorInfo **info) = 0;
  virtual HRESULT AddErrorRecord(LPCOLESTR source, LPCOLESTR description, HRESULT code) = 0;
};
// A new, empty error object with both interfaces; returns its IErrorRecords.
HRESULT CreateErrorRecords(IErrorRecords **records);
// The calling thread's error object: GetErrorInfo hands it over (S_FALSE and
// null when there is none), SetErrorInfo replaces it (null clears it).
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo **info);
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo *info);
// Makes the calling thread's error object one record of `source` saying
// why, with the code; gives the code back.
HRESULT ReportError(LPCOLESTR source, HRESULT code, const std::string &why);
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// ---------------------------------------------------------------- ADO
// The connection object of the data-access layer over the providers: Open
// parses a connection string ("KEY=value;...", a value holding ';' or '"'
// written in double quotes with inner quotes doubled), finds the provider
// PROVIDER= names among the registered ones (by SOURCES_NAME, any letter
// case), hands it the keywords as DBINIT properties and initializes it;
// Close releases it. Failures leave the provider's error record, or one of
// the connection's own. Keywords: PROVIDER, DATA SOURCE, INITIAL CATALOG,
// LOCATION, CREATECUBE, INSERTINTO, SOURCE_DSN, USER ID, PASSWORD; any other
// is refused. The user and password arguments, when not empty, take the
// place of USER ID and PASSWORD; every copy of the password is wiped.
// The pairs of a connection string, keywords in upper case, in order; false
// with the reason for a string that is not well formed (a part without
// '=', an unclosed quote, a quote in an unquoted value, a keyword twice).
bool ParseConnectionString(const std::string &text, std::vector<std::pair<std::string, std::string>> *pairs,
                           std::string *why);
struct _Connection : IUnknown {
  virtual HRESULT Open(BSTR connectionString, BSTR user, BSTR password, LONG options) = 0;
  virtual HRESULT Close() = 0;
};

// ---------------------------------------------------------------- COM
enum : DWORD { CLSCTX_INPROC_SERVER = 1 };
// Per thread and counted: the first call gives S_OK, later ones S_FALSE.
HRESULT CoInitialize(void *reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid,
                         void **object);
void CoFreeUnusedLibraries();
void CoFreeAllLibraries();

// ---------------------------------------------------------------- providers
// Makes a new data source object of a provider registered in process and
// returns the interface asked for.
using DataSourceFactory = HRESULT (*)(REFIID iid, void **object);

// What a provider library receives from the layer that loaded it: the
// process's error object lives on this side, so the library's error records
// are handed over through it.
struct ProviderHost {
  DWORD size;  // sizeof(ProviderHost)
  HRESULT (*setErrorInfo)(ULONG reserved, IErrorInfo *info);
};
// The one export of a provider library: a new data source of the provider,
// with the settings text of its registration ("key=value;..."), asked for
// the interface iid.
using ProviderLibraryFactory = HRESULT (*)(const ProviderHost *host, const char *settings, const IID *iid,
                                           void **object);
constexpr char kProviderFactoryExport[] = "VqOleCreateDataSource";
// Inside a provider library: routes SetErrorInfo to the loading layer.
void UseProviderHost(const ProviderHost *host);

struct ProviderRegistration {
  ProviderRegistration() = default;
  ProviderRegistration(std::string n, std::u16string parse, std::string desc, WORD t, DataSourceFactory f)
      : name(std::move(n)), parseName(std::move(parse)), description(std::move(desc)), type(t), factory(f) {}

  std::string name;          // SOURCES_NAME
  std::u16string parseName;  // SOURCES_PARSENAME: the display name to bind
  std::string description;   // SOURCES_DESCRIPTION
  WORD type = DBSOURCETYPE_DATASOURCE_MDP;
  DataSourceFactory factory = nullptr;  // in process; else the library below
  std::string library;       // file name in the program directory
  std::string settings;      // handed to the library's factory
};

// Adds a provider to the root enumerator's list (replacing one of the same
// parse name) and takes it out again. The enumerator lists, after its own
// row, every provider of the registry and then every one registered in
// process, each in its order.
void RegisterProvider(const ProviderRegistration &provider);
void UnregisterProvider(const std::u16string &parseName);

// The providers of the registry: one key per provider under
// HKEY_LOCAL_MACHINE\Software\Vorquay\OLE DB Providers, named by its
// SOURCES_NAME, with the values ParseName, Description, SourceType (a
// number, default 3), Library and Settings. A key without a parse name or a
// library is left out.
std::vector<ProviderRegistration> RegistryProviders();

}  // namespace vqole
