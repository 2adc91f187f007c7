/*
 * Keeps windows, their classes and a message queue per thread in one process-wide State behind a
 * single mutex. CreateWindowA copies the procedure out of a registered class. Messages then reach
 * it directly through SendMessageA, or by way of PostMessageA, the owning thread's queue,
 * GetMessageA or PeekMessageA, and DispatchMessageA. Waiting threads sleep on one shared
 * condition, which posting a message and destroying a window both signal. WinExec and Sleep stand
 * apart from the windows: the first runs a registered function or spawns a process, the second can
 * have its time overridden.
 */
#include "winwindow.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

struct WindowClass {
  WNDCLASSA wc;
  std::string name;
};

struct Window {
  std::string className;
  std::string title;
  WNDPROC proc;
  HINSTANCE instance;
  DWORD thread;
  std::vector<LONG> slots;
  // Set once DestroyWindow has begun. The window stays in the map while its procedure handles
  // WM_DESTROY, so its slots can still be read, but searches skip it and a second DestroyWindow
  // fails.
  bool destroying = false;
};

struct Queue {
  std::deque<MSG> messages;
  // The quit is a flag, not a queued message, so several PostQuitMessage calls before it is taken
  // yield one WM_QUIT with the last exit code.
  bool quit = false;
  INT quitCode = 0;
};

// The one set of windows of the process. Procedures are always called with
// the lock released, since they may call back into this layer.
struct State {
  std::mutex lock;
  std::condition_variable posted;
  std::vector<WindowClass> classes;
  std::map<HWND, Window> windows;
  std::map<DWORD, Queue> queues;
  std::map<std::string, WINPROGRAM> programs;
  // Handles are plain numbers, not addresses: 0x10, 0x14, 0x18 and so on. The number only rises,
  // so the handle of a destroyed window is simply not found.
  uintptr_t nextHandle = 0x10;
  HWND console = nullptr;
};

State &S() {
  static State state;
  return state;
}

