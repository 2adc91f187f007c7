// Strings, variants, identifiers, memory, per-thread COM state and error
// objects of the OLE DB for OLAP layer.
#include "oledb.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <new>
#include <vector>

#include "MemoryRowset.h"
#include "OleInternal.h"

namespace vqole {

namespace {

// Data4 is filled from the top byte of d4 down, so the literal reads in memory order:
// 0x8A5E564F52515541 puts 0x8A in Data4[0] and 0x41 in Data4[7].
constexpr GUID MakeGuid(DWORD d1, WORD d2, WORD d3, uint64_t d4) {
  GUID g{d1, d2, d3, {}};
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(d4 >> (56 - 8 * i));
  return g;
}

// Identifiers of this layer share one family; the first word tells them apart.
constexpr GUID Vq(DWORD n) { return MakeGuid(0x5651A000u + n, 0x0DB0, 0x11E0, 0x8A5E564F52515541ull); }

// Atomic because objects may be made and released on several threads. The RefCounted constructor
// and destructor keep it in step, and LiveObjectCount reads it.
std::atomic<long> g_liveObjects{0};

}  // namespace

// A byte comparison is enough because GUID is packed to exactly 16 bytes, with no padding that
// could differ between equal values.
bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The numbers must stay distinct, since identifiers are told apart by value alone. They are
// grouped by hundreds (hex): 0x0 interfaces, 0x1 classes, 0x2 schemas, 0x3 property sets, 0x4
// command dialects. All are constant-initialized, so static constructors elsewhere can already use
// them.
const IID IID_IUnknown = Vq(0x000);
const IID IID_IMoniker = Vq(0x001);
const IID IID_IParseDisplayName = Vq(0x002);
const IID IID_ISourcesRowset = Vq(0x003);
const IID IID_IRowset = Vq(0x004);
const IID IID_IAccessor = Vq(0x005);
const IID IID_IErrorInfo = Vq(0x006);
const IID IID_IErrorRecords = Vq(0x007);
const IID IID_IDBInitialize = Vq(0x008);
const IID IID_IDBProperties = Vq(0x009);
const IID IID_IDBCreateSession = Vq(0x00A);
const IID IID_IDBCreateCommand = Vq(0x00B);
const IID IID_IDBSchemaRowset = Vq(0x00C);
const IID IID_ICommandText = Vq(0x00D);
const IID IID_IDBInfo = Vq(0x00E);
const IID IID_ICommand = Vq(0x00F);
const IID IID_IColumnsInfo = Vq(0x010);
const IID IID_IMDDataset = Vq(0x011);
const GUID DBPROPSET_DBINIT = Vq(0x300);
const GUID DBPROPSET_DATASOURCE = Vq(0x301);
const GUID DBPROPSET_DATASOURCEINFO = Vq(0x302);
const GUID DBGUID_DEFAULT = Vq(0x400);
const GUID MDGUID_MDX = Vq(0x401);
const CLSID CLSID_OLEDB_ENUMERATOR = Vq(0x100);
// The two ADO identifiers have their own fixed values outside the Vq family.
const CLSID CLSID_ADO_CONNECTION = MakeGuid(0x00000514u, 0x0000, 0x0010, 0x800000AA006D2EA4ull);
const IID IID__Connection = MakeGuid(0x00000550u, 0x0000, 0x0010, 0x800000AA006D2EA4ull);
const GUID DBSCHEMA_CATALOGS = Vq(0x200);
const GUID MDSCHEMA_CUBES = Vq(0x201);
const GUID MDSCHEMA_DIMENSIONS = Vq(0x202);
const GUID MDSCHEMA_HIERARCHIES = Vq(0x203);
const GUID MDSCHEMA_LEVELS = Vq(0x204);
const GUID MDSCHEMA_MEASURES = Vq(0x205);
const GUID MDSCHEMA_PROPERTIES = Vq(0x206);
const GUID MDSCHEMA_MEMBERS = Vq(0x207);

std::string HResultMessage(HRESULT hr) {
  // HRESULT is signed and failure codes are negative, so the match is made on the unsigned bit
  // pattern. The texts end in a newline, which a caller that embeds them has to allow for.
  switch (static_cast<uint32_t>(hr)) {
    case 0x80004002u: return "No such interface supported\n";
    case 0x80004003u: return "Invalid pointer\n";
    case 0x80004005u: return "Unspecified error\n";
    case 0x8000FFFFu: return "Catastrophic failure\n";
    case 0x8007000Eu: return "Not enough storage is available to complete this operation.\n";
    case 0x80070057u: return "The parameter is incorrect.\n";
    case 0x80040154u: return "Class not registered\n";
    case 0x800401F0u: return "CoInitialize has not been called.\n";
    case 0x800401E4u: return "Invalid syntax\n";
    default: return {};
  }
}

// ---------------------------------------------------------------- strings

namespace {
// BSTR layout: a 32-bit byte count in front of the characters.
constexpr size_t kBstrPrefix = sizeof(uint32_t);
}

// The returned pointer is four bytes into the malloc block, just past the byte count, so it must
// go back through SysFreeString and not free. For length 3 the block is 4 + (3 + 1) * 2 = 12 bytes
// and the prefix holds 6.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
  auto *block = static_cast<char *>(std::malloc(kBstrPrefix + (size_t{length} + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto *chars = reinterpret_cast<OLECHAR *>(block + kBstrPrefix);
  // Exactly `length` units are copied, embedded NULs included, so text must have that many
  // readable. A null text gives a zeroed buffer for the caller to fill.
  if (text) std::memcpy(chars, text, length * sizeof(OLECHAR));
  else std::memset(chars, 0, length * sizeof(OLECHAR));
  // The terminator lets the result pass as an LPCOLESTR; the prefix does not count it.
  chars[length] = 0;
  return chars;
}

// Measures up to the first NUL, so text with embedded NULs needs SysAllocStringLen. Null comes
// back both for null input and when memory runs out.
BSTR SysAllocString(LPCOLESTR text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<char *>(text) - kBstrPrefix);
}

// Read from the prefix, not by scanning, so embedded NULs count: a prefix of 6 gives 3. Only a
// pointer from the SysAlloc functions, or null, may be passed.
UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char *>(text) - kBstrPrefix, sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

namespace {
// Code page 1252 positions 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

std::u16string AnsiToWide(const char *text) {
  std::u16string out;
  if (!text) return out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    char16_t c = *p;
    // Only 0x80..0x9F differ from Latin-1: 0x80 becomes U+20AC through the table, while 0x81,
    // which has no entry, keeps its own value as U+0081.
    if (*p >= 0x80 && *p < 0xA0) c = kCp1252High[*p - 0x80] ? kCp1252High[*p - 0x80] : char16_t(*p);
    out.push_back(c);
  }
  return out;
}

std::string WideToAnsi(const WCHAR *text, size_t count) {
  std::string out;
  if (!text) return out;
  // Stops at count or at the first NUL, whichever comes first, so a BSTR with an embedded NUL is
  // cut there.
  for (size_t i = 0; i < count && text[i]; ++i) {
    char16_t c = text[i];
    char b = '?';
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      b = static_cast<char>(c);
    } else {
      // Searches the table backwards from character to byte: U+20AC is at index 0 and gives 0x80.
      // The zero entries cannot match, because the outer loop ends at a NUL. With no match the '?'
      // stays, one for each UTF-16 unit, so a surrogate pair gives two.
      for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c) b = static_cast<char>(0x80 + k);
    }
    out.push_back(b);
  }
  return out;
}

