/*
 * Sends commands to a server through SNAPI and turns responses into text, data blocks or one
 * integer, with status words and the driver's error record telling failures. The fetches share
 * CheckFetch and RunFetch, which work on the circuit of the current connection, while
 * zrdsxpDoCommand takes its server handle from the caller. A response handle has to live until its
 * output and data blocks have been read, and then goes back through zrdsxpSnFree. Printed output
 * sits in malloc memory, so whoever ends up holding it calls std::free.
 */
#include "XpCommand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XpError.h"
#include "XpLog.h"
#include "XpSnapi.h"

namespace xp {
namespace {

constexpr char kHidden[] = "******";
constexpr size_t kLogStep = 256;

void SetResult(XpDriver *driver, DWORD result) { driver->error.snResult = result; }
void SetOutcome(XpDriver *driver, DWORD outcome) { driver->error.snOutcome = outcome; }
void AddCommand(XpDriver *driver, WORD routine, const char *command) {
  zrdsxpStrCat(driver, routine, &driver->error.command, command);
}
void AddOutput(XpDriver *driver, WORD routine, const char *output) {
  zrdsxpStrCat(driver, routine, &driver->error.output, output);
}

// Reads the printed output of a response into a buffer grown in steps of
// 256 bytes. Answers the last SnResponseLog result, or 2 when out of memory.
int32_t ReadLog(WORD response, char **output) {
  // The size passed on is one less than the buffer, which keeps a byte for the terminator: first
  // 255 of 256, then 511 of 512 after one SNAPI_TOOSMALL, and so on.
  size_t size = kLogStep;
  char *buffer = static_cast<char *>(std::malloc(size));
  if (buffer == nullptr) return SNAPI_NOMEMORY;
  for (;;) {
    buffer[0] = '\0';
    int32_t r = XpSnapi().SnResponseLog(response, buffer, static_cast<int32_t>(size - 1));
    if (r != SNAPI_TOOSMALL) {
      // Errors other than SNAPI_TOOSMALL also come through here with a buffer, so the caller owns
      // *output whenever the answer is not SNAPI_NOMEMORY.
      buffer[size - 1] = '\0';
      *output = buffer;
      return r;
    }
    char *grown = static_cast<char *>(std::realloc(buffer, size + kLogStep));
    if (grown == nullptr) {
      // A failed realloc leaves the old block allocated, so it has to be freed here.
      std::free(buffer);
      return SNAPI_NOMEMORY;
    }
    buffer = grown;
    size += kLogStep;
  }
}

// The command sent and the command logged: "%s" replaced once by the text,
// and by "******".
bool Substitute(const char *command, const char *text, std::string &sent, std::string &logged) {
  // With "attach %s" and the text "abc", sent becomes "attach abc" and logged "attach ******".
  // Without a placeholder both are the plain command, and a text that has nowhere to go makes the
  // answer false.
  const char *at = std::strstr(command, "%s");
  if (at == nullptr) {
    sent = logged = command;
    return text == nullptr;
  }
  const std::string head(command, static_cast<size_t>(at - command));
  const std::string tail(at + 2);
  sent = head + (text != nullptr ? text : "") + tail;
  logged = head + kHidden + tail;
  return true;
}

// The shared part of the two fetches on the current circuit: the execute,
// the outcome and the output.
WORD RunFetch(XpDriver *driver, WORD routine, const char *command, WORD *response, char **output) {
  *response = 0;
  *output = nullptr;
  // On failure *response and *output may already be set, so both callers release them whatever the
  // answer is.
  const WORD server = XpCurrentServer(driver);
  if (!XpSnapiLoaded() || server == 0) {
    zrdsxpSetXpError(driver, kMsgInternal, routine);
    return kXpFailed;
  }
  *response = XpSnapi().SnServerExecute(server, command);
  if (*response == 0) {
    AddCommand(driver, routine, command);
    zrdsxpSetXpError(driver, kMsgServerExecute, routine);
    return kXpFailed;
  }
  const int32_t outcome = XpSnapi().SnResponseOutcome(*response);
  if (outcome != SNAPI_OUTCOME_OK && outcome != SNAPI_OUTCOME_NONFATAL) {
    SetOutcome(driver, static_cast<DWORD>(outcome));
    AddCommand(driver, routine, command);
    zrdsxpSetXpError(driver, kMsgSnOutcome, routine);
    return kXpFailed;
  }
  // The output is read before the nonfatal outcome is judged below, because that error record
  // includes the printed text.
  const int32_t r = ReadLog(*response, output);
  if (r == SNAPI_NOMEMORY) {
    zrdsxpSetXpError(driver, kMsgNoMemory, routine);
    return kXpFailed;
  }
  if (r != SNAPI_OK) {
    SetResult(driver, static_cast<DWORD>(r));
    AddCommand(driver, routine, command);
    // A fetch of one integer keeps the output out of the record here.
    if (routine == kRtDoFetch) AddOutput(driver, routine, *output);
    zrdsxpSetXpError(driver, kMsgSnResult, routine);
    return kXpFailed;
  }
  if (outcome == SNAPI_OUTCOME_NONFATAL) {
    SetOutcome(driver, SNAPI_OUTCOME_NONFATAL);
    // Of the two fetches, only the integer one records its command for a nonfatal outcome; the
    // output is recorded for both.
    if (routine == kRtDoFetchLong) AddCommand(driver, routine, command);
    AddOutput(driver, routine, *output);
    zrdsxpSetXpError(driver, kMsgSnOutcome, routine);
    return kXpFailed;
  }
  return kXpDone;
}

WORD CheckFetch(XpDriver *driver, WORD routine, const char *command) {
  if (driver == nullptr) return kXpFailed;
  if (command == nullptr || *command == '\0') {
    zrdsxpSetXpError(driver, kMsgBadParameter, routine);
    return kXpFailed;
  }
  // A command of exactly 498 characters still passes; 499 is refused and recorded without being
  // sent.
  if (std::strlen(command) > kXpMaxFetchCommand) {
    AddCommand(driver, routine, command);
    zrdsxpSetXpError(driver, kMsgCommandTooLong, routine);
    return kXpFailed;
  }
  return kXpDone;
}

}  // namespace

WORD XpCurrentServer(XpDriver *driver) {
  if (driver == nullptr || driver->current == nullptr || driver->current->circuit == nullptr) return 0;
  return driver->current->circuit->server;
}

WORD zrdsxpSnFree(XpDriver *driver, WORD routine, WORD *block, WORD *response) {
  WORD status = kXpDone;
  // The block goes before the response it was taken from. Null pointers and zero handles are
  // skipped, so callers can pass handles they never filled.
  for (WORD *handle : {block, response}) {
    if (handle == nullptr || *handle == 0) continue;
    const int32_t r = XpSnapiLoaded() ? XpSnapi().SnFree(*handle) : SNAPI_INVALID;
    *handle = 0;
    if (r != SNAPI_OK) {
      // An earlier nonzero result is kept, so a failing release does not replace the code of the
      // failure that came before it.
      if (driver != nullptr && driver->error.snResult == 0) SetResult(driver, static_cast<DWORD>(r));
      zrdsxpSetXpError(driver, kMsgSnFree, routine);
      status = kXpFailed;
    }
  }
  return status;
}

WORD zrdsxpDoCommand(XpDriver *driver, WORD server, const char *command, const char *substitute, char **output) {
  if (driver == nullptr) return kXpFailed;
  if (command == nullptr || *command == '\0' || output == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtDoCommand);
    return kXpFailed;
  }
  *output = nullptr;
  std::string sent, logged;
  if (!Substitute(command, substitute, sent, logged)) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtDoCommand);
    return kXpFailed;
  }
  // A command spanning several lines is logged between two marker lines, so that its end can be
  // seen in the log.
  if (logged.find_first_of("\r\n") != std::string::npos)
    XpLog("\t\tDoCommand...\n\t\t%s\n\t\t...DoCommand\n", logged.c_str());
  else
    XpLog("\t\tDoCommand: %s\n", logged.c_str());

  // The status starts as failed and only the last branch below sets it to done, so each error
  // branch has just its record to write.
  WORD status = kXpFailed;
  WORD response = 0;
  if (!XpSnapiLoaded()) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtDoCommand);
  } else if ((response = XpSnapi().SnServerExecute(server, sent.c_str())) == 0) {
    // The error record gets the logged form, never the sent one, since the latter holds the
    // substituted text in the clear.
    AddCommand(driver, kRtDoCommand, logged.c_str());
    zrdsxpSetXpError(driver, kMsgServerExecute, kRtDoCommand);
  } else {
    const int32_t outcome = XpSnapi().SnResponseOutcome(response);
    int32_t r = SNAPI_OK;
    if (outcome != SNAPI_OUTCOME_OK && outcome != SNAPI_OUTCOME_NONFATAL) {
      SetOutcome(driver, static_cast<DWORD>(outcome));
      AddCommand(driver, kRtDoCommand, logged.c_str());
      zrdsxpSetXpError(driver, kMsgSnOutcome, kRtDoCommand);
    } else if ((r = ReadLog(response, output)) == SNAPI_NOMEMORY) {
      zrdsxpSetXpError(driver, kMsgNoMemory, kRtDoCommand);
    } else if (r != SNAPI_OK) {
      SetResult(driver, static_cast<DWORD>(r));
      AddCommand(driver, kRtDoCommand, logged.c_str());
      zrdsxpSetXpError(driver, kMsgSnapiError, kRtDoCommand);
    } else if (outcome == SNAPI_OUTCOME_NONFATAL) {
      SetOutcome(driver, SNAPI_OUTCOME_NONFATAL);
      AddCommand(driver, kRtDoCommand, logged.c_str());
      AddOutput(driver, kRtDoCommand, *output);
      zrdsxpSetXpError(driver, kMsgSnOutcome, kRtDoCommand);
    } else {
      status = kXpDone;
    }
  }
  // The sent form may hold a password: wipe it before it is released.
  std::fill(sent.begin(), sent.end(), '\0');
  // ReadLog may have left a buffer even though the command failed. It is freed here so that a
  // caller sees text only together with kXpDone.
  if (status != kXpDone) {
    std::free(*output);
    *output = nullptr;
    XpLogLine("\n\t\t*E* failure in DoCommand");
  }
  // This runs for successes and failures alike. A response that cannot be released turns a success
  // into a failure, and the output is dropped with it.
  if (zrdsxpSnFree(driver, kRtDoCommand, nullptr, &response) != kXpDone) {
    std::free(*output);
    *output = nullptr;
    status = kXpFailed;
  }
  return status;
}

