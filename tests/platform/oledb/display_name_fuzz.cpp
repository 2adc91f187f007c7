// libFuzzer target: display names given to the root enumerator's parser.
// A registered parse name gives a moniker that binds to its provider and
// eats the whole name; anything else is refused and leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "oledb.h"

using namespace vqole;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

HRESULT NoDataSource(REFIID, void **object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

const std::u16string kNames[] = {u"VQ.LocalCube.1", u"MSOLAP.2", u"M"};

IParseDisplayName *Parser() {
  static IParseDisplayName *parser = [] {
    // Only the providers registered here: the registry beside the programs
    // names libraries of another compiler's runtime.
    setenv("VQ_REGISTRY", "/nonexistent/registry.ini", 1);
    CoInitialize(nullptr);
    for (const std::u16string &n : kNames)
      RegisterProvider({"P", n, "", DBSOURCETYPE_DATASOURCE_MDP, NoDataSource});
    IParseDisplayName *p = nullptr;
    CoCreateInstance(CLSID_OLEDB_ENUMERATOR, nullptr, CLSCTX_INPROC_SERVER, IID_IParseDisplayName,
                     reinterpret_cast<void **>(&p));
    return p;
  }();
  return parser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  IParseDisplayName *parser = Parser();
  Check(parser != nullptr);
  std::u16string name;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  bool known = false;
  for (const std::u16string &n : kNames) known = known || n == name;

  ULONG eaten = 99;
  IMoniker *moniker = reinterpret_cast<IMoniker *>(1);
  HRESULT hr = parser->ParseDisplayName(nullptr, name.c_str(), &eaten, &moniker);
  if (!known) {
    Check(hr == MK_E_SYNTAX && eaten == 0 && moniker == nullptr);
    return 0;
  }
  Check(hr == S_OK && eaten == name.size() && moniker != nullptr);
  void *object = reinterpret_cast<void *>(1);
  Check(BindMoniker(moniker, 0, IID_IDBInitialize, &object) == E_NOINTERFACE && object == nullptr);
  moniker->Release();
  Check(parser->ParseDisplayName(nullptr, nullptr, &eaten, &moniker) == E_INVALIDARG);
  return 0;
}
