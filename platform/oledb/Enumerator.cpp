// The root enumerator: lists the registered providers as a sources rowset and
// turns a provider's parse name into a moniker that binds to a new data
// source of that provider.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "progdir.h"
#include "winmodule.h"
#include "winprofile.h"

#include "MemoryRowset.h"
#include "OleInternal.h"

namespace vqole {

namespace {

// The enumerator's own row, listed first as real enumerators list themselves.
constexpr char kEnumeratorName[] = "VQ_OLEDB_ENUMERATOR";
constexpr char16_t kEnumeratorParseName[] = u"VQ.OLEDB.Enumerator";

// Guards the list inside Providers(). That list is a function-local static, so it exists from the
// first call on, even one made while another file's globals are being set up.
std::mutex g_providersLock;
std::vector<ProviderRegistration> &Providers() {
  static std::vector<ProviderRegistration> providers;
  return providers;
}

// A moniker remembers the registration it was parsed from.
class ProviderMoniker final : public IMoniker, private RefCounted {
 public:
  // The moniker owns its copy of the registration, so it can still be bound after
  // UnregisterProvider has taken the entry off the list.
  explicit ProviderMoniker(ProviderRegistration provider) : provider_(std::move(provider)) {}
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IMoniker)) return E_NOINTERFACE;
    *object = static_cast<IMoniker *>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  const ProviderRegistration &Provider() const { return provider_; }

 private:
  ProviderRegistration provider_;
};

// The registry's providers, then those registered in process.
std::vector<ProviderRegistration> AllProviders() {
  // The registry is read before the lock is taken, and the result is a copy. Callers can then run
  // provider factories with g_providersLock free, so a factory that calls RegisterProvider does
  // not deadlock.
  std::vector<ProviderRegistration> all = RegistryProviders();
  std::lock_guard lock(g_providersLock);
  all.insert(all.end(), Providers().begin(), Providers().end());
  return all;
}

std::string RegistryText(HKEY key, const char *name) {
  // The first query asks only for the size, which counts the terminator: "abc" stored with its NUL
  // gives 4, is read into a 4-byte buffer and is cut to 3. A missing value and an empty one both
  // come back as an empty string.
  DWORD size = 0, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
  std::string value(size, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value.data()), &size) != ERROR_SUCCESS)
    return {};
  value.resize(std::min<size_t>(size ? size - 1 : 0, value.size()));
  if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
  return value;
}

// A library is named by a plain file name: it is loaded from the program
// directory and from nowhere else.
bool PlainFileName(const std::string &name) {
  // The colon is refused along with the separators because a name like "C:x.dll" picks a drive
  // without holding a slash.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Does not clear *object itself: BindMoniker and CreateProviderDataSource have both set it to null
// before they call. A refused name, a library that does not load and a missing export all give
// REGDB_E_CLASSNOTREG.
HRESULT CreateFromLibrary(const ProviderRegistration &p, REFIID iid, void **object) {
  if (!PlainFileName(p.library)) return REGDB_E_CLASSNOTREG;
  std::string path = vqwin::JoinPath(vqwin::ProgramDirectory(), p.library);
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return REGDB_E_CLASSNOTREG;
  // The library stays loaded: objects of it may outlive any count kept here.
  auto factory = reinterpret_cast<ProviderLibraryFactory>(GetProcAddress(module, kProviderFactoryExport));
  if (!factory) return REGDB_E_CLASSNOTREG;
  // Static, so the pointer given to the library stays valid after this call returns.
  static const ProviderHost host{sizeof(ProviderHost), &SetErrorInfo};
  return factory(&host, p.settings.c_str(), &iid, object);
}

class RootEnumerator final : public ISourcesRowset, public IParseDisplayName, private RefCounted {
 public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Both bases derive from IUnknown, so the pointer has to come from one fixed base: COM
    // requires an object to give the same IUnknown pointer each time it is asked.
    if (iid == IID_IUnknown || iid == IID_ISourcesRowset) *object = static_cast<ISourcesRowset *>(this);
    else if (iid == IID_IParseDisplayName) *object = static_cast<IParseDisplayName *>(this);
    else return E_NOINTERFACE;
    AddRefImpl();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT GetSourcesRowset(IUnknown *outer, REFIID iid, ULONG, DBPROPSET *, IUnknown **rowset) override {
    if (!rowset) return E_INVALIDARG;
    *rowset = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto *rs = new (std::nothrow) MemoryRowset({{"SOURCES_NAME", DBTYPE_WSTR},
                                                {"SOURCES_PARSENAME", DBTYPE_WSTR},
                                                {"SOURCES_DESCRIPTION", DBTYPE_WSTR},
                                                {"SOURCES_TYPE", DBTYPE_UI2},
                                                {"SOURCES_ISPARENT", DBTYPE_BOOL}});
    if (!rs) return E_OUTOFMEMORY;
    // The holder takes over the count of one that the rowset is born with. QueryInterface below
    // adds the caller's reference, and the holder's goes on return, so an unsupported iid does not
    // leak the rowset.
    auto holder = ComPtr<IRowset>::Adopt(rs);
    rs->AddRow({std::string(kEnumeratorName), std::u16string(kEnumeratorParseName),
                std::string("Vorquay OLE DB enumerator"), int64_t{DBSOURCETYPE_ENUMERATOR}, int64_t{0}});
    // The values must stand in the order of the columns above, since a row is matched to its
    // columns by position alone.
    for (const auto &p : AllProviders())
      rs->AddRow({p.name, p.parseName, p.description, int64_t{p.type}, int64_t{0}});
    return rs->QueryInterface(iid, reinterpret_cast<void **>(rowset));
  }

  HRESULT ParseDisplayName(IBindCtx *, LPCOLESTR displayName, ULONG *eaten, IMoniker **moniker) override {
    if (!displayName || !eaten || !moniker) return E_INVALIDARG;
    *eaten = 0;
    *moniker = nullptr;
    std::u16string name(displayName);
    // The match is exact, including case, and the first one wins: a registry entry hides an
    // in-process provider with the same parse name, because AllProviders puts the registry first.
    for (const auto &p : AllProviders()) {
      if (p.parseName != name) continue;
      // The moniker's initial count of one passes to the caller, so there is no AddRef here.
      auto *m = new (std::nothrow) ProviderMoniker(p);
      if (!m) return E_OUTOFMEMORY;
      *moniker = m;
      *eaten = static_cast<ULONG>(name.size());
      return S_OK;
    }
    return MK_E_SYNTAX;
  }
};

}  // namespace