WORD zrdsxpDoFetch(XpDriver *driver, const char *command, WORD *response, char **output, LONG *blocks) {
  // The out parameters are cleared before the command is checked, so a refused command leaves
  // zeros and null behind instead of old values.
  if (driver == nullptr) return kXpFailed;
  if (response == nullptr || output == nullptr || blocks == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtDoFetch);
    return kXpFailed;
  }
  *response = 0;
  *output = nullptr;
  *blocks = 0;
  if (CheckFetch(driver, kRtDoFetch, command) != kXpDone) return kXpFailed;
  XpLog("\t\tDoFetch: %s\n", command);
  if (RunFetch(driver, kRtDoFetch, command, response, output) == kXpDone) {
    *blocks = XpSnapi().SnResponseNumData(*response);
    return kXpDone;
  }
  XpLogLine("\n\t\t*E* failure in DoFetch");
  // RunFetch may have stopped after the execute or after reading the log. Freeing a null output
  // and passing a zero response are both harmless, so one cleanup fits every case.
  std::free(*output);
  *output = nullptr;
  zrdsxpSnFree(driver, kRtDoFetch, nullptr, response);
  return kXpFailed;
}

WORD zrdsxpFetchOneBlock(XpDriver *driver, WORD routine, const char *command, bool noneIsFine,
                         const std::function<WORD(WORD block)> &read) {
  WORD response = 0, block = 0;
  char *output = nullptr;
  LONG blocks = 0;
  if (zrdsxpDoFetch(driver, command, &response, &output, &blocks) != kXpDone) return kXpFailed;
  // Only the data block matters to this function, so the printed text is dropped at once.
  std::free(output);
  WORD status = kXpDone;
  // With noneIsFine, 0 blocks give kXpNotFound; without it, 0 is treated like 2 or more and
  // recorded as an internal error.
  if (blocks == 0 && noneIsFine) {
    status = kXpNotFound;
  } else if (blocks != 1) {
    XpLog("\t\t*E* DoFetch return %d data blocks\n", static_cast<int>(blocks));
    zrdsxpSetXpError(driver, kMsgInternal, routine);
    status = kXpFailed;
  } else if ((block = XpSnapi().SnResponseData(response, 1)) == 0) {
    zrdsxpSetXpError(driver, kMsgSnapiError, routine);
    status = kXpFailed;
  } else {
    // The block handle is valid only during this call, because it is released right after; `read`
    // must copy what it wants to keep.
    status = read(block);
  }
  // A failed release overrides the answer of `read`, including kXpNotFound.
  if (zrdsxpSnFree(driver, routine, &block, &response) != kXpDone) status = kXpFailed;
  return status;
}

