#include "XpWindow.h"

#include "XpLog.h"

namespace xp {

LRESULT FakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The numbered requests join with request marshaling; until then every
  // message takes the default course.
  return DefWindowProcA(window, message, wParam, lParam);
}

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
  driver->hiddenWindow = nullptr;
  return kXpDone;
}

}  // namespace xp
