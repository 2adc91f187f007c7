// The ADO connection object: a connection string parsed into DBINIT
// properties of a registered provider's data source.
#include <cctype>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "MemoryRowset.h"
#include "OleInternal.h"

namespace vqole {

namespace {

constexpr char16_t kErrorSource[] = u"Vorquay data access";

// The stores go through a volatile pointer, so the optimiser cannot drop them as writes to a
// string about to be discarded. The loop is bounded by size(), so it has to run before clear().
void Wipe(std::string &secret) {
  volatile char *p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}
void Wipe(std::u16string &secret) {
  volatile char16_t *p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// Leaves an error record of the connection's own and gives the code back.
HRESULT Fail(HRESULT hr, const std::string &why) { return ReportError(kErrorSource, hr, why); }

std::string Upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The keywords a connection hands on, and the property each becomes.
const std::map<std::string, DBPROPID> &Keywords() {
  // Keys are in capitals because ParseConnectionString raises each keyword before Open looks it up
  // here. PROVIDER is absent since Open takes it itself, to choose the data source and not to set
  // a property on it.
  static const std::map<std::string, DBPROPID> k = {
      {"DATA SOURCE", DBPROP_INIT_DATASOURCE}, {"INITIAL CATALOG", DBPROP_INIT_CATALOG},
      {"LOCATION", DBPROP_INIT_LOCATION},       {"CREATECUBE", DBPROP_INIT_CREATE_CUBE},
      {"INSERTINTO", DBPROP_INIT_INSERT_INTO},  {"SOURCE_DSN", DBPROP_INIT_DSN_SOURCE},
      {"USER ID", DBPROP_AUTH_USERID},          {"PASSWORD", DBPROP_AUTH_PASSWORD},
  };
  return k;
}

}  // namespace

// Walks the text one keyword=value part at a time, with at on the start of the next part. Pairs
// are appended as they are read, so after a false return the vector still holds the parts before
// the bad one, and a caller that wipes the values must do so then too.
bool ParseConnectionString(const std::string &text, std::vector<std::pair<std::string, std::string>> *pairs,
                           std::string *why) {
  size_t at = 0;
  while (at < text.size()) {
    size_t eq = text.find('=', at);
    if (eq == std::string::npos) {
      // Blanks after the last ';' are allowed, so "A=1; " parses as one pair.
      if (Trim(text.substr(at)).empty()) break;
      *why = "the connection string has a part without '='";
      return false;
    }
    std::string key = Upper(Trim(text.substr(at, eq - at)));
    // The key runs up to the next '=', so an empty part ends up inside it: in "A=1;;B=2" the
    // second key reads ";B" and is refused.
    if (key.empty() || key.find(';') != std::string::npos) {
      *why = "the connection string has a part without a keyword";
      return false;
    }
    size_t v = eq + 1;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
    std::string value;
    if (v < text.size() && text[v] == '"') {
      // Quoted: a doubled quote stands for one; the closing quote must be
      // followed by ';' or the end.
      size_t i = v + 1;
      for (;; ++i) {
        if (i >= text.size()) {
          *why = "the value of " + key + " has no closing quote";
          return false;
        }
        if (text[i] != '"') {
          value += text[i];
          continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '"') {
          value += '"';
          ++i;
          continue;
        }
        break;
      }
      size_t after = i + 1;
      while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
      if (after < text.size() && text[after] != ';') {
        *why = "the quoted value of " + key + " is followed by more text";
        return false;
      }
      // Steps over the ';'. At the end of the text this leaves at one past size(), which the loop
      // condition takes as finished.
      at = after + 1;
    } else {
      // An unquoted value ends at the first ';' and may hold '=' itself: "A=x=y" gives A the value
      // x=y.
      size_t end = text.find(';', v);
      if (end == std::string::npos) end = text.size();
      value = Trim(text.substr(v, end - v));
      if (value.find('"') != std::string::npos) {
        *why = "the value of " + key + " holds a quote but is not quoted";
        return false;
      }
      at = end + 1;
    }
    // Keywords are compared after Upper, so "Location" and "LOCATION" count as one keyword given
    // twice.
    for (const auto &p : *pairs)
      if (p.first == key) {
        *why = "the keyword " + key + " is given twice";
        return false;
      }
    pairs->emplace_back(std::move(key), std::move(value));
  }
  return true;
}

namespace {

class AdoConnection final : public _Connection, private RefCounted {
 public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown || iid == IID__Connection)) return E_NOINTERFACE;
    *object = static_cast<_Connection *>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  // Works on a local data source and stores it in source_ only after Initialize succeeds, so a
  // failed Open leaves the connection closed and it can be tried again. Until then the string is
  // parsed, its keywords are mapped to property ids, and the values go to the provider as one
  // DBPROPSET_DBINIT set.
  HRESULT Open(BSTR connectionString, BSTR user, BSTR password, LONG) override {
    if (source_) return Fail(DB_E_ALREADYINITIALIZED, "the connection is open already");
    if (!connectionString) return Fail(E_INVALIDARG, "no connection string");
    std::string text = WideToAnsi(connectionString, SysStringLen(connectionString));
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string why;
    bool parsed = ParseConnectionString(text, &pairs, &why);
    // Done before parsed is tested, so that the failure return is covered as well.
    Wipe(text);
    // A destructor does the wiping so that each return below runs it. The guard is declared after
    // pairs and is therefore destroyed first, while the vector still exists.
    struct WipeAll {
      std::vector<std::pair<std::string, std::string>> &pairs;
      ~WipeAll() {
        for (auto &p : pairs) Wipe(p.second);
      }
    } wipe{pairs};
    if (!parsed) return Fail(E_INVALIDARG, why);
    std::string provider;
    std::map<DBPROPID, std::string> values;
    for (auto &[key, value] : pairs) {
      if (key == "PROVIDER") {
        provider = value;
        continue;
      }
      auto k = Keywords().find(key);
      if (k == Keywords().end()) return Fail(E_INVALIDARG, "the connection string keyword " + key + " is not known");
      values[k->second] = value;
    }
    // The arguments are applied after the string's own keywords and replace them: a user argument
    // "u2" wins over "User ID=u1". A null or empty argument leaves the string's value in place.
    if (user && SysStringLen(user)) values[DBPROP_AUTH_USERID] = WideToAnsi(user, SysStringLen(user));
    if (password && SysStringLen(password))
      values[DBPROP_AUTH_PASSWORD] = WideToAnsi(password, SysStringLen(password));
    struct WipePassword {
      std::map<DBPROPID, std::string> &values;
      ~WipePassword() {
        if (auto it = values.find(DBPROP_AUTH_PASSWORD); it != values.end()) Wipe(it->second);
      }
    } wipePassword{values};
    if (provider.empty()) return Fail(E_INVALIDARG, "the connection string names no PROVIDER");

    ComPtr<IDBInitialize> source;
    HRESULT hr = CreateProviderDataSource(provider, IID_IDBInitialize, source.PutVoid());
    if (FAILED(hr)) return Fail(hr, "the provider " + provider + " is not registered");
    ComPtr<IDBProperties> properties;
    hr = source->QueryInterface(IID_IDBProperties, properties.PutVoid());
    if (FAILED(hr)) return Fail(hr, "the provider " + provider + " takes no properties");
    std::vector<DBPROP> props(values.size());
    std::vector<std::u16string> wide;
    wide.reserve(values.size());
    size_t i = 0;
    for (auto &[id, value] : values) {
      wide.push_back(AnsiToWide(value.c_str()));
      DBPROP &p = props[i++];
      p = DBPROP{};
      p.dwPropertyID = id;
      p.dwOptions = DBPROPOPTIONS_REQUIRED;
      VariantInit(&p.vValue);
      p.vValue.vt = VT_BSTR;
      p.vValue.bstrVal = SysAllocStringLen(wide.back().data(), static_cast<UINT>(wide.back().size()));
      // The loop goes on after a failed allocation so that each entry of props is a set-up VARIANT
      // when the clearing loop below reaches it. The failed hr then keeps SetProperties from being
      // called.
      if (!p.vValue.bstrVal) hr = E_OUTOFMEMORY;
    }
    DBPROPSET set{props.data(), static_cast<ULONG>(props.size()), DBPROPSET_DBINIT};
    if (SUCCEEDED(hr) && !props.empty()) hr = properties->SetProperties(1, &set);
    for (auto &w : wide) Wipe(w);
    for (DBPROP &p : props) {
      if (p.vValue.vt == VT_BSTR && p.vValue.bstrVal) {
        // The characters are overwritten before VariantClear, because after it the BSTR is
        // released and may not be touched.
        volatile char16_t *c = p.vValue.bstrVal;
        for (UINT n = SysStringLen(p.vValue.bstrVal), k = 0; k < n; ++k) c[k] = 0;
      }
      VariantClear(&p.vValue);
    }
    if (hr == E_OUTOFMEMORY) return Fail(hr, "out of memory");
    if (FAILED(hr)) return hr;  // the provider said why
    hr = source->Initialize();
    if (FAILED(hr)) return hr;
    source_ = std::move(source);
    return S_OK;
  }

  HRESULT Close() override {
    if (!source_) return Fail(E_UNEXPECTED, "the connection is not open");
    source_->Uninitialize();
    source_.Reset();
    return S_OK;
  }

 private:
  ComPtr<IDBInitialize> source_;
};

}  // namespace

HRESULT CreateAdoConnection(REFIID iid, void **object) {
  auto *c = new (std::nothrow) AdoConnection();
  if (!c) return E_OUTOFMEMORY;
  // A new object starts with a count of one. QueryInterface adds the caller's reference and
  // Release drops the first one, so a refused iid brings the count to zero and no separate cleanup
  // is needed.
  HRESULT hr = c->QueryInterface(iid, object);
  c->Release();
  return hr;
}

}  // namespace vqole
