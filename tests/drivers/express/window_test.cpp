// The hidden request window: one per driver block, whatever the number of
// circuits asking for it, gone on destroy.
#include <gtest/gtest.h>

#include "XpWindow.h"

namespace xp {
namespace {

TEST(FakeWindow, OneWindowServesEveryCallerUntilDestroyed) {
  XpDriver driver{};
  auto instance = reinterpret_cast<HINSTANCE>(uintptr_t{0x4711});
  ASSERT_EQ(zrdsxpCreateFakeWindow(&driver, instance), 0);
  HWND first = driver.hiddenWindow;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FindWindowA(kHiddenWindowClass, ""), first);
  EXPECT_EQ(GetWindowLongA(first, GWL_HINSTANCE), 0x4711);
  EXPECT_EQ(GetWindowThreadProcessId(first, nullptr), GetCurrentThreadId());

  ASSERT_EQ(zrdsxpCreateFakeWindow(&driver, instance), 0);
  EXPECT_EQ(driver.hiddenWindow, first) << "a second circuit reuses the window";

  // Messages that are not requests take the default course: WM_CLOSE closes.
  PostMessageA(first, WM_USER + 100, 1, 2);
  MSG m{};
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(DispatchMessageA(&m), 0);
  EXPECT_TRUE(IsWindow(first));

  EXPECT_EQ(zrdsxpDestroyFakeWindow(&driver), 0);
  EXPECT_EQ(driver.hiddenWindow, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(zrdsxpDestroyFakeWindow(&driver), 0);

  // A window closed behind the driver's back is made again.
  ASSERT_EQ(zrdsxpCreateFakeWindow(&driver, instance), 0);
  HWND again = driver.hiddenWindow;
  SendMessageA(again, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(again));
  ASSERT_EQ(zrdsxpCreateFakeWindow(&driver, instance), 0);
  EXPECT_TRUE(IsWindow(driver.hiddenWindow));
  zrdsxpDestroyFakeWindow(&driver);
  EXPECT_EQ(zrdsxpCreateFakeWindow(nullptr, instance), 0);
}

}  // namespace
}  // namespace xp
