/*
 * Takes an open name apart at its semicolons: the first three fields are stored by place, later
 * ones by keyword. The entry function clears the result, turns away null or empty input and hands
 * the rest to Split, which works on views into the caller's text and copies only what it stores. A
 * failed allocation comes back as status 3 with the fields cleared.
 */
#include "ZrdsplOpenName.h"

#include <cctype>
#include <new>
#include <string_view>
#include <vector>

namespace {

// The keyword must be given in capitals, since only the text is raised before comparing.
bool StartsWithNoCase(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  return true;
}

// Empty fields are kept so that places still count: "A;;C" gives "A", "" and "C", and the provider
// stays field 3.
std::vector<std::string_view> Fields(std::string_view name) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    size_t end = name.find(';', start);
    fields.push_back(name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

void Split(std::string_view name, ZRDSPL_OPEN_NAME &out) {
  struct FieldKeyword {
    std::string_view keyword;
    std::string ZRDSPL_OPEN_NAME::*field;
  };
  static constexpr FieldKeyword kFieldKeywords[] = {{"CATALOG=", &ZRDSPL_OPEN_NAME::catalog},
                                                    {"CUBE=", &ZRDSPL_OPEN_NAME::cube},
                                                    {"LOCATION=", &ZRDSPL_OPEN_NAME::location}};
  static constexpr FieldKeyword kRestKeywords[] = {{"PROVIDER_STRING=", &ZRDSPL_OPEN_NAME::providerString},
                                                   {"CREATE_CUBE=", &ZRDSPL_OPEN_NAME::createCube},
                                                   {"INSERT_INTO=", &ZRDSPL_OPEN_NAME::insertInto},
                                                   {"DSN_SOURCE=", &ZRDSPL_OPEN_NAME::dsnSource}};
  std::vector<std::string_view> fields = Fields(name);
  std::string ZRDSPL_OPEN_NAME::*const kFirst[] = {&ZRDSPL_OPEN_NAME::dbmsName, &ZRDSPL_OPEN_NAME::server,
                                                   &ZRDSPL_OPEN_NAME::provider};
  for (size_t i = 0; i < 3 && i < fields.size(); ++i) out.*kFirst[i] = fields[i];
  for (size_t i = 3; i < fields.size(); ++i) {
    std::string_view field = fields[i];
    for (const FieldKeyword &k : kFieldKeywords)
      if (StartsWithNoCase(field, k.keyword)) out.*k.field = field.substr(k.keyword.size());
    // A rest-of-name value does not stop the walk over later fields:
    // "D;S;P;PROVIDER_STRING=a;CUBE=c" sets providerString to "a;CUBE=c" and cube to "c" as well.
    for (const FieldKeyword &k : kRestKeywords) {
      if (!StartsWithNoCase(field, k.keyword)) continue;
      size_t at = name.find(k.keyword);
      if (at != std::string_view::npos) out.*k.field = name.substr(at + k.keyword.size());
    }
  }
}

}  // namespace

WORD zrdsplParseConnectionBuf(const char *openName, ZRDSPL_OPEN_NAME *fields) {
  if (fields == nullptr) return 3;
  *fields = ZRDSPL_OPEN_NAME{};
  if (openName == nullptr || *openName == '\0') return 3;
  try {
    Split(openName, *fields);
  } catch (const std::bad_alloc &) {
    *fields = ZRDSPL_OPEN_NAME{};
    return 3;
  }
  return 0;
}
