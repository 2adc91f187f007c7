// Seams between the parts of the OLE DB for OLAP layer.
#pragma once

#include "oledb.h"

namespace vqole {

// A new root enumerator (ISourcesRowset and IParseDisplayName).
HRESULT CreateRootEnumerator(REFIID iid, void **object);
// A new ADO connection object (_Connection).
HRESULT CreateAdoConnection(REFIID iid, void **object);
// A new data source of the registered provider whose SOURCES_NAME is `name`
// (any letter case); REGDB_E_CLASSNOTREG when none is.
HRESULT CreateProviderDataSource(const std::string &name, REFIID iid, void **object);

}  // namespace vqole
