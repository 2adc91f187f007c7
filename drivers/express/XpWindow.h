// The driver's hidden message window, to which synchronous SNAPI requests
// are posted as numbered requests and whose procedure runs them.
#pragma once

#include "XpDriver.h"
#include "winwindow.h"

namespace xp {

enum : WORD {
  kRtFakeWindowProc = 148,
  kRtCreateFakeWindow = 149,
  kRtDestroyFakeWindow = 150,
  kRtGetCategoryL = 151,
  kRtFindCategoryL = 152,
  kRtGetChildrenL = 153,
  kRtGetParentsL = 154,
  kRtFlushQueriesL = 155,
};

constexpr const char *kHiddenWindowClass = "zrdsxp Hidden";

// The request messages; each is answered with its number plus one.
enum : UINT {
  kReqGetCategory = 6400,
  kReqFindCategory = 6402,
  kReqGetChildren = 6404,
  kReqGetParents = 6406,
  kReqFlushQueries = 6408,
};

// At most this many requests wait while another runs.
constexpr int kXpMaxSavedRequests = 100;

// The parameter block of a request (in lParam; the request number travels
// in wParam): the arguments of the entry point, each request reading those
// it has, and the status its work answered.
struct XpRequest {
  XpDriver *driver;
  WORD connection;
  DWORD id;               // category id, or the dimension id of FindCategory
  const char *name;       // FindCategory
  ZRDS_CATEGORY *record;  // GetCategory, FindCategory
  DWORD *ids;             // GetChildren, GetParents
  WORD maximum;
  BYTE rollup;
  WORD *count;
  WORD status;
};

// Makes the hidden window when the block has none (one window serves every
// circuit that uses it); always 0.
WORD zrdsxpCreateFakeWindow(XpDriver *driver, HINSTANCE instance);
// Destroys the window and clears the handle; always 0.
WORD zrdsxpDestroyFakeWindow(XpDriver *driver);
LRESULT FakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Post the request to the hidden window and pump the thread's messages
// until its answer arrives; the status of the work.
WORD zrdsxpGetCategoryL(XpDriver *driver, DWORD connection, DWORD id, ZRDS_CATEGORY *record);
WORD zrdsxpFindCategoryL(XpDriver *driver, DWORD connection, DWORD dimensionId, const char *name,
                         ZRDS_CATEGORY *record);
WORD zrdsxpGetChildrenL(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                        WORD *count);
WORD zrdsxpGetParentsL(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                       WORD *count);
WORD zrdsxpFlushQueriesL(XpDriver *driver, DWORD connection);

// Requests saved while another runs (for tests of the replay).
int XpSavedRequestCount();

}  // namespace xp
