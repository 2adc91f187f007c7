// The converter's built-in message tables and the strings loaded from them.
//
// Every user-visible text of the converter comes from a message table by
// numeric id. There is one table per language, all holding the same ids; one
// language is current. Texts are Windows code page 1252 bytes.
//
// Linking this code makes CString::LoadString read the tables (the resolver
// of MessageText.h is installed while the library's static objects are
// built). The tables are built by the application set-up; a lookup made
// before that builds them first.
#pragma once

#include "CString.h"
#include "MessageText.h"
#include "wintypes.h"

// One pair of a built-in table. A table ends with id 0.
struct MessageTableEntry {
  DWORD id;
  const char *text;
};

// One entry of the built-in language list. The list ends with a null code.
struct MessageLanguage {
  const char *code;
  const MessageTableEntry *table;
};

// "EN", "FR", "DE", "NL", "ES", "SV", "IT", "FI", then the null entry.
extern const MessageLanguage g_MessageLanguages[];

// Builds the run-time maps of every language anew and selects the first
// language of the list. Returns 1.
int BuildMessageTables();

// Frees the run-time maps (the application's destructor does this).
void FreeMessageTables();

// Makes the language of a code current (case ignored; null means "en").
// An unknown code selects "EN". Returns 0, changing nothing, when even "EN"
// has no table.
BOOL SelectMessageLanguage(const char *code);

// The code of the current language, upper case.
const char *GetMessageLanguage();

// The text of an id in the current language, null when its table lacks it.
const char *LookupMessageText(UINT id);

// Sets out to the text of an id, or to "Unknown String ID = <id>".
void LoadMessageText(CString &out, int id);
