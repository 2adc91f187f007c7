/*
 * Exercises a Win32-style window layer through gtest: classes, windows and their stored longs, the
 * per-thread message queue, console titles and program starts. Most windows come from one helper
 * that registers a class and creates a window whose procedure appends the messages it gets to a
 * shared vector. Tests post, peek, fetch and dispatch on the calling thread, then compare return
 * values and that vector. The vector outlives a single test, so a test that compares it must clear
 * it first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "scratch.h"
#include "winwindow.h"

namespace {

// Every message a test procedure sees, in order.
std::vector<UINT> seen;
// lParam of the last WM_CREATE that Recorder saw. The tests expect the creation parameter itself
// here, where Windows would pass a pointer to a CREATESTRUCT.
LPARAM createParam = 0;

// Records the message before handing it on, so a message that destroys the window is still noted.
// The vector has no lock: two threads must not run this procedure at the same time.
LRESULT Recorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  seen.push_back(m);
  if (m == WM_CREATE) createParam = lp;
  return DefWindowProcA(w, m, wp, lp);
}

// Answers -1 to WM_CREATE, which makes CreateWindowA give up and return null.
LRESULT Refuser(HWND, UINT m, WPARAM, LPARAM) { return m == WM_CREATE ? -1 : 0; }

// While a class name stays registered, the procedure and extra size of its first registration
// hold; later calls with the same name cannot change them.
HWND MakeWindow(const char *cls, const char *title, WNDPROC proc = Recorder, INT extra = 0,
                HINSTANCE inst = nullptr) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.lpszClassName = cls;
  RegisterClassA(&wc);  // a second registration of the class is refused, harmlessly
  return CreateWindowA(cls, title, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, inst, nullptr);
}

TEST(Windows, ClassesWindowsAndTheirLongs) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Recorder;
  wc.cbWndExtra = 8;
  wc.lpszClassName = "cls_a";
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0) << "duplicate class";
  wc.lpszClassName = nullptr;
  EXPECT_EQ(RegisterClassA(&wc), 0);

  seen.clear();
  // Only the address of marker matters: it travels as the creation parameter.
  int marker = 0;
  HWND w = CreateWindowA("CLS_A", "Title A", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         reinterpret_cast<HINSTANCE>(uintptr_t{0x1234}), &marker);
  ASSERT_NE(w, nullptr) << "class names compare without case";
  EXPECT_EQ(createParam, reinterpret_cast<LPARAM>(&marker));
  EXPECT_EQ(GetWindowLongA(w, GWL_HINSTANCE), 0x1234);
  // Eight extra bytes make two four-byte slots, at offsets 0 and 4. The call returns the slot's
  // previous value, which is 0 in a new window.
  EXPECT_EQ(SetWindowLongA(w, 4, 77), 0);
  EXPECT_EQ(GetWindowLongA(w, 4), 77);
  EXPECT_EQ(GetWindowLongA(w, 8), 0) << "beyond the extra bytes";
  EXPECT_EQ(GetWindowLongA(w, 2), 0) << "not a slot boundary";
  EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(w, nullptr));

  EXPECT_EQ(FindWindowA("cls_a", "Title A"), w);
  EXPECT_EQ(FindWindowA("cls_a", nullptr), w);
  EXPECT_EQ(FindWindowA(nullptr, "Title A"), w);
  EXPECT_EQ(FindWindowA("cls_a", "title a"), nullptr) << "titles compare exactly";
  EXPECT_EQ(FindWindowA("other", "Title A"), nullptr);

  EXPECT_FALSE(UnregisterClassA("cls_a", nullptr)) << "a window of the class still lives";
  // Posted and never fetched, so the procedure must not see it, and destroying the window must
  // drop it from the queue.
  ASSERT_TRUE(PostMessageA(w, WM_USER, 1, 2));
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(GetWindowLongA(w, GWL_HINSTANCE), 0);
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the dead window's messages went with it";
  EXPECT_TRUE(UnregisterClassA("cls_a", nullptr));

  wc.lpfnWndProc = Refuser;
  wc.lpszClassName = "cls_refuse";
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(CreateWindowA("cls_refuse", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(FindWindowA("cls_refuse", nullptr), nullptr);
  EXPECT_EQ(CreateWindowA("no_such_class", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(Messages, RangesOrderDispatchAndQuit) {
  HWND w = MakeWindow("cls_q", "q");
  ASSERT_NE(w, nullptr);
  seen.clear();
  // The queue now holds +5, +1 and +2, in that order; the last has no window.
  ASSERT_TRUE(PostMessageA(w, WM_USER + 5, 10, 20));
  ASSERT_TRUE(PostMessageA(w, WM_USER + 1, 11, 21));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 12, 22));  // a thread message

  MSG m{};
  // A range takes the first matching message and leaves the others in order.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_EQ(m.wParam, 11u);
  EXPECT_EQ(m.lParam, 21);
  EXPECT_EQ(m.hwnd, w);
  // +5 and +2 are still queued, but neither lies between +3 and +4.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 4, PM_REMOVE));

  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER + 5u);
  EXPECT_FALSE(TranslateMessage(&m));
  DispatchMessageA(&m);
  // Only the dispatched message reached the procedure; +1 was taken from the queue but not
  // dispatched.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 5}));
  ASSERT_EQ(GetMessageA(&m, w, 0, 0), 1) << "a window filter also takes thread messages";
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.message, WM_USER + 2u);

  // WM_CLOSE through the default procedure removes the window.
  ASSERT_TRUE(PostMessageA(w, WM_CLOSE, 0, 0));
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  DispatchMessageA(&m);
  EXPECT_FALSE(IsWindow(w));

  // Quit is requested before WM_USER is posted, yet it must come out second, as a return of 0 with
  // the exit code 7 in wParam.
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 0, 0));
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1) << "quit comes after what is queued";
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.wParam, 7u);

  // One thread, empty queue: nothing could ever fill it.
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), -1);
  EXPECT_FALSE(WaitMessage());
}

TEST(Messages, AnotherThreadsPostWakesTheWaiter) {
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> release{false};
  HWND mine = MakeWindow("cls_w", "w");
  ASSERT_NE(mine, nullptr);
  std::thread poster([&] {
    // Publishes the window to the main thread, then spins, so thread and window both exist while
    // their ids are compared.
    other = MakeWindow("cls_w2", "w2");
    while (!release) std::this_thread::yield();
    PostMessageA(mine, WM_USER + 9, 3, 4);
    DestroyWindow(other);
  });
  while (other == nullptr) std::this_thread::yield();
  EXPECT_NE(GetWindowThreadProcessId(other, nullptr), GetCurrentThreadId());
  release = true;
  MSG m{};
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER + 9u);
  // Join before destroying: both destructions run Recorder, which writes to the unlocked vector.
  poster.join();
  DestroyWindow(mine);
}

BOOL Collect(HWND w, LPARAM lp) {
  auto *v = reinterpret_cast<std::vector<HWND> *>(lp);
  v->push_back(w);
  // Goes on after the first window and stops at the second, so a walk over three windows is cut
  // short.
  return v->size() < 2;
}

TEST(Windows, EnumThreadWindowsAndConsoleTitle) {
  HWND a = MakeWindow("cls_e", "one");
  HWND b = MakeWindow("cls_e", "two");
  HWND c = MakeWindow("cls_e", "three");
  HWND foreign = nullptr;
  // The creating thread has ended by the time its id is used below; the window is expected to
  // outlive it.
  std::thread([&] { foreign = MakeWindow("cls_e", "foreign"); }).join();
  std::vector<HWND> got;
  EXPECT_FALSE(EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&got)))
      << "the procedure stopped the walk";
  ASSERT_EQ(got.size(), 2u);
  for (HWND h : got) EXPECT_TRUE(h == a || h == b || h == c);
  got.clear();
  EXPECT_TRUE(EnumThreadWindows(GetWindowThreadProcessId(foreign, nullptr), Collect,
                                reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got, std::vector<HWND>{foreign});
  for (HWND h : {a, b, c, foreign}) DestroyWindow(h);

  ASSERT_TRUE(SetConsoleTitleA("first title"));
  HWND console = FindWindowA("tty", "first title");
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(SetConsoleTitleA("second title"));
  EXPECT_EQ(FindWindowA("tty", "second title"), console);
  EXPECT_EQ(FindWindowA("tty", "first title"), nullptr);
}

std::string lastArguments;
UINT lastShow = 0;
// Runs in place of a program once registered. Its return value becomes the result of WinExec, and
// its window shows that it ran.
UINT FakeProgram(LPCSTR arguments, UINT show) {
  lastArguments = arguments;
  lastShow = show;
  MakeWindow("fakeprog", "Fake Program");
  return 42;
}

TEST(WinExec, RegisteredProgramsSpawnsAndNoShell) {
  WinRegisterProgram("FakeProg.exe", FakeProgram);
  // Directory and letter case are ignored in the lookup, and the quotes are stripped from the
  // arguments.
  EXPECT_EQ(WinExec("c:\\some\\where\\fakeprog.EXE  \"two words\" NOL", SW_SHOWMINNOACTIVE), 42u);
  EXPECT_EQ(lastArguments, "two words NOL");
  EXPECT_EQ(lastShow, static_cast<UINT>(SW_SHOWMINNOACTIVE));
  HWND started = FindWindowA("fakeprog", "Fake Program");
  ASSERT_NE(started, nullptr);
  DestroyWindow(started);
  WinRegisterProgram("fakeprog.exe", nullptr);
  EXPECT_EQ(WinExec("fakeprog.exe", 0), 2u) << "unregistered and not on the path";

  const std::string marker = vqtest::ScratchPath("winexec_marker");
  // A marker left by an earlier run would make the last check fail.
  unlink(marker.c_str());
  // With a shell this would create the marker file; split into words, the
  // program "true;" does not exist.
  EXPECT_EQ(WinExec(("true; touch " + marker).c_str(), 0), 2u);
  EXPECT_EQ(WinExec(("/no/such/dir/prog " + marker).c_str(), 0), 2u);
  EXPECT_EQ(WinExec("", 0), 11u);
  // WinExec reports success with values above 31.
  EXPECT_GE(WinExec("true", 0), 32u);
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

}  // namespace
