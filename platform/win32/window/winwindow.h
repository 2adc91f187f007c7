// Windows, window classes and per-thread message queues of the Windows
// layer, with program starts (WinExec) and Sleep. Windows live in the
// process: this is a shared library so that every module of the process
// (a driver and the client library it loads) sees the same windows.
#pragma once

#include "wintypes.h"

#define VQ_WINDOW_API __attribute__((visibility("default")))

using HWND = void *;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// A program the process starts in-process: answers WinExec's result
// (32 and above: started) for the command line's remaining words.
using WINPROGRAM = UINT (*)(LPCSTR arguments, UINT show);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;  // bytes of GetWindowLongA slots, 4 a slot
  HINSTANCE hInstance;
  LPCSTR lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_USER = 0x0400,
};
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };
enum : UINT { CS_CLASSDC = 0x0040 };
enum : DWORD { WS_POPUP = 0x80000000u };
enum : UINT { SW_HIDE = 0, SW_SHOWMINIMIZED = 2, SW_SHOWMINNOACTIVE = 7 };
enum : INT { GWL_HINSTANCE = -6, GWL_ID = -12 };

extern "C" {

VQ_WINDOW_API ATOM RegisterClassA(const WNDCLASSA *wc);
VQ_WINDOW_API BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Sends WM_CREATE (lParam = param); a procedure answering -1 refuses.
VQ_WINDOW_API HWND CreateWindowA(LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width,
                                 INT height, HWND parent, HANDLE menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY; the window's queued messages go with it.
VQ_WINDOW_API BOOL DestroyWindow(HWND window);
VQ_WINDOW_API BOOL IsWindow(HWND window);
// GWL_HINSTANCE gives the low 32 bits of the instance; indexes from 0 read
// the 4-byte slots of cbWndExtra. 0 for a bad window or index.
VQ_WINDOW_API LONG GetWindowLongA(HWND window, INT index);
VQ_WINDOW_API LONG SetWindowLongA(HWND window, INT index, LONG value);
// Null class or title matches any.
VQ_WINDOW_API HWND FindWindowA(LPCSTR className, LPCSTR title);
VQ_WINDOW_API BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
VQ_WINDOW_API DWORD GetCurrentThreadId(void);
VQ_WINDOW_API DWORD GetWindowThreadProcessId(HWND window, DWORD *processId);

// A null window posts a thread message to the calling thread.
VQ_WINDOW_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VQ_WINDOW_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VQ_WINDOW_API void PostQuitMessage(INT exitCode);
// Range 0, 0 takes any message; a window filter also takes thread messages.
VQ_WINDOW_API BOOL PeekMessageA(MSG *msg, HWND window, UINT first, UINT last, UINT remove);
// 1 a message, 0 WM_QUIT, -1 when the queue is empty and no other thread
// holds a window that could post to it.
VQ_WINDOW_API BOOL GetMessageA(MSG *msg, HWND window, UINT first, UINT last);
// FALSE, instead of blocking for ever, in the same case.
VQ_WINDOW_API BOOL WaitMessage(void);
VQ_WINDOW_API BOOL TranslateMessage(const MSG *msg);
VQ_WINDOW_API LRESULT DispatchMessageA(const MSG *msg);
// WM_CLOSE destroys the window; every other message answers 0.
VQ_WINDOW_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Names the console window, of class "tty", making it on first use.
VQ_WINDOW_API BOOL SetConsoleTitleA(LPCSTR title);

// Registers a program started in-process by WinExec (its file name,
// compared without case and without folder).
VQ_WINDOW_API void WinRegisterProgram(LPCSTR fileName, WINPROGRAM program);
// Never through a shell: a registered program starts in-process; any other
// command line is split into words and spawned (33 when it started, 2 when
// the program is missing, 11 for an empty line).
VQ_WINDOW_API UINT WinExec(LPCSTR commandLine, UINT show);

// Sleeps the time given, or, once WinSetSleepMilliseconds set one (or the
// environment variable VQ_SLEEP_MS holds one), that time instead.
VQ_WINDOW_API void Sleep(DWORD milliseconds);
// A negative value restores the real times.
VQ_WINDOW_API void WinSetSleepMilliseconds(LONG milliseconds);
}
