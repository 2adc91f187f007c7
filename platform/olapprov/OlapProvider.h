// The OLE DB for OLAP provider over the cube files (libolapprov.so).
//
// Its data source records the DBINIT properties; Initialize takes the server
// (this machine: "localhost" or the host name), CATALOG (a cube file on the
// search path, named by its base name) or LOCATION (a local cube file,
// confined to the search path like any cube path) and, for a cube with
// users, AUTH_USERID and AUTH_PASSWORD, which is compared and then wiped.
// Sessions answer the schema rowsets and commands in the MDX dialect, whose
// datasets give VALUE, FORMATTED_VALUE and FORMAT_STRING per cell.
//
// Settings of a registration ("key=value;..."): axes=N, the MDX axes the
// provider reports and answers (default 64); catalogs=0 leaves
// DBSCHEMA_CATALOGS out of the schemas; name=..., the friendly name;
// flavour=sapbw, the SAP BW flavour (its member property names, and
// MDSCHEMA_PROPERTIES among the schemas).
#pragma once

#include "oledb.h"

namespace olapprov {

// A new data source with the given settings, asked for `iid`.
HRESULT CreateDataSource(const char *settings, vqole::REFIID iid, void **object);

}  // namespace olapprov
