/* DeskGateAPI: the product's desktop logon dialogs, loaded at run time.
 *
 * This library has no one to ask: TSA_CommonLogonDatabase answers -2 (the
 * user cancelled) unless the environment variable VQ_DESKGATE_ANSWERS names
 * a file of scripted answers, one a line: "result<TAB>user<TAB>password".
 * Each call takes the first line and writes the file back without it; an
 * empty or missing file answers -2. When VQ_DESKGATE_TITLES names a file,
 * every title shown is appended to it as one line (never a user or password).
 */
#ifndef DESKGATEAPI_H
#define DESKGATEAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(DESKGATE_BUILD)
#define TSA_API __attribute__((visibility("default")))
#else
#define TSA_API
#endif

/* The user and password buffers hold at least this many bytes. */
#define TSA_FIELD_BYTES 256
#define TSA_CANCELLED (-2)

/* The logon dialog of a database: 0 when the user confirmed, with user and
 * password (NUL-ended, cut to TSA_FIELD_BYTES) filled; any other value
 * means no logon and leaves both buffers empty. */
TSA_API int32_t TSA_CommonLogonDatabase(uint32_t clientHandle, const char *nameSpace, const char *title,
                                        int32_t mode, char *user, char *password);

#ifdef __cplusplus
}
#endif

#endif /* DESKGATEAPI_H */
