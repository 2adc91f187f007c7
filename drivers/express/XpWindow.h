// The driver's hidden message window, to which synchronous SNAPI requests
// are posted and whose procedure runs them.
#pragma once

#include "XpDriver.h"
#include "winwindow.h"

namespace xp {

enum : WORD { kRtFakeWindowProc = 148, kRtCreateFakeWindow = 149, kRtDestroyFakeWindow = 150 };

constexpr const char *kHiddenWindowClass = "zrdsxp Hidden";

// Makes the hidden window when the block has none (one window serves every
// circuit that uses it); always 0.
WORD zrdsxpCreateFakeWindow(XpDriver *driver, HINSTANCE instance);
// Destroys the window and clears the handle; always 0.
WORD zrdsxpDestroyFakeWindow(XpDriver *driver);
LRESULT FakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace xp
