// Seams between the parts of the OLE DB for OLAP layer.
#pragma once

#include "oledb.h"

namespace vqole {

// A new root enumerator (ISourcesRowset and IParseDisplayName).
HRESULT CreateRootEnumerator(REFIID iid, void **object);

}  // namespace vqole
