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
extern const CLSID CLSID_OLEDB_ENUMERATOR;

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
enum : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_BSTR = 8,
  VT_BOOL = 11, VT_UI2 = 18, VT_UI4 = 19,
};
struct VARIANT {
  VARTYPE vt;
  union {
    SHORT iVal;
    LONG lVal;
    USHORT uiVal;
    ULONG ulVal;
    double dblVal;
    SHORT boolVal;
    BSTR bstrVal;
  };
};
void VariantInit(VARIANT *v);
HRESULT VariantClear(VARIANT *v);  // frees a VT_BSTR, leaves VT_EMPTY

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
  DBTYPE_EMPTY = 0, DBTYPE_I2 = 2, DBTYPE_I4 = 3, DBTYPE_R8 = 5,
  DBTYPE_BSTR = 8, DBTYPE_BOOL = 11, DBTYPE_UI2 = 18, DBTYPE_UI4 = 19,
  DBTYPE_I8 = 20, DBTYPE_STR = 129, DBTYPE_WSTR = 130,
};
enum : DBPART { DBPART_VALUE = 1, DBPART_LENGTH = 2, DBPART_STATUS = 4 };
enum : DBSTATUS {
  DBSTATUS_S_OK = 0, DBSTATUS_E_CANTCONVERTVALUE = 2, DBSTATUS_S_ISNULL = 3,
  DBSTATUS_S_TRUNCATED = 4,
};
enum : DBACCESSORFLAGS { DBACCESSOR_ROWDATA = 2 };
enum : DBBINDSTATUS { DBBINDSTATUS_OK = 0, DBBINDSTATUS_BADORDINAL = 1, DBBINDSTATUS_UNSUPPORTEDCONVERSION = 2 };
enum : DWORD { DBMEMOWNER_CLIENTOWNED = 0 };

struct DBBINDING {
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

struct DBPROPSET;  // no property sets are passed to the enumerator

struct ISourcesRowset : IUnknown {
  virtual HRESULT GetSourcesRowset(IUnknown *outer, REFIID iid, ULONG propertySets,
                                   DBPROPSET *sets, IUnknown **rowset) = 0;
};

// Data source and session interfaces. Their operations are those of the
// registered providers; the driver holds and releases them.
struct IDBInitialize : IUnknown {
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Uninitialize() = 0;
};
struct IDBProperties : IUnknown {};
struct IDBCreateSession : IUnknown {};
struct IDBCreateCommand : IUnknown {};
struct IDBSchemaRowset : IUnknown {};
struct ICommandText : IUnknown {};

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
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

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
// Makes a new data source object of a provider and returns the interface
// asked for.
using DataSourceFactory = HRESULT (*)(REFIID iid, void **object);

struct ProviderRegistration {
  std::string name;          // SOURCES_NAME
  std::u16string parseName;  // SOURCES_PARSENAME: the display name to bind
  std::string description;   // SOURCES_DESCRIPTION
  WORD type = DBSOURCETYPE_DATASOURCE_MDP;
  DataSourceFactory factory = nullptr;
};

// Adds a provider to the root enumerator's list (replacing one of the same
// parse name) and takes it out again. The enumerator lists, after its own
// row, every registered provider in the order of registration.
void RegisterProvider(const ProviderRegistration &provider);
void UnregisterProvider(const std::u16string &parseName);

}  // namespace vqole
