/*
 * Turns the driver's L calls into messages posted to a hidden window and waits for their answers.
 * Each L function fills an XpRequest and calls Marshal, which posts it and pumps the thread's
 * messages until the answer, request + 1 with the same number, arrives. FakeWindowProc runs one
 * request at a time through the matching P function, stores the status in the block and posts that
 * answer. Requests that arrive meanwhile are saved and posted again afterwards. The busy flag,
 * saved requests and wait lists are plain globals without a lock.
 */
#include "XpWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "XpError.h"
#include "XpLog.h"
#include "XpNavigate.h"

namespace xp {
namespace {

// The lParam is the address of the waiting caller's XpRequest, so the block must outlive its stay
// here.
struct SavedRequest {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HWND window;
};

BOOL gBusy = FALSE;
SavedRequest gSaved[kXpMaxSavedRequests];
int gSavedCount = 0;

// Answers that reached a waiting L function other than their own, kept for
// the waiter they belong to; and the waits in progress.
std::vector<std::pair<UINT, WPARAM>> gKept;
std::vector<std::pair<UINT, WPARAM>> gWaiting;

// Null doubles as the test for "not one of our requests" in IsAnswer and FakeWindowProc, so a new
// request needs its name here to be handled at all.
const char *RequestName(UINT message) {
  switch (message) {
    case kReqGetCategory: return "GetCategory";
    case kReqFindCategory: return "FindCategory";
    case kReqGetChildren: return "GetChildren";
    case kReqGetParents: return "GetParents";
    case kReqFlushQueries: return "FlushQueries";
    default: return nullptr;
  }
}

// Relies on request numbers being even, with each answer the odd number just above its request.
bool IsAnswer(UINT message) { return RequestName(message - 1) != nullptr && (message & 1) != 0; }

// Flushing is the default case: a request known to RequestName but without a case here would run
// as a flush.
WORD Work(UINT message, XpRequest *r) {
  switch (message) {
    case kReqGetCategory: return zrdsxpGetCategoryP(r->driver, r->connection, r->id, r->record);
    case kReqFindCategory: return zrdsxpFindCategoryP(r->driver, r->connection, r->id, r->name, r->record);
    case kReqGetChildren:
      return zrdsxpGetChildrenP(r->driver, r->connection, r->id, r->ids, r->maximum, r->rollup, r->count);
    case kReqGetParents:
      return zrdsxpGetParentsP(r->driver, r->connection, r->id, r->ids, r->maximum, r->rollup, r->count);
    default: return zrdsxpFlushQueriesP(r->driver, r->connection);
  }
}

void BusyLine(UINT message, const XpRequest *r, int count) {
  if (message == kReqGetCategory)
    XpLog("\n\t\tFakeWindowProc: GetCategory %u while busy (saved as #%i)\n", r != nullptr ? r->id : 0, count);
  else
    XpLog("\n\t\tFakeWindowProc: %s while busy (saved as #%i)\n", RequestName(message), count);
}

bool TakeKept(UINT answer, WPARAM number) {
  auto it = std::find(gKept.begin(), gKept.end(), std::make_pair(answer, number));
  if (it == gKept.end()) return false;
  gKept.erase(it);
  return true;
}

bool Awaited(UINT answer, WPARAM number) {
  return std::find(gWaiting.begin(), gWaiting.end(), std::make_pair(answer, number)) != gWaiting.end();
}

// The L functions' common course.
WORD Marshal(XpDriver *driver, UINT request, WORD routine, XpRequest *block) {
  const char *name = RequestName(request);
  // The number travels as wParam and comes back with the answer, which lets several waits for the
  // same kind of request be told apart.
  const WORD number = driver->requestCounter++;
  XpLog("\n\t\t%sL: begin request #%u\n", name, number);
  block->driver = driver;
  block->status = 0;
  if (driver->hiddenWindow == nullptr ||
      !PostMessageA(driver->hiddenWindow, request, number, reinterpret_cast<LPARAM>(block))) {
    zrdsxpSetXpError(driver, kMsgInternal, routine);
    return kXpFailed;
  }
  const auto mine = std::make_pair(static_cast<UINT>(request + 1), static_cast<WPARAM>(number));
  // Registered before pumping starts, so that a nested wait recognises this answer and keeps it
  // instead of dispatching it.
  gWaiting.push_back(mine);
  bool answered = false;
  while (!answered) {
    // Looked at before the queue, because a nested wait may already have removed the answer. If #5
    // waits and a dispatched message starts #6, the inner loop can receive the answer to #5 and
    // put it in gKept; when it returns, #5 finds it here. Otherwise #5 would wait for a message
    // that is gone.
    if (TakeKept(mine.first, mine.second)) {
      answered = true;
      break;
    }
    MSG m{};
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Nothing can post to this thread any more: the answer will not come.
      if (!WaitMessage()) break;
      continue;
    }
    if (m.message == mine.first && m.wParam == mine.second) {
      answered = true;
    } else if (IsAnswer(m.message) && Awaited(m.message, m.wParam)) {
      if (m.message == mine.first) XpLog("\t\t%sL: not mine %u != %u\n", name, static_cast<unsigned>(m.wParam), number);
      gKept.emplace_back(m.message, m.wParam);
    } else {
      // When the hidden window belongs to this thread, this dispatch is what delivers the posted
      // request to FakeWindowProc, so the work runs inside this loop. It can also start further L
      // calls, which nest their own loops.
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  gWaiting.erase(std::find(gWaiting.begin(), gWaiting.end(), mine));
  if (!answered) {
    XpLog("\t\t*E* %sL: request #%u was never answered\n", name, number);
    zrdsxpSetXpError(driver, kMsgInternal, routine);
    return kXpFailed;
  }
  XpLog("\t\t%sL: end request #%u (status %u)\n", name, number, block->status);
  // FakeWindowProc writes the status before it posts the answer, so the value is final here.
  return block->status;
}

}  // namespace

int XpSavedRequestCount() { return gSavedCount; }

LRESULT FakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const char *name = RequestName(message);
  auto *block = reinterpret_cast<XpRequest *>(lParam);
  if (name == nullptr || block == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  // Reached when the running P function lets messages be dispatched and another request comes in
  // before it has finished.
  if (gBusy) {
    if (gSavedCount < kXpMaxSavedRequests) {
      gSaved[gSavedCount++] = SavedRequest{message, wParam, lParam, window};
      BusyLine(message, block, gSavedCount);
    } else {
      // No room to wait: the request is answered at once, with failure.
      XpLog("\n\t\t*E* FakeWindowProc: %s too many saved messages", name);
      BusyLine(message, block, kXpMaxSavedRequests);
      block->status = kXpFailed;
      zrdsxpSetXpError(block->driver, kMsgInternal, kRtFakeWindowProc);
      // The waiter still needs its answer message; the failure status alone would leave it
      // pumping.
      PostMessageA(window, message + 1, wParam, lParam);
    }
    WaitMessage();
    return DefWindowProcA(window, message, wParam, lParam);
  }
  gBusy = TRUE;
  if (message == kReqGetParents)
    XpLog("\n\t\tFakeWindowProc: GetParents while not busy (request #%u)\n", static_cast<unsigned>(wParam));
  else
    XpLog("\n\t\tFakeWindowProc: %s while not busy (request #%u)...\n", name, static_cast<unsigned>(wParam));
  block->status = Work(message, block);
  if (block->status != 0) {
    if (message == kReqGetParents)
      XpLog("\t\t*E* FakeWindowProc:  GetParents failed (status %u)\n", block->status);
    else
      XpLog("\t\t*E* FakeWindowProc: %s failed (status %u)\n", name, block->status);
  }
  // Must be cleared before the requests posted again below are dispatched, or they would only be
  // saved once more.
  gBusy = FALSE;
  PostMessageA(window, message + 1, wParam, lParam);
  // Posted in order of arrival with their original numbers, so each answer still finds its waiter.
  // They are not run directly: if the first of three is busy when the other two are dispatched,
  // those two are saved again and wait for the next round.
  for (int i = 0; i < gSavedCount; ++i)
    PostMessageA(gSaved[i].window, gSaved[i].message, gSaved[i].wParam, gSaved[i].lParam);
  gSavedCount = 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

// The block lives in this stack frame and only its address is posted; the wait in Marshal is what
// keeps it alive while the window works on it. The output record is likewise the caller's own
// memory.
WORD zrdsxpGetCategoryL(XpDriver *driver, DWORD connection, DWORD id, ZRDS_CATEGORY *record) {
  XpRequest r{};
  r.connection = static_cast<WORD>(connection);
  r.id = id;
  r.record = record;
  return Marshal(driver, kReqGetCategory, kRtGetCategoryL, &r);
}

WORD zrdsxpFindCategoryL(XpDriver *driver, DWORD connection, DWORD dimensionId, const char *name,
                         ZRDS_CATEGORY *record) {
  XpRequest r{};
  r.connection = static_cast<WORD>(connection);
  // The dimension travels in the general id field, which Work passes on to zrdsxpFindCategoryP.
  r.id = dimensionId;
  r.name = name;
  r.record = record;
  return Marshal(driver, kReqFindCategory, kRtFindCategoryL, &r);
}

namespace {

// Children and parents need the same block, so only the request and the routine code for error
// reports tell them apart.
WORD Relatives(XpDriver *driver, UINT request, WORD routine, DWORD connection, DWORD id, DWORD *ids, WORD maximum,
               BYTE rollup, WORD *count) {
  XpRequest r{};
  r.connection = static_cast<WORD>(connection);
  r.id = id;
  r.ids = ids;
  r.maximum = maximum;
  r.rollup = rollup;
  r.count = count;
  return Marshal(driver, request, routine, &r);
}

}  // namespace

WORD zrdsxpGetChildrenL(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                        WORD *count) {
  return Relatives(driver, kReqGetChildren, kRtGetChildrenL, connection, id, ids, maximum, rollup, count);
}

WORD zrdsxpGetParentsL(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                       WORD *count) {
  return Relatives(driver, kReqGetParents, kRtGetParentsL, connection, id, ids, maximum, rollup, count);
}

WORD zrdsxpFlushQueriesL(XpDriver *driver, DWORD connection) {
  XpRequest r{};
  r.connection = static_cast<WORD>(connection);
  return Marshal(driver, kReqFlushQueries, kRtFlushQueriesL, &r);
}

// Answers kXpDone even when no window could be made; the L calls then fail one by one in Marshal,
// which tests the handle. A handle whose window no longer exists is replaced.
WORD zrdsxpCreateFakeWindow(XpDriver *driver, HINSTANCE instance) {
  if (driver == nullptr) return kXpDone;
  if (driver->hiddenWindow != nullptr && IsWindow(driver->hiddenWindow)) return kXpDone;
  WNDCLASSA wc{};
  wc.style = CS_CLASSDC;
  wc.lpfnWndProc = FakeWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kHiddenWindowClass;
  RegisterClassA(&wc);  // refused once registered, which leaves the class as it was
  driver->hiddenWindow =
      CreateWindowA(kHiddenWindowClass, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
  if (driver->hiddenWindow == nullptr) XpLogLine("\t\t*W* CreateFakeWindow: no window");
  return kXpDone;
}

WORD zrdsxpDestroyFakeWindow(XpDriver *driver) {
  if (driver == nullptr) return kXpDone;
  if (driver->hiddenWindow != nullptr) DestroyWindow(driver->hiddenWindow);
  // With the handle null, later L calls are refused at once, and zrdsxpCreateFakeWindow can make a
  // new window.
  driver->hiddenWindow = nullptr;
  return kXpDone;
}

}  // namespace xp
