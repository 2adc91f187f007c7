#include "MessageTables.h"

#include <memory>
#include <vector>

#include "Collections.h"
#include "MessageText.h"

namespace {

// The texts stay in the built-in tables; the maps only point at them.
using CMessageIdMap = CMap<UINT, UINT, const char *, const char *>;

constexpr int kMapBlockSize = 10;
constexpr const char *kFallbackLanguage = "EN";

struct LanguageTable {
  explicit LanguageTable(const MessageLanguage &language) : code(language.code), ids(kMapBlockSize) {
    // A later pair of the same id replaces the earlier one.
    for (const MessageTableEntry *entry = language.table; entry->id != 0; ++entry) ids[entry->id] = entry->text;
  }
  const char *code;
  CMessageIdMap ids;
};

// The run-time maps: language code -> that language's id map.
class MessageTableSet {
public:
  MessageTableSet() : m_languages(kMapBlockSize) {
    for (const MessageLanguage *language = g_MessageLanguages; language->code; ++language) {
      m_tables.push_back(std::make_unique<LanguageTable>(*language));
      m_languages[language->code] = m_tables.back().get();
    }
  }

  const LanguageTable *Find(const char *code) const {
    void *table = nullptr;
    return m_languages.Lookup(code, table) ? static_cast<const LanguageTable *>(table) : nullptr;
  }

private:
  CMapStringToPtr m_languages;
  std::vector<std::unique_ptr<LanguageTable>> m_tables;
};

// Plain pointers: nothing here is torn down by the static destructors, so
// the application object may free the tables at any point of unloading.
MessageTableSet *g_pTables = nullptr;
const LanguageTable *g_pCurrent = nullptr;

void EnsureTables() {
  if (!g_pTables) BuildMessageTables();
}

CString ResolveFromTables(UINT id) {
  CString text;
  LoadMessageText(text, int(id));
  return text;
}

// Linking the tables is what makes CString::LoadString read them: the
// resolver is installed while static objects are built, before any caller
// can ask for a text. It sits in the object file of the lookup, so every
// program that links any of the message functions gets it.
struct ResolverInstaller {
  ResolverInstaller() { SetMessageResolver(&ResolveFromTables); }
} g_resolverInstaller;

}  // namespace

int BuildMessageTables() {
  auto tables = std::make_unique<MessageTableSet>();
  FreeMessageTables();
  g_pTables = tables.release();
  SelectMessageLanguage(g_MessageLanguages[0].code);
  return 1;
}

void FreeMessageTables() {
  delete g_pTables;
  g_pTables = nullptr;
  g_pCurrent = nullptr;
}

BOOL SelectMessageLanguage(const char *code) {
  EnsureTables();
  CString wanted(code ? code : "en");
  wanted.MakeUpper();
  const LanguageTable *table = g_pTables->Find(wanted);
  if (!table) table = g_pTables->Find(kFallbackLanguage);
  if (!table) return FALSE;
  g_pCurrent = table;
  return TRUE;
}

const char *GetMessageLanguage() {
  EnsureTables();
  return g_pCurrent ? g_pCurrent->code : "";
}

const char *LookupMessageText(UINT id) {
  EnsureTables();
  const char *text = nullptr;
  return g_pCurrent && g_pCurrent->ids.Lookup(id, text) ? text : nullptr;
}

void LoadMessageText(CString &out, int id) {
  if (const char *text = LookupMessageText(UINT(id)))
    out = text;
  else
    out = UnknownMessageText(UINT(id));
}

