// The request interpreters come with their own work; until then every
// request gets a clear "not supported" answer instead of a made-up one.
#include "Queries.h"

namespace zrds {
namespace {

[[noreturn]] void Unsupported(const char *what) { throw CallError{ZRDS_E_NOT_SUPPORTED, what}; }

}  // namespace

WORD RunCategoryQuery(OpenCube &, DWORD, const BYTE *, DWORD, DWORD, DWORD, void **result) {
  if (result) *result = nullptr;
  Unsupported("category queries");
}

WORD RunCellQuery(OpenCube &, const DWORD *, const BYTE *, DWORD, DWORD, ZRDS_RESULT *) {
  Unsupported("cell queries");
}

WORD RunFilterQuery(OpenCube &, DWORD, const BYTE *, const BYTE *, const DWORD *, DWORD, const BYTE *,
                    const BYTE *, const BYTE *, void **result) {
  if (result) *result = nullptr;
  Unsupported("suppression filter queries");
}

WORD FindCellFormat(OpenCube &, const DWORD *, const DWORD *, DWORD *formatId) {
  if (formatId) *formatId = 0;
  Unsupported("cell formats");
}

}  // namespace zrds
