// The open name of an OLE DB for OLAP cube: "DBMS;server;provider" and
// keyword fields after them.
#pragma once

#include <string>

#include "wintypes.h"

struct ZRDSPL_OPEN_NAME {
  std::string dbmsName, server, provider;  // fields 1 to 3, empty when missing
  std::string catalog, cube, location;     // CATALOG=, CUBE=, LOCATION=
  // PROVIDER_STRING=, CREATE_CUBE=, INSERT_INTO=, DSN_SOURCE=: the rest of
  // the open name after the keyword written in capitals.
  std::string providerString, createCube, insertInto, dsnSource;
};

// Splits an open name. Keyword fields (from the fourth on) match without
// regard to case; CATALOG=, CUBE= and LOCATION= end at the next ";", a later
// one replacing an earlier one. A field that starts with one of the four
// rest-of-name keywords takes everything after the first place the whole
// open name holds that keyword in capitals, ";" included, and is ignored
// when it holds none. Other fields are ignored. 0, or 3 for a null or empty
// open name or no memory (the fields are then empty).
WORD zrdsplParseConnectionBuf(const char *openName, ZRDSPL_OPEN_NAME *fields);