bool SameText(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// The result points into a vector, so it holds only under the lock and until a class is added or
// removed.
WindowClass *FindClass(State &s, const char *name) {
  for (auto &c : s.classes)
    if (SameText(c.name, name)) return &c;
  return nullptr;
}

Window *FindLocked(State &s, HWND window) {
  auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : &it->second;
}

DWORD ThreadId() {
  // Threads are numbered 1, 2, 3 in the order they first ask; these are not the system's thread
  // ids. Only ids from GetCurrentThreadId or GetWindowThreadProcessId can be compared with a
  // window's thread.
  static std::atomic<DWORD> next{1};
  thread_local DWORD id = next++;
  return id;
}

bool Matches(const MSG &m, HWND window, UINT first, UINT last) {
  if (window != nullptr && m.hwnd != window && m.hwnd != nullptr) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// A message is taken from the queue in arrival order; WM_QUIT only once the
// queue holds nothing else that matches.
bool TakeLocked(State &s, MSG *msg, HWND window, UINT first, UINT last, bool remove) {
  Queue &q = s.queues[ThreadId()];
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *msg = *it;
    if (remove) q.messages.erase(it);
    return true;
  }
  if (q.quit && (first == 0 || (WM_QUIT >= first && WM_QUIT <= last))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, 0};
    // Peeking without removal leaves the flag set, so the next call sees the quit again.
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

// Another thread that owns a window could still post to this one.
bool SomeoneCanPostLocked(State &s) {
  // The caller's own windows do not count, because a blocked thread cannot post to itself.
  const DWORD me = ThreadId();
  for (auto &[h, w] : s.windows)
    if (w.thread != me) return true;
  return false;
}

std::string FileNameOf(const std::string &path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<std::string> SplitWords(const char *line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  // The line "my app.exe" "" a"b c" gives three words: my app.exe, an empty one, and ab c. The
  // flag any records that a word has begun even if it has no characters; without it the empty pair
  // of quotes would vanish.
  for (const char *p = line; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      any = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += *p;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

std::atomic<LONG> sleepOverride{-2};  // -2: not decided yet

}  // namespace

extern "C" {

ATOM RegisterClassA(const WNDCLASSA *wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr || wc->cbWndExtra < 0)
    return 0;
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (FindClass(s, wc->lpszClassName) != nullptr) return 0;
  s.classes.push_back(WindowClass{*wc, wc->lpszClassName});
  s.classes.back().wc.lpszClassName = nullptr;  // the copy owns the name
  return static_cast<ATOM>(0xC000 + s.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (className == nullptr) return FALSE;
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto &[h, w] : s.windows)
    if (SameText(w.className, className)) return FALSE;
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it)
    if (SameText(it->name, className)) {
      s.classes.erase(it);
      return TRUE;
    }
  return FALSE;
}

HWND CreateWindowA(LPCSTR className, LPCSTR title, DWORD, INT, INT, INT, INT, HWND, HANDLE,
                   HINSTANCE instance, LPVOID param) {
  if (className == nullptr) return nullptr;
  State &s = S();
  HWND handle;
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> g(s.lock);
    WindowClass *c = FindClass(s, className);
    if (c == nullptr) return nullptr;
    handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    proc = c->wc.lpfnWndProc;
    // Only whole slots are made: a cbWndExtra of 10 gives two, at indexes 0 and 4.
    Window w{c->name, title != nullptr ? title : "", proc, instance != nullptr ? instance : c->wc.hInstance,
             ThreadId(), std::vector<LONG>(static_cast<size_t>(c->wc.cbWndExtra) / 4, 0)};
    // The window enters the map before WM_CREATE is sent, so its procedure can already use the
    // handle, for instance to fill its slots.
    s.windows.emplace(handle, std::move(w));
  }
  if (proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
    std::lock_guard<std::mutex> g(s.lock);
    s.windows.erase(handle);
    return nullptr;
  }
  return handle;
}

BOOL DestroyWindow(HWND window) {
  State &s = S();
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> g(s.lock);
    Window *w = FindLocked(s, window);
    if (w == nullptr || w->destroying) return FALSE;
    w->destroying = true;
    proc = w->proc;
  }
  proc(window, WM_DESTROY, 0, 0);
  std::lock_guard<std::mutex> g(s.lock);
  s.windows.erase(window);
  if (s.console == window) s.console = nullptr;
  for (auto &[t, q] : s.queues)
    std::erase_if(q.messages, [window](const MSG &m) { return m.hwnd == window; });
  s.posted.notify_all();  // waiters may now have no one left to post
  return TRUE;
}

BOOL IsWindow(HWND window) {
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  return FindLocked(s, window) != nullptr ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND window, INT index) {
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Window *w = FindLocked(s, window);
  if (w == nullptr) return 0;
  if (index == GWL_HINSTANCE) return static_cast<LONG>(reinterpret_cast<uintptr_t>(w->instance) & 0xFFFFFFFFu);
  // Slots are addressed by byte offset: index 4 is slot 1, while index 2 or one past the end gives
  // 0. A slot may itself hold 0, so the result alone does not show a failure.
  if (index < 0 || index % 4 != 0 || static_cast<size_t>(index / 4) >= w->slots.size()) return 0;
  return w->slots[static_cast<size_t>(index / 4)];
}

LONG SetWindowLongA(HWND window, INT index, LONG value) {
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Window *w = FindLocked(s, window);
  if (w == nullptr || index < 0 || index % 4 != 0 || static_cast<size_t>(index / 4) >= w->slots.size()) return 0;
  LONG &slot = w->slots[static_cast<size_t>(index / 4)];
  const LONG old = slot;
  slot = value;
  return old;
}

HWND FindWindowA(LPCSTR className, LPCSTR title) {
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // The map is ordered by handle, so the oldest matching window is found first. Classes are
  // compared without case, titles exactly.
  for (auto &[h, w] : s.windows) {
    if (w.destroying) continue;
    if (className != nullptr && !SameText(w.className, className)) continue;
    if (title != nullptr && w.title != title) continue;
    return h;
  }
  return nullptr;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (proc == nullptr) return FALSE;
  // The handles are collected first because the callback runs without the lock and may create or
  // destroy windows. IsWindow is asked before each call since an earlier one may have destroyed
  // the window.
  std::vector<HWND> handles;
  {
    State &s = S();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto &[h, w] : s.windows)
      if (w.thread == threadId && !w.destroying) handles.push_back(h);
  }
  for (HWND h : handles)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return handles.empty() ? FALSE : TRUE;
}

DWORD GetCurrentThreadId(void) { return ThreadId(); }

DWORD GetWindowThreadProcessId(HWND window, DWORD *processId) {
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Window *w = FindLocked(s, window);
  if (w == nullptr) return 0;
  if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
  return w->thread;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  DWORD thread = ThreadId();
  if (window != nullptr) {
    Window *w = FindLocked(s, window);
    if (w == nullptr) return FALSE;
    thread = w->thread;
  }
  s.queues[thread].messages.push_back(MSG{window, message, wParam, lParam, 0});
  // All waiting threads share one condition, so waking just one could pick a thread whose own
  // queue is still empty.
  s.posted.notify_all();
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    State &s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Window *w = FindLocked(s, window);
    if (w == nullptr) return 0;
    proc = w->proc;
  }
  // The procedure runs on the calling thread, even when another thread owns the window.
  return proc(window, message, wParam, lParam);
}

void PostQuitMessage(INT exitCode) {
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Queue &q = s.queues[ThreadId()];
  // No wake-up is needed: the flag belongs to the calling thread's own queue, and that thread is
  // running here, not waiting.
  q.quit = true;
  q.quitCode = exitCode;
}

