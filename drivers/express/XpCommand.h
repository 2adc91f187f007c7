// Sending Express commands through SNAPI: any command with its printed
// output, a fetch whose data blocks the caller reads, a fetch of one integer,
// and the release of responses and data blocks.
#pragma once

#include <functional>

#include "XpDriver.h"

namespace xp {

enum : WORD { kRtSnFree = 109, kRtDoCommand = 145, kRtDoFetch = 146, kRtDoFetchLong = 147 };

// The longest fetch command sent.
constexpr size_t kXpMaxFetchCommand = 498;

// Runs a command on a server circuit. A command holding "%s" gets the
// substitute text (empty when null) there, once and as literal text; the log
// and the error record show "******" in its place. *output receives the
// server's printed text, which the caller frees.
WORD zrdsxpDoCommand(XpDriver *driver, WORD server, const char *command, const char *substitute, char **output);
// Runs a fetch on the current connection's circuit; the caller reads the
// response's data blocks, frees the output and releases the response.
WORD zrdsxpDoFetch(XpDriver *driver, const char *command, WORD *response, char **output, LONG *blocks);
// Fetches one integer; -1 on failure. *status (when given) tells a failure
// apart from a fetched -1.
LONG zrdsxpDoFetchLong(XpDriver *driver, const char *command, WORD *status = nullptr);
// Runs a fetch that must answer one data block and hands the block to
// `read`, whose answer is returned. No block at all answers kXpNotFound when
// `noneIsFine`; any other count is an internal error under `routine`. The
// output and the response are released whatever `read` answers.
WORD zrdsxpFetchOneBlock(XpDriver *driver, WORD routine, const char *command, bool noneIsFine,
                         const std::function<WORD(WORD block)> &read);
// Releases the data block, then the response; each handle released becomes
// 0. A failing release records 906 under the caller's routine id and still
// releases what else it holds.
WORD zrdsxpSnFree(XpDriver *driver, WORD routine, WORD *block, WORD *response);

// The server handle of the current connection's circuit, 0 when none.
WORD XpCurrentServer(XpDriver *driver);

}  // namespace xp
