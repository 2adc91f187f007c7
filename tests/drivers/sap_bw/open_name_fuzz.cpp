// libFuzzer target: open names. Every split must agree with the fields of
// the text it came from: the first three are its leading fields, the
// field keywords hold no ";", the rest-of-name keywords are the text after
// the keyword's first capital spelling.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZrdsplOpenName.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckRest(const std::string &name, const std::string &keyword, const std::string &value) {
  if (value.empty()) return;
  size_t at = name.find(keyword);
  Check(at != std::string::npos && name.compare(at + keyword.size(), std::string::npos, value) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string name(reinterpret_cast<const char *>(data), size);
  name = name.c_str();  // an open name ends at its first NUL
  ZRDSPL_OPEN_NAME f;
  WORD status = zrdsplParseConnectionBuf(name.c_str(), &f);
  Check(status == (name.empty() ? 3 : 0));
  if (status != 0) {
    Check(f.dbmsName.empty() && f.server.empty() && f.cube.empty() && f.providerString.empty());
    return 0;
  }
  std::string lead = f.dbmsName;
  if (name.size() > lead.size()) lead += ";" + f.server;
  if (name.size() > lead.size()) lead += ";" + f.provider;
  Check(name.compare(0, lead.size(), lead) == 0);
  Check(lead.size() == name.size() || name[lead.size()] == ';');
  for (const std::string *field : {&f.dbmsName, &f.server, &f.provider, &f.catalog, &f.cube, &f.location})
    Check(field->find(';') == std::string::npos && name.find(*field) != std::string::npos);
  CheckRest(name, "PROVIDER_STRING=", f.providerString);
  CheckRest(name, "CREATE_CUBE=", f.createCube);
  CheckRest(name, "INSERT_INTO=", f.insertInto);
  CheckRest(name, "DSN_SOURCE=", f.dsnSource);
  return 0;
}