BOOL PeekMessageA(MSG *msg, HWND window, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) return FALSE;
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  return TakeLocked(s, msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG *msg, HWND window, UINT first, UINT last) {
  if (msg == nullptr) return -1;
  State &s = S();
  std::unique_lock<std::mutex> g(s.lock);
  for (;;) {
    // The queue is looked at again after each wake, since the message may have been for another
    // thread or outside the filter. Test and wait share the lock, so no post can slip in between
    // them unnoticed.
    if (TakeLocked(s, msg, window, first, last, true)) return msg->message == WM_QUIT ? 0 : 1;
    // -1 is not zero, so a message loop has to test for a result above 0.
    if (!SomeoneCanPostLocked(s)) return -1;
    s.posted.wait(g);
  }
}

BOOL WaitMessage(void) {
  State &s = S();
  std::unique_lock<std::mutex> g(s.lock);
  for (;;) {
    Queue &q = s.queues[ThreadId()];
    // Any queued message ends the wait, whatever its window or number, and it stays in the queue.
    if (!q.messages.empty() || q.quit) return TRUE;
    if (!SomeoneCanPostLocked(s)) return FALSE;
    s.posted.wait(g);
  }
}

BOOL TranslateMessage(const MSG *) { return FALSE; }  // no keyboard messages

LRESULT DispatchMessageA(const MSG *msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

BOOL SetConsoleTitleA(LPCSTR title) {
  if (title == nullptr) return FALSE;
  State &s = S();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.console != nullptr) {
      if (Window *w = FindLocked(s, s.console)) {
        w->title = title;
        return TRUE;
      }
    }
  }
  // The lock is released by now because RegisterClassA and CreateWindowA take it themselves.
  // DestroyWindow clears the console handle, so this point can be reached again, with the class
  // already registered.
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "tty";
    RegisterClassA(&wc);
  });
  HWND console = CreateWindowA("tty", title, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (console == nullptr) return FALSE;
  std::lock_guard<std::mutex> g(s.lock);
  s.console = console;
  return TRUE;
}

void WinRegisterProgram(LPCSTR fileName, WINPROGRAM program) {
  if (fileName == nullptr) return;
  // The key must be folded just as WinExec folds it: "C:\Tools\Run.EXE" becomes "run.exe" in both.
  std::string key = FileNameOf(fileName);
  for (char &c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  State &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (program == nullptr)
    s.programs.erase(key);
  else
    s.programs[key] = program;
}

UINT WinExec(LPCSTR commandLine, UINT show) {
  if (commandLine == nullptr) return 11;
  std::vector<std::string> words = SplitWords(commandLine);
  if (words.empty()) return 11;
  std::string key = FileNameOf(words[0]);
  for (char &c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  WINPROGRAM program = nullptr;
  {
    State &s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.programs.find(key);
    if (it != s.programs.end()) program = it->second;
  }
  if (program != nullptr) {
    std::string arguments;
    // The words are joined by single spaces and their quotes are gone: run "a b" c passes on a b
    // c.
    for (size_t i = 1; i < words.size(); ++i) arguments += (i > 1 ? " " : "") + words[i];
    return program(arguments.c_str(), show);
  }
  std::string path = words[0];
  for (char &c : path)
    if (c == '\\') c = '/';
  // argv points into path and words, so neither may change before the spawn call returns.
  std::vector<char *> argv;
  argv.push_back(path.data());
  for (size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A name without a slash is searched for in PATH. Both calls return the error number itself,
  // which is why rc is compared with ENOENT and not errno.
  const int rc = path.find('/') != std::string::npos
                     ? posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                     : posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return rc == ENOENT ? 2 : (rc == ENOTDIR ? 3 : 11);
  // The started program runs on its own; reap it when it ends.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return 33;
}

void Sleep(DWORD milliseconds) {
  LONG forced = sleepOverride.load();
  // The first call settles the override from the environment; a value of 0 there makes each Sleep
  // return at once. The exchange succeeds only if nothing was decided meanwhile, so a time set by
  // WinSetSleepMilliseconds on another thread wins, and the second load picks it up.
  if (forced == -2) {
    const char *env = std::getenv("VQ_SLEEP_MS");
    forced = (env != nullptr && *env != '\0') ? static_cast<LONG>(std::strtol(env, nullptr, 10)) : -1;
    LONG expected = -2;
    sleepOverride.compare_exchange_strong(expected, forced);
    forced = sleepOverride.load();
  }
  const DWORD ms = forced >= 0 ? static_cast<DWORD>(forced) : milliseconds;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Any negative value is stored as -1, because -2 would make the next Sleep read the environment
// again.
void WinSetSleepMilliseconds(LONG milliseconds) { sleepOverride = milliseconds < 0 ? -1 : milliseconds; }

}  // extern "C"