HRESULT CreateRootEnumerator(REFIID iid, void **object) {
  auto *e = new (std::nothrow) RootEnumerator();
  if (!e) return E_OUTOFMEMORY;
  HRESULT hr = e->QueryInterface(iid, object);
  e->Release();
  return hr;
}

HRESULT BindMoniker(IMoniker *moniker, DWORD, REFIID iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Gives null for a null moniker as well as for one of another class, so both end in
  // E_INVALIDARG.
  auto *m = dynamic_cast<ProviderMoniker *>(moniker);
  if (!m) return E_INVALIDARG;
  if (m->Provider().factory) return m->Provider().factory(iid, object);
  if (!m->Provider().library.empty()) return CreateFromLibrary(m->Provider(), iid, object);
  return REGDB_E_CLASSNOTREG;
}

// Looks a provider up by name, ignoring case, unlike ParseDisplayName, which compares parse names
// exactly. The first entry with a factory or a library decides the result, even if creating the
// object fails; a matching entry with neither is passed over and the search goes on.
HRESULT CreateProviderDataSource(const std::string &name, REFIID iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto same = [](const std::string &a, const std::string &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
  };
  for (const auto &p : AllProviders()) {
    if (!same(p.name, name)) continue;
    if (p.factory) return p.factory(iid, object);
    if (!p.library.empty()) return CreateFromLibrary(p, iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

std::vector<ProviderRegistration> RegistryProviders() {
  std::vector<ProviderRegistration> out;
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vorquay\\OLE DB Providers", 0, KEY_READ, &root) != ERROR_SUCCESS)
    return out;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExA takes the buffer size in length and overwrites it with the length of the name,
    // so it must be set again on each round.
    DWORD length = sizeof name;
    if (RegEnumKeyExA(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    ProviderRegistration p;
    p.name = name;
    p.parseName = AnsiToWide(RegistryText(key, "ParseName").c_str());
    p.description = RegistryText(key, "Description");
    std::string type = RegistryText(key, "SourceType");
    p.type = type.empty() ? WORD{DBSOURCETYPE_DATASOURCE_MDP} : static_cast<WORD>(std::strtoul(type.c_str(), nullptr, 10));
    p.library = RegistryText(key, "Library");
    p.settings = RegistryText(key, "Settings");
    RegCloseKey(key);
    // Registry entries never get a factory, so without a library there is nothing to create an
    // object from, and without a parse name ParseDisplayName could not find them.
    if (!p.parseName.empty() && !p.library.empty()) out.push_back(std::move(p));
  }
  RegCloseKey(root);
  return out;
}

void RegisterProvider(const ProviderRegistration &provider) {
  std::lock_guard lock(g_providersLock);
  auto &list = Providers();
  // The parse name is the identity of an entry. Registering it again replaces the entry in its
  // place, so the order of the list, which decides between equal names, does not change.
  for (auto &p : list) {
    if (p.parseName == provider.parseName) {
      p = provider;
      return;
    }
  }
  list.push_back(provider);
}

void UnregisterProvider(const std::u16string &parseName) {
  std::lock_guard lock(g_providersLock);
  auto &list = Providers();
  std::erase_if(list, [&](const ProviderRegistration &p) { return p.parseName == parseName; });
}

}  // namespace vqole
