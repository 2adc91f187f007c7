// The Express SNAPI client library: the calls through which the Express
// driver reaches Express servers. Handles are 16-bit values owned by the
// library; 0 is never a valid handle.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(SNAPI_BUILD)
// Keeps the entry points visible to a lookup by name even when the library is built with hidden
// visibility as its default.
#define SNAPI_API __attribute__((visibility("default")))
#else
#define SNAPI_API
#endif

// The width limits the library to 65535 live handles, shared by servers, responses and data
// blocks.
typedef uint16_t SnHandle;

// Results of the library's calls.
enum {
  // SnTaskInit is the exception: it answers 1 for success and 0 for failure.
  SNAPI_OK = 0,
  // Given for a null or zero-length buffer, a handle of the wrong kind, or an edge or field number
  // out of range.
  SNAPI_INVALID = 1,
  SNAPI_NOMEMORY = 2,
  // Calls that return a handle can only answer 0, so SnOpen leaves this code for SnGetLastError
  // when it refuses a binding or an authLevel outside 0 to 5.
  SNAPI_FAILURE = 3,
  // The buffer is left untouched, so the caller can repeat the call with a longer one; the length
  // must include the terminator.
  SNAPI_TOOSMALL = 4,
  // SnStartServer gives it for a name that is not listed, and SnGetServers for a list that is
  // reachable but empty.
  SNAPI_NOTFOUND = 5,
  // The normal end of a loop over SnDataNext, not an error: the cursor stays on the last cell.
  SNAPI_ENDOFCELLS = 6,
  SNAPI_AUTHFAILED = 7,
  SNAPI_FATAL = 8,
};

// Outcomes of a response.
enum {
  // Outcomes are a separate set from the results above: equal numbers mean different things, and
  // SnResponseOutcome answers -1 for a handle that is no response.
  SNAPI_OUTCOME_OK = 0,
  SNAPI_OUTCOME_INTERRUPTED = 1,
  SNAPI_OUTCOME_NONFATAL = 2,
  SNAPI_OUTCOME_SYSTEM_ERROR = 3,
  SNAPI_OUTCOME_NOMEMORY = 4,
  SNAPI_OUTCOME_ABORTED = 5,
};

// Current field types of a data-block cell.
enum {
  // Also the answer when the block or field does not exist, or when the cursor has no cell.
  SNAPI_TYPE_NONE = 0,
  SNAPI_TYPE_TEXT = 1,
  // SnDataFieldBoolean counts any nonzero number as true.
  SNAPI_TYPE_BOOLEAN = 2,
  SNAPI_TYPE_SHORT = 3,
  SNAPI_TYPE_INTEGER = 4,
  SNAPI_TYPE_SINGLE = 5,
  SNAPI_TYPE_DOUBLE = 6,
  // Held in the cell's number; SnDataFieldDate reads it just as SnDataFieldLong does.
  SNAPI_TYPE_DATE = 7,
  // Read as text: SnDataFieldID passes straight on to SnDataFieldString.
  SNAPI_TYPE_ID = 8,
};

// The entry points, as an X-macro: X(result type, name, parameter list).
// The driver binds every one of them by name.
#define SNAPI_ENTRY_POINTS(X)                                                              \
  X(int32_t, SnTaskInit, (const char *task, void *window, int32_t a, int32_t b, int32_t c)) \
  X(int32_t, SnTaskDestroy, (void))                                                        \
  X(int32_t, SnGetServers, (const char *filter, char *buffer, int32_t length, int32_t flags)) \
  X(int32_t, SnStartServer, (const char *server, const char *user, const char *password,  \
                             char *binding, int32_t length))                                \
  X(int32_t, SnSetDomainIdentity, (const char *user, const char *domain, const char *password)) \
  X(int32_t, SnSetHostIdentity, (const char *user, const char *domain, const char *password)) \
  X(int32_t, SnSetServerIdentity, (const char *user, const char *password))               \
  X(SnHandle, SnOpen, (const char *binding, int32_t flags, void *window, int32_t authLevel)) \
  X(int32_t, SnClose, (SnHandle server))                                                   \
  X(SnHandle, SnServerExecute, (SnHandle server, const char *command))                     \
  X(int32_t, SnServerWorkspace, (SnHandle server, char *buffer, int32_t length))           \
  X(int32_t, SnResponseOutcome, (SnHandle response))                                       \
  X(int32_t, SnResponseLog, (SnHandle response, char *buffer, int32_t length))             \
  X(int32_t, SnResponseNumData, (SnHandle response))                                       \
  X(SnHandle, SnResponseData, (SnHandle response, int32_t n))                              \
  X(int32_t, SnFree, (SnHandle handle))                                                    \
  X(int32_t, SnGetLastError, (void))                                                       \
  X(int32_t, SnDataTag, (SnHandle block))                                                  \
  X(int32_t, SnDataHasLabels, (SnHandle block))                                            \
  X(int32_t, SnDataReset, (SnHandle block))                                                \
  X(int32_t, SnDataNext, (SnHandle block, int32_t flags))                                  \
  X(int32_t, SnDataNumEdges, (SnHandle block))                                             \
  X(int32_t, SnDataEdgeNumValues, (SnHandle block, int32_t edge))                          \
  X(int32_t, SnDataEdgeValue, (SnHandle block, int32_t edge, char *buffer, int32_t length)) \
  X(int32_t, SnDataEdgeName, (SnHandle block, int32_t edge, char *buffer, int32_t length))  \
  X(int32_t, SnDataEdgeIndex, (SnHandle block, int32_t edge))                              \
  X(int32_t, SnDataNumFields, (SnHandle block))                                            \
  X(int32_t, SnDataFieldName, (SnHandle block, int32_t field, char *buffer, int32_t length)) \
  X(int32_t, SnDataFieldTypeAny, (SnHandle block, int32_t field))                          \
  X(int32_t, SnDataFieldTypeCurrent, (SnHandle block, int32_t field))                      \
  X(int32_t, SnDataFieldLengthAny, (SnHandle block, int32_t field))                        \
  X(int32_t, SnDataFieldLengthCurrent, (SnHandle block, int32_t field))                    \
  X(int32_t, SnDataFieldHasValue, (SnHandle block, int32_t field))                         \
  X(int32_t, SnDataFieldLong, (SnHandle block, int32_t field))                             \
  X(int16_t, SnDataFieldShort, (SnHandle block, int32_t field))                            \
  X(float, SnDataFieldSingle, (SnHandle block, int32_t field))                             \
  X(double, SnDataFieldDouble, (SnHandle block, int32_t field))                            \
  X(int32_t, SnDataFieldBoolean, (SnHandle block, int32_t field))                          \
  X(int32_t, SnDataFieldDate, (SnHandle block, int32_t field))                             \
  X(int32_t, SnDataFieldID, (SnHandle block, int32_t field, char *buffer, int32_t length)) \
  X(int32_t, SnDataFieldString, (SnHandle block, int32_t field, char *buffer, int32_t length))

// The parameter list brings its own parentheses, so X(int32_t, SnClose, (SnHandle server)) becomes
// a plain declaration of SnClose.
#define SNAPI_DECLARE(ret, name, params) SNAPI_API ret name params;
// A new call needs a line in the list and a definition in snapi.cpp. As the functions have C
// linkage, a definition whose parameters differ from the list does not compile.
SNAPI_ENTRY_POINTS(SNAPI_DECLARE)
#undef SNAPI_DECLARE


#ifdef __cplusplus
}
#endif
