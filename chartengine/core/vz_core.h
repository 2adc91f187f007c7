// Internal runtime helpers shared by the engine's modules (not exported).
#pragma once

#include "kx_vzsdk.h"

namespace vzcore {

// The message the last consistency check or alert formatted, and how many
// were formatted since the last reset. The checks have no visible effect;
// this is where tests and a debugger see them.
const char *LastDiagnostic();
unsigned DiagnosticCount();
void ResetDiagnostics();
void RecordDiagnostic(const char *message);

// Makes the platform heap refuse every request after `grants` more have been
// granted; a negative value lifts the limit. For exercising out-of-memory paths.
void SetHeapGrantLimit(int grants);

// Heap requests of the allocator; they honour the grant limit above.
void *HeapAlloc(size_t bytes, bool clear);
void *HeapResize(void *block, size_t bytes);

}  // namespace vzcore

namespace vzcore {

// Copies up to n bytes from the RAM file's position on and advances it;
// the count copied (short at the end of data).
INT32 RFread(RamFile *file, void *buffer, INT32 n);

}  // namespace vzcore