LONG zrdsxpDoFetchLong(XpDriver *driver, const char *command, WORD *status) {
  // Set to failed first, so that the early returns need not touch it; it becomes kXpDone only
  // after the release has worked.
  if (status != nullptr) *status = kXpFailed;
  if (CheckFetch(driver, kRtDoFetchLong, command) != kXpDone) return -1;
  // There is no line end here, because the fetched value or the failure text continues the same
  // log line.
  XpLog("\t\t\tDoFetchLong: %s", command);
  WORD response = 0, block = 0;
  char *output = nullptr;
  bool ok = false;
  LONG value = -1;
  if (RunFetch(driver, kRtDoFetchLong, command, &response, &output) == kXpDone) {
    const auto &sn = XpSnapi();
    // The order matters: the block is asked for only when there is exactly one, and its edges and
    // fields are looked at only when its handle is not 0. What passes is a single integer without
    // dimensions.
    if (sn.SnResponseNumData(response) != 1 || (block = sn.SnResponseData(response, 1)) == 0 ||
        sn.SnDataNumEdges(block) != 0 || sn.SnDataNumFields(block) != 1 ||
        sn.SnDataFieldTypeCurrent(block, 1) != SNAPI_TYPE_INTEGER) {
      AddCommand(driver, kRtDoFetchLong, command);
      zrdsxpSetXpError(driver, kMsgSnapiError, kRtDoFetchLong);
    } else if (sn.SnDataFieldHasValue(block, 1)) {
      value = sn.SnDataFieldLong(block, 1);
      XpLog(" ==> %d\n", static_cast<int>(value));
      ok = true;
    }
  }
  if (!ok) {
    XpLogLine("\n\t\t*E* failure in DoFetchLong");
    if (output != nullptr) XpLog("\t\t :  %s\n", driver->error.output != nullptr ? driver->error.output : "");
  }
  std::free(output);
  // A value already read is given up when the release fails, and the caller gets -1.
  if (zrdsxpSnFree(driver, kRtDoFetchLong, &block, &response) != kXpDone) ok = false;
  if (!ok) return -1;
  if (status != nullptr) *status = kXpDone;
  return value;
}

}  // namespace xp