// ---------------------------------------------------------------- variants

void VariantInit(VARIANT *v) {
  // Frees nothing, so it is for raw storage; on a variant that owns a BSTR it would leak the text,
  // which is VariantClear's job.
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

// Reads vt first, so the variant must have been initialized. Resetting it to VT_EMPTY means a
// second clear finds nothing to free.
HRESULT VariantClear(VARIANT *v) {
  if (!v) return E_INVALIDARG;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT *dest, const VARIANT *src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // The duplicate is completed before dest is cleared, so running out of memory leaves dest as it
  // was. The bitwise copy also carries a DECIMAL, which fills all 16 bytes.
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

// The variant's type word lies over wReserved, so it is zeroed in the copy. The caller checks vt
// beforehand; nothing here does.
DECIMAL VariantDecimal(const VARIANT &v) {
  DECIMAL d;
  std::memcpy(&d, &v, sizeof d);
  d.wReserved = 0;
  return d;
}

void SetVariantDecimal(VARIANT *v, const DECIMAL &d) {
  // The copy overwrites the type word with d.wReserved, so vt has to be set afterwards. Earlier
  // contents are not freed: a variant holding a BSTR must be cleared first.
  std::memcpy(v, &d, sizeof d);
  v->vt = VT_DECIMAL;
}

namespace {

// The value of a numeric variant as a long double (exact for every 64-bit
// integer); false for a type that is not numeric.
bool NumericValue(const VARIANT &v, long double &out) {
  switch (v.vt) {
    case VT_I1: out = v.cVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_UI2: out = v.uiVal; return true;
    case VT_I4: case VT_INT: out = v.lVal; return true;
    case VT_UI4: case VT_UINT: out = v.ulVal; return true;
    case VT_I8: out = static_cast<long double>(v.llVal); return true;
    case VT_UI8: out = static_cast<long double>(v.ullVal); return true;
    case VT_R4: out = v.fltVal; return true;
    case VT_R8: case VT_DATE: out = v.dblVal; return true;
    // Currency counts ten-thousandths: int64 12345 is 1.2345.
    case VT_CY: out = static_cast<long double>(v.cyVal.int64) / 10000.0L; return true;
    case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
    case VT_DECIMAL: {
      DECIMAL d = VariantDecimal(v);
      if (d.scale > 28) return false;
      // The mantissa is Hi32 * 2^64 + Lo64, then divided by ten once per scale step: Lo64 12345
      // with scale 2 gives 123.45.
      long double m = static_cast<long double>(d.Hi32) * 18446744073709551616.0L + static_cast<long double>(d.Lo64);
      for (int i = 0; i < d.scale; ++i) m /= 10.0L;
      out = (d.sign & 0x80) ? -m : m;
      return true;
    }
    default: return false;
  }
}

// Integers round half away from zero, as the conversions of the platform do.
template <class T>
bool ToInteger(long double x, T &out) {
  // Rounding comes before the range check, so for VT_I1 127.4 fits as 127 but 127.5 becomes 128
  // and fails. The check must precede the cast, which is undefined for a NaN or an out-of-range
  // value.
  if (std::isnan(x)) return false;
  long double r = std::round(x);
  if (r < static_cast<long double>(std::numeric_limits<T>::min()) ||
      r > static_cast<long double>(std::numeric_limits<T>::max()))
    return false;
  out = static_cast<T>(r);
  return true;
}

// Overwrites out without clearing it. After a failure out already carries the new type but no
// usable value, so callers must discard it. It never holds a BSTR, so discarding it leaks nothing.
HRESULT FromNumber(long double x, VARTYPE vt, VARIANT &out) {
  VariantInit(&out);
  out.vt = vt;
  bool ok = true;
  switch (vt) {
    case VT_I1: ok = ToInteger(x, out.cVal); break;
    case VT_UI1: ok = ToInteger(x, out.bVal); break;
    case VT_I2: ok = ToInteger(x, out.iVal); break;
    case VT_UI2: ok = ToInteger(x, out.uiVal); break;
    case VT_I4: case VT_INT: ok = ToInteger(x, out.lVal); break;
    case VT_UI4: case VT_UINT: ok = ToInteger(x, out.ulVal); break;
    case VT_I8: ok = ToInteger(x, out.llVal); break;
    case VT_UI8: ok = ToInteger(x, out.ullVal); break;
    case VT_R4:
      // A NaN is passed through, while an infinity exceeds the limit and is reported as overflow.
      ok = std::isnan(x) || std::fabs(x) <= std::numeric_limits<float>::max();
      out.fltVal = static_cast<float>(x);
      break;
    case VT_R8: case VT_DATE:
      ok = std::isnan(x) || std::fabs(x) <= std::numeric_limits<double>::max();
      out.dblVal = static_cast<double>(x);
      break;
    // Scaled before rounding, so 1.23456 becomes 12345.6 and is stored as 12346, that is 1.2346.
    case VT_CY: ok = ToInteger(x * 10000.0L, out.cyVal.int64); break;
    // Tests for nonzero without rounding, so 0.4 is true; true is stored as -1.
    case VT_BOOL: out.boolVal = x != 0 ? -1 : 0; break;
    case VT_DECIMAL: {
      DECIMAL d{};
      // Works on the magnitude, with the sign set apart below. 123.25 goes to 1232.5 and then
      // 12325 with scale 2; a fraction that never ends stops at scale 15 at the latest and is
      // rounded.
      long double m = std::fabs(x);
      // Scale up while the mantissa stays exact and fits in 64 bits.
      while (d.scale < 15 && m != std::floor(m) && m * 10 < 1.8e19L) {
        m *= 10;
        ++d.scale;
      }
      // Only Lo64 is filled, so the limit of 1.8e19, just under 2^64, bounds the mantissa; larger
      // magnitudes, infinities and NaN give DISP_E_OVERFLOW.
      ok = !std::isnan(x) && m < 1.8e19L;
      if (ok) {
        d.Lo64 = static_cast<ULONGLONG>(std::round(m));
        d.sign = x < 0 ? 0x80 : 0;
        SetVariantDecimal(&out, d);
      }
      break;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
  return ok ? S_OK : DISP_E_OVERFLOW;
}

}  // namespace

HRESULT VariantChangeType(VARIANT *dest, const VARIANT *src, WORD, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  VARIANT result;
  // Every branch builds its answer in this local, and dest is touched only after success. That
  // keeps dest intact on failure and lets src and dest be the same variant.
  VariantInit(&result);
  long double x = 0;
  if (src->vt == vt) {
    HRESULT hr = VariantCopy(&result, src);
    if (FAILED(hr)) return hr;
  } else if (vt == VT_BSTR) {
    if (!NumericValue(*src, x)) return DISP_E_TYPEMISMATCH;
    char text[64];
    // Fifteen significant digits hide the binary tail of a double: 0.1 prints as "0.1", though a
    // VT_R4 0.1 shows its lower precision as 0.100000001490116. Integers and booleans print
    // without a fraction, true as "-1".
    if (src->vt == VT_R4 || src->vt == VT_R8 || src->vt == VT_DATE || src->vt == VT_CY || src->vt == VT_DECIMAL)
      std::snprintf(text, sizeof text, "%.15Lg", x);
    else
      std::snprintf(text, sizeof text, "%.0Lf", x);
    std::u16string w = AnsiToWide(text);
    result.vt = VT_BSTR;
    result.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    if (!result.bstrVal) return E_OUTOFMEMORY;
  } else if (src->vt == VT_BSTR) {
    std::string text = WideToAnsi(src->bstrVal, SysStringLen(src->bstrVal));
    char *end = nullptr;
    // strtold sets errno on a range error but does not reset it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    x = std::strtold(text.c_str(), &end);
    while (end && *end == ' ') ++end;
    // The whole text must be a number, apart from trailing spaces: "12 " converts, "12x" does not.
    // A number too large only for the target type, such as "300" for VT_UI1, passes here and gets
    // DISP_E_OVERFLOW from FromNumber.
    if (text.empty() || !end || *end || errno == ERANGE) return DISP_E_TYPEMISMATCH;
    HRESULT hr = FromNumber(x, vt, result);
    if (FAILED(hr)) return hr;
  } else {
    if (!NumericValue(*src, x)) return DISP_E_TYPEMISMATCH;
    HRESULT hr = FromNumber(x, vt, result);
    if (FAILED(hr)) return hr;
  }
  // Ownership of any BSTR passes to dest with the bitwise assignment, so result must not be
  // cleared afterwards.
  VariantClear(dest);  // src itself when converted in place; its value is in result
  *dest = result;
  return S_OK;
}

// Works from the inside out: values, then each property array, then the set array, since each
// level is reached through the next. The arrays must come from CoTaskMemAlloc.
void FreePropertySets(ULONG count, DBPROPSET *sets) {
  if (!sets) return;
  for (ULONG i = 0; i < count; ++i) {
    for (ULONG p = 0; p < sets[i].cProperties; ++p) VariantClear(&sets[i].rgProperties[p].vValue);
    CoTaskMemFree(sets[i].rgProperties);
  }
  CoTaskMemFree(sets);
}

// ---------------------------------------------------------------- memory

void *CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
// Not for a BSTR, whose pointer is not the start of its block.
void CoTaskMemFree(void *block) { std::free(block); }

// ---------------------------------------------------------------- objects

RefCounted::RefCounted() { ++g_liveObjects; }
RefCounted::~RefCounted() { --g_liveObjects; }

// The new count is kept in a local because the member is gone after the delete.
ULONG RefCounted::ReleaseImpl() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

long LiveObjectCount() { return g_liveObjects.load(); }

// ---------------------------------------------------------------- COM state

namespace {
thread_local int t_comInits = 0;
// Owns one reference to the thread's pending error object, which also counts as live until it is
// fetched or replaced.
thread_local IErrorInfo *t_errorInfo = nullptr;
}  // namespace

// S_FALSE is a success too, so each call needs its own CoUninitialize.
HRESULT CoInitialize(void *) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // Surplus calls are ignored. The last matching one also clears the pending error object, so it
  // does not outlive the thread's COM use.
  if (t_comInits > 0 && --t_comInits == 0) SetErrorInfo(0, nullptr);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD, REFIID iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The count is per thread, so a thread that has not called CoInitialize is refused even when
  // others have.
  if (t_comInits == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (clsid == CLSID_OLEDB_ENUMERATOR) return CreateRootEnumerator(iid, object);
  if (clsid == CLSID_ADO_CONNECTION) return CreateAdoConnection(iid, object);
  return REGDB_E_CLASSNOTREG;
}

// Loaded provider libraries are linked in, so there is nothing to unload.
void CoFreeUnusedLibraries() {}
void CoFreeAllLibraries() {}

// ---------------------------------------------------------------- errors

namespace {

class ErrorRecord final : public IErrorInfo, private RefCounted {
 public:
  ErrorRecord(std::u16string source, std::u16string description)
      : source_(std::move(source)), description_(std::move(description)) {}
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IErrorInfo)) return E_NOINTERFACE;
    *object = static_cast<IErrorInfo *>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetSource(BSTR *source) override { return Give(source_, source); }
  HRESULT GetDescription(BSTR *description) override { return Give(description_, description); }

 private:
  // Each call allocates a new BSTR that the caller frees. Empty text still gives a non-null BSTR,
  // so null means only that memory ran out.
  static HRESULT Give(const std::u16string &text, BSTR *out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  std::u16string source_, description_;
};

// The error object: its own IErrorInfo answers with the first record.
class ErrorObject final : public IErrorInfo, public IErrorRecords, private RefCounted {
 public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Both bases derive from IUnknown, so there are two such subobjects. IID_IUnknown must keep
    // yielding the IErrorInfo one, as COM identity is judged by comparing that pointer; the casts
    // also adjust the address to the right base.
    if (iid == IID_IUnknown || iid == IID_IErrorInfo) *object = static_cast<IErrorInfo *>(this);
    else if (iid == IID_IErrorRecords) *object = static_cast<IErrorRecords *>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT GetSource(BSTR *source) override {
    if (records_.empty()) return E_FAIL;
    return records_.front()->GetSource(source);
  }
  HRESULT GetDescription(BSTR *description) override {
    if (records_.empty()) return E_FAIL;
    return records_.front()->GetDescription(description);
  }
  HRESULT GetRecordCount(ULONG *count) override {
    if (!count) return E_POINTER;
    *count = static_cast<ULONG>(records_.size());
    return S_OK;
  }
  // Records are numbered from 0 in the order they were added; the caller gets its own reference.
  HRESULT GetErrorInfo(ULONG record, LCID, IErrorInfo **info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (record >= records_.size()) return E_INVALIDARG;
    *info = records_[record].Get();
    (*info)->AddRef();
    return S_OK;
  }
  HRESULT AddErrorRecord(LPCOLESTR source, LPCOLESTR description, HRESULT) override {
    auto text = [](LPCOLESTR s) { return s ? std::u16string(s) : std::u16string(); };
    auto *rec = new (std::nothrow) ErrorRecord(text(source), text(description));
    if (!rec) return E_OUTOFMEMORY;
    // Adopt takes over the reference the record was created with; an extra AddRef would keep it
    // alive for good.
    records_.push_back(ComPtr<IErrorInfo>::Adopt(rec));
    return S_OK;
  }

 private:
  std::vector<ComPtr<IErrorInfo>> records_;
};

}  // namespace

HRESULT CreateErrorRecords(IErrorRecords **records) {
  if (!records) return E_POINTER;
  // The object's first reference goes straight to the caller, who must release it.
  auto *obj = new (std::nothrow) ErrorObject();
  *records = obj;
  return obj ? S_OK : E_OUTOFMEMORY;
}

// Moves the slot's reference to the caller without an AddRef, so an error can be fetched once: a
// second call gives S_FALSE.
HRESULT GetErrorInfo(ULONG, IErrorInfo **info) {
  if (!info) return E_POINTER;
  *info = std::exchange(t_errorInfo, nullptr);
  return *info ? S_OK : S_FALSE;
}

namespace {
// Shared by all threads, unlike the error slot; while it is null SetErrorInfo uses the slot here.
HRESULT (*g_hostSetErrorInfo)(ULONG, IErrorInfo *) = nullptr;
}

void UseProviderHost(const ProviderHost *host) {
  // The size guards against a host built with a shorter struct, in which setErrorInfo might not be
  // present. A null or short host restores the local slot.
  g_hostSetErrorInfo = host && host->size >= sizeof(ProviderHost) ? host->setErrorInfo : nullptr;
}

// Returns the code even when no record could be built, so a failing method can end with `return
// ReportError(...)`.
HRESULT ReportError(LPCOLESTR source, HRESULT code, const std::string &why) {
  ComPtr<IErrorRecords> records;
  if (SUCCEEDED(CreateErrorRecords(records.Put()))) {
    records->AddErrorRecord(source, AnsiToWide(why.c_str()).c_str(), code);
    ComPtr<IErrorInfo> info;
    // SetErrorInfo takes its own reference, so the object outlives the two local pointers released
    // on return.
    if (SUCCEEDED(records->QueryInterface(IID_IErrorInfo, info.PutVoid()))) SetErrorInfo(0, info.Get());
  }
  return code;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo *info) {
  if (g_hostSetErrorInfo) return g_hostSetErrorInfo(reserved, info);
  // The new object gains its reference before the old one is released; in the other order, setting
  // the object already stored could destroy it.
  if (info) info->AddRef();
  if (IErrorInfo *old = std::exchange(t_errorInfo, info)) old->Release();
  return S_OK;
}

}  // namespace vqole
