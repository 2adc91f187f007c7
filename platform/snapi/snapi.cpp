// The SNAPI stand-in's entry points: a task, a table of 16-bit handles for
// open servers, responses and data blocks, and the server list.
#include "snapi.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "SnapiSession.h"
#include "SnapiTest.h"
#include "winwindow.h"

namespace {

using snapi::DataBlock;
using snapi::Response;
using snapi::Session;

// The bindings of the remote servers this library can reach, one a line,
// in a file beside the library. Without the file no name service is
// reachable; an empty file is a name service that knows no server.
constexpr char kServerFile[] = "xwsnlr32.servers";

// The inner blocks vector is empty until SnResponseData first sizes it to response.blocks; from
// then on the same index in both means the same data block, and 0 marks one that has no handle
// yet.
struct ResponseObject {
  Response response;
  std::vector<SnHandle> blocks;  // handles of its data blocks, made on demand
};
// Holds a copy of the response's block, so moving this cursor leaves the block in the response at
// its start.
struct BlockObject {
  DataBlock block;
};
using Object = std::variant<std::unique_ptr<Session>, std::unique_ptr<ResponseObject>, std::unique_ptr<BlockObject>>;

// The objects map owns everything behind a handle: erasing an entry destroys the session, response
// or block. lastHandle keeps the number given out last, so a freed number is not used again until
// the count has gone round.
struct Library {
  bool taskRunning = false;
  std::string taskName;
  std::map<SnHandle, Object> objects;
  SnHandle lastHandle = 0;
  int32_t lastError = SNAPI_OK;
};

Library &Lib() {
  static Library lib;
  return lib;
}

// Records a result for SnGetLastError and hands it back, so an entry point can return in one
// expression. A call that returns without it leaves the last error as it was.
int32_t Result(int32_t r) {
  Lib().lastError = r;
  return r;
}

SnHandle NewHandle(Object object) {
  Library &lib = Lib();
  // All 65535 nonzero handles are taken at this size; without the check the loop below would never
  // find a free one.
  if (lib.objects.size() >= 0xFFFF) return 0;
  do {
    // The 16-bit count wraps from 65535 to 0, which is skipped because 0 means no handle, and goes
    // on from 1 past the numbers still in use.
    ++lib.lastHandle;
  } while (lib.lastHandle == 0 || lib.objects.count(lib.lastHandle) != 0);
  lib.objects.emplace(lib.lastHandle, std::move(object));
  return lib.lastHandle;
}

// Looks a handle up as one kind of object: an unknown handle and a handle of another kind both
// give null, so callers need no separate kind check. The pointer is good until the entry is
// erased; adding other handles does not move the object.
template <typename T>
T *Find(SnHandle handle) {
  auto it = Lib().objects.find(handle);
  if (it == Lib().objects.end()) return nullptr;
  auto *p = std::get_if<std::unique_ptr<T>>(&it->second);
  return p != nullptr ? p->get() : nullptr;
}

// Asks the loader which module holds the address of Lib, so the folder is that of the library
// itself and not the working directory: "/opt/x/lib.so" gives "/opt/x", and a bare file name gives
// ".".
std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&Lib), &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string path(info.dli_fname);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reads the list afresh on each call, so an edited file takes effect without a reload. A list set
// by a test replaces the file and counts as reachable even when it is empty.
std::vector<std::string> ServerBindings(bool *reachable = nullptr) {
  if (const auto &set = snapi::test::TestHooks().servers) {
    if (reachable != nullptr) *reachable = true;
    return *set;
  }
  std::vector<std::string> bindings;
  std::ifstream in(LibraryFolder() + "/" + kServerFile);
  if (reachable != nullptr) *reachable = in.is_open();
  // Trailing carriage returns and spaces are cut, so a file with CRLF line ends still matches by
  // exact comparison; lines left empty are dropped.
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) bindings.push_back(line);
  }
  return bindings;
}

// The match is exact, including case. The name must not be null, as a std::string is built from
// it.
bool KnownServer(const char *name) {
  auto list = ServerBindings();
  return std::find(list.begin(), list.end(), std::string(name)) != list.end();
}

// Copies a text into a caller buffer; SNAPI_TOOSMALL when it does not fit.
int32_t CopyOut(const std::string &text, char *buffer, int32_t length) {
  if (buffer == nullptr || length <= 0) return Result(SNAPI_INVALID);
  // The terminator counts: a text of 5 bytes needs a length of 6. When it does not fit, nothing is
  // written, not even a shortened text.
  if (text.size() + 1 > static_cast<size_t>(length)) return Result(SNAPI_TOOSMALL);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return Result(SNAPI_OK);
}

DataBlock *Block(SnHandle handle) {
  BlockObject *b = Find<BlockObject>(handle);
  return b != nullptr ? &b->block : nullptr;
}

// The field of the block's current cell, or null.
const snapi::CellValue *Cell(SnHandle handle, int32_t field) {
  DataBlock *b = Block(handle);
  // Fields are numbered from 1. Testing for less than 1 first keeps a negative number from turning
  // into a huge size_t in the cast.
  if (b == nullptr || field < 1 || static_cast<size_t>(field) > b->fields.size()) return nullptr;
  const auto &cells = b->fields[static_cast<size_t>(field) - 1].cells;
  return b->cursor < cells.size() ? &cells[b->cursor] : nullptr;
}

// Edges are numbered from 1 for callers and from 0 in the vector; null stands for a bad block or a
// number out of range.
const std::vector<std::string> *Edge(SnHandle handle, int32_t edge) {
  DataBlock *b = Block(handle);
  if (b == nullptr || edge < 1 || static_cast<size_t>(edge) > b->edges.size()) return nullptr;
  return &b->edges[static_cast<size_t>(edge) - 1];
}

// Unlike Cell, this does not look at the cursor, so the field's name and type can be read even
// when the block has no cells.
const snapi::DataField *Field(SnHandle handle, int32_t field) {
  DataBlock *b = Block(handle);
  if (b == nullptr || field < 1 || static_cast<size_t>(field) > b->fields.size()) return nullptr;
  return &b->fields[static_cast<size_t>(field) - 1];
}

// The local server: a program the process starts in-process, whose running
// shows as its window. The window goes on WM_CLOSE or the "exit" command.
constexpr char kLocalClass[] = "pcxwin";
constexpr char kLocalTitle[] = "Personal Express";

LRESULT LocalServerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Answers 33 when the window exists afterwards and 8 when it could not be created. A second start
// finds the first window and makes no other, so there is at most one to look for and destroy.
UINT StartLocalServer(LPCSTR, UINT) {
  if (FindWindowA(kLocalClass, kLocalTitle) != nullptr) return 33;
  WNDCLASSA wc{};
  wc.lpfnWndProc = LocalServerProc;
  wc.lpszClassName = kLocalClass;
  RegisterClassA(&wc);  // refused when registered already, which is as good
  return CreateWindowA(kLocalClass, kLocalTitle, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr) != nullptr ? 33
                                                                                                          : 8;
}

// Registered while this library is loaded: an unloaded library leaves no
// program or window behind whose code is gone.
struct LocalServerProgram {
  LocalServerProgram() { WinRegisterProgram("pcxwin.exe", StartLocalServer); }
  ~LocalServerProgram() {
    // The program is withdrawn first so that it cannot be started again, and the window goes
    // before its class, because a class with a window still open cannot be unregistered.
    WinRegisterProgram("pcxwin.exe", nullptr);
    if (HWND local = FindWindowA(kLocalClass, kLocalTitle)) DestroyWindow(local);
    UnregisterClassA(kLocalClass, nullptr);
  }
} localServerProgram;

// Drops blanks, line breaks and semicolons and ignores case, so " exit ;" matches, while "exit;
// exit" becomes EXITEXIT and does not.
bool IsExit(const char *command) {
  std::string word;
  for (const char *p = command; *p != '\0'; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';')
      word += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  return word == "EXIT";
}

void Count(const char *name) { snapi::test::TestHooks().calls[name]++; }

}  // namespace

namespace snapi::test {

Hooks &TestHooks() {
  static Hooks hooks;
  return hooks;
}

// Assigns over the one Hooks object, so references obtained from TestHooks earlier stay good and
// see the cleared values.
void ResetTestHooks() { TestHooks() = Hooks{}; }

size_t LiveHandles() { return Lib().objects.size(); }

size_t OpenCircuits() {
  size_t n = 0;
  for (const auto &o : Lib().objects) n += std::holds_alternative<std::unique_ptr<Session>>(o.second) ? 1 : 0;
  return n;
}

}  // namespace snapi::test

extern "C" {

// Answers 1 for success and 0 for failure, the reverse of the result codes, and does not touch the
// last error. SnOpen and SnStartServer refuse to work until it has succeeded.
int32_t SnTaskInit(const char *task, void *, int32_t, int32_t, int32_t) {
  Library &lib = Lib();
  if (task == nullptr) return 0;
  lib.taskRunning = true;
  lib.taskName = task;
  return 1;
}

int32_t SnTaskDestroy(void) {
  Library &lib = Lib();
  // Destroys every open session, response and block at once; lastHandle is kept, so a later task
  // goes on with the numbering.
  lib.objects.clear();
  lib.taskRunning = false;
  return Result(SNAPI_OK);
}

int32_t SnGetServers(const char *, char *buffer, int32_t length, int32_t) {
  if (buffer == nullptr || length <= 0) return Result(SNAPI_INVALID);
  bool reachable = false;
  auto bindings = ServerBindings(&reachable);
  // No reachable list is a failure, while a list without servers is SNAPI_NOTFOUND further down,
  // with an empty text in the buffer.
  if (!reachable) return Result(SNAPI_FAILURE);
  std::string text;
  // Each binding ends in a line break, the last one too: "a" and "b" give 4 bytes and need a
  // length of 5.
  for (const auto &b : bindings) text += b + "\n";
  int32_t r = CopyOut(text, buffer, length);
  if (r != SNAPI_OK) return r;
  return Result(bindings.empty() ? SNAPI_NOTFOUND : SNAPI_OK);
}

// Starts no process: a known server's name is itself the binding that SnOpen takes.
int32_t SnStartServer(const char *server, const char *, const char *, char *binding, int32_t length) {
  if (!Lib().taskRunning || server == nullptr) return Result(SNAPI_INVALID);
  if (!KnownServer(server)) return Result(SNAPI_NOTFOUND);
  return CopyOut(server, binding, length);
}

int32_t SnSetDomainIdentity(const char *user, const char *, const char *) {
  return Result(user != nullptr ? SNAPI_OK : SNAPI_INVALID);
}

int32_t SnSetHostIdentity(const char *user, const char *domain, const char *) {
  Count("SnSetHostIdentity");
  // Recorded before the user is checked, so a refused call shows up in the hooks as well.
  snapi::test::TestHooks().hostDomains.emplace_back(domain != nullptr ? domain : "");
  return Result(user != nullptr ? SNAPI_OK : SNAPI_INVALID);
}

int32_t SnSetServerIdentity(const char *user, const char *) {
  return Result(user != nullptr ? SNAPI_OK : SNAPI_INVALID);
}

SnHandle SnOpen(const char *binding, int32_t, void *, int32_t authLevel) {
  // A null binding means the local server, which needs no entry in the server list.
  bool reachable = binding == nullptr || KnownServer(binding);
  if (!Lib().taskRunning || authLevel < 0 || authLevel > 5 || !reachable) {
    Result(SNAPI_FAILURE);
    return 0;
  }
  const std::string name = binding != nullptr ? binding : "";
  // Circuits to one server share its workspace (attached databases).
  const Session *sibling = nullptr;
  // Whichever match is found last will do, since circuits with the same binding already share one
  // workspace. With no match the new session starts its own.
  for (const auto &o : Lib().objects)
    if (const auto *p = std::get_if<std::unique_ptr<Session>>(&o.second); p != nullptr && (*p)->Binding() == name)
      sibling = p->get();
  SnHandle h = NewHandle(sibling != nullptr ? std::make_unique<Session>(name, *sibling) : std::make_unique<Session>(name));
  if (h != 0) snapi::test::TestHooks().opened.emplace_back(binding != nullptr ? binding : "");
  return h;
}

// Takes only server handles. Responses and blocks obtained through the server hold their own data
// and stay until SnFree or SnTaskDestroy.
int32_t SnClose(SnHandle server) {
  if (Find<Session>(server) == nullptr) return Result(SNAPI_INVALID);
  Lib().objects.erase(server);
  return Result(SNAPI_OK);
}

SnHandle SnServerExecute(SnHandle server, const char *command) {
  Count("SnServerExecute");
  auto &hooks = snapi::test::TestHooks();
  Session *s = Find<Session>(server);
  if (s == nullptr || command == nullptr) return 0;
  hooks.commands.emplace_back(command);
  if (hooks.duringNextExecute) {
    // Taken before it runs, so that what it does may execute commands too.
    std::function<void()> during = std::move(hooks.duringNextExecute);
    // A moved-from std::function may still hold something, so it is cleared explicitly to make the
    // hook run once.
    hooks.duringNextExecute = nullptr;
    during();
  }
  if (hooks.failNextExecute) {
    // Cleared so that just one call fails. The command is already in hooks.commands by then,
    // though the session never runs it.
    hooks.failNextExecute = false;
    return 0;
  }
  auto r = std::make_unique<ResponseObject>();
  r->response = s->Execute(command);
  // Only the local server, whose binding is empty, has a window to close; the session handle
  // itself stays open.
  if (s->Binding().empty() && IsExit(command))
    if (HWND local = FindWindowA(kLocalClass, kLocalTitle)) DestroyWindow(local);
  // Replaces the outcome after the commands have run, so their effects and their log remain.
  if (hooks.forceOutcome >= 0) r->response.outcome = hooks.forceOutcome;
  return NewHandle(std::move(r));
}

int32_t SnServerWorkspace(SnHandle server, char *buffer, int32_t length) {
  Session *s = Find<Session>(server);
  if (s == nullptr) return Result(SNAPI_INVALID);
  return CopyOut(s->Binding(), buffer, length);
}

int32_t SnResponseOutcome(SnHandle response) {
  ResponseObject *r = Find<ResponseObject>(response);
  // -1 is none of the outcomes, so a bad handle cannot be taken for a response that went well.
  return r != nullptr ? r->response.outcome : -1;
}

int32_t SnResponseLog(SnHandle response, char *buffer, int32_t length) {
  Count("SnResponseLog");
  // Noted before the handle is checked, so the lengths of failing calls are listed too.
  snapi::test::TestHooks().logLengths.push_back(length);
  ResponseObject *r = Find<ResponseObject>(response);
  if (r == nullptr) return Result(SNAPI_INVALID);
  return CopyOut(r->response.log, buffer, length);
}

int32_t SnResponseNumData(SnHandle response) {
  ResponseObject *r = Find<ResponseObject>(response);
  return r != nullptr ? static_cast<int32_t>(r->response.blocks.size()) : 0;
}

SnHandle SnResponseData(SnHandle response, int32_t n) {
  ResponseObject *r = Find<ResponseObject>(response);
  if (r == nullptr || n < 1 || static_cast<size_t>(n) > r->response.blocks.size()) return 0;
  r->blocks.resize(r->response.blocks.size(), 0);
  SnHandle &h = r->blocks[static_cast<size_t>(n) - 1];
  // Asking again for the same block returns the same handle with its cursor where it was. Once
  // that block has been freed, a new copy is made that starts at the first cell.
  if (h == 0 || Block(h) == nullptr) {
    auto b = std::make_unique<BlockObject>();
    b->block = r->response.blocks[static_cast<size_t>(n) - 1];
    h = NewHandle(std::move(b));
  }
  return h;
}

// Freeing a response also frees the data blocks made from it.
int32_t SnFree(SnHandle handle) {
  Count("SnFree");
  auto &hooks = snapi::test::TestHooks();
  // The injected result is used up by this call, and the handle stays live, so the caller can free
  // it again.
  if (hooks.failNextFree != 0) {
    int32_t r = hooks.failNextFree;
    hooks.failNextFree = 0;
    return Result(r);
  }
  if (handle == 0 || Lib().objects.count(handle) == 0 || Find<Session>(handle) != nullptr)
    return Result(SNAPI_INVALID);
  // The blocks go first because their handles are listed in the response, which the erase below
  // destroys; blocks the caller already freed are skipped.
  if (ResponseObject *r = Find<ResponseObject>(handle))
    for (SnHandle b : r->blocks)
      if (b != 0 && Block(b) != nullptr) Lib().objects.erase(b);
  Lib().objects.erase(handle);
  return Result(SNAPI_OK);
}

int32_t SnGetLastError(void) { return Lib().lastError; }

int32_t SnDataTag(SnHandle block) { return Block(block) != nullptr ? 0 : SNAPI_INVALID; }

int32_t SnDataHasLabels(SnHandle block) {
  DataBlock *b = Block(block);
  return b != nullptr && !b->edgeNames.empty() ? 1 : 0;
}

int32_t SnDataReset(SnHandle block) {
  DataBlock *b = Block(block);
  if (b == nullptr) return Result(SNAPI_INVALID);
  b->cursor = 0;
  return Result(SNAPI_OK);
}

int32_t SnDataNext(SnHandle block, int32_t) {
  DataBlock *b = Block(block);
  if (b == nullptr) return Result(SNAPI_FAILURE);
  // The cursor starts on the first cell, so a caller reads before it moves. With 6 cells it stops
  // at 5 and stays there. Adding 1 on the left, not subtracting on the right, keeps a block of 0
  // cells from wrapping round.
  if (b->cursor + 1 >= b->CellCount()) return Result(SNAPI_ENDOFCELLS);
  ++b->cursor;
  return Result(SNAPI_OK);
}

int32_t SnDataNumEdges(SnHandle block) {
  DataBlock *b = Block(block);
  return b != nullptr ? static_cast<int32_t>(b->edges.size()) : 0;
}

int32_t SnDataEdgeNumValues(SnHandle block, int32_t edge) {
  const auto *e = Edge(block, edge);
  return e != nullptr ? static_cast<int32_t>(e->size()) : 0;
}

// The value of an edge at the current cell: the cursor split over the
// edges, the first edge varying fastest.
int32_t SnDataEdgeValue(SnHandle block, int32_t edge, char *buffer, int32_t length) {
  DataBlock *b = Block(block);
  const auto *e = Edge(block, edge);
  if (b == nullptr || e == nullptr || e->empty()) return Result(SNAPI_INVALID);
  // With edges of 2 and 3 values, cursor 3 is position 1 on the first edge (3 mod 2) and position
  // 1 on the second (3 / 2).
  return CopyOut((*e)[b->EdgePosition(static_cast<size_t>(edge) - 1)], buffer, length);
}

int32_t SnDataEdgeName(SnHandle block, int32_t edge, char *buffer, int32_t length) {
  DataBlock *b = Block(block);
  if (b == nullptr || edge < 1 || static_cast<size_t>(edge) > b->edgeNames.size()) return Result(SNAPI_INVALID);
  return CopyOut(b->edgeNames[static_cast<size_t>(edge) - 1], buffer, length);
}

int32_t SnDataEdgeIndex(SnHandle block, int32_t edge) {
  DataBlock *b = Block(block);
  const auto *e = Edge(block, edge);
  if (b == nullptr || e == nullptr || e->empty()) return 0;
  // Turned into a number from 1, which leaves 0 free to mean no such edge or an edge without
  // values.
  return static_cast<int32_t>(b->EdgePosition(static_cast<size_t>(edge) - 1)) + 1;
}

int32_t SnDataNumFields(SnHandle block) {
  DataBlock *b = Block(block);
  return b != nullptr ? static_cast<int32_t>(b->fields.size()) : 0;
}

int32_t SnDataFieldName(SnHandle block, int32_t field, char *buffer, int32_t length) {
  const auto *f = Field(block, field);
  if (f == nullptr) return Result(SNAPI_INVALID);
  return CopyOut(f->name, buffer, length);
}

// The type given for the field as a whole; SnDataFieldTypeCurrent gives that of the cell under the
// cursor, which is stored separately.
int32_t SnDataFieldTypeAny(SnHandle block, int32_t field) {
  const auto *f = Field(block, field);
  return f != nullptr ? f->type : SNAPI_TYPE_NONE;
}

int32_t SnDataFieldTypeCurrent(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  return c != nullptr ? c->type : SNAPI_TYPE_NONE;
}

// The longest text over all cells, in bytes and without the terminator, so a buffer for
// SnDataFieldString needs one more.
int32_t SnDataFieldLengthAny(SnHandle block, int32_t field) {
  const auto *f = Field(block, field);
  if (f == nullptr) return 0;
  size_t longest = 0;
  for (const auto &c : f->cells) longest = std::max(longest, c.text.size());
  return static_cast<int32_t>(longest);
}

int32_t SnDataFieldLengthCurrent(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  return c != nullptr ? static_cast<int32_t>(c->text.size()) : 0;
}

int32_t SnDataFieldHasValue(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  return c != nullptr && c->hasValue ? 1 : 0;
}

int32_t SnDataFieldLong(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  // The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2. A missing cell also gives 0,
  // so SnDataFieldHasValue is needed to tell it from a real zero.
  return c != nullptr ? static_cast<int32_t>(c->number) : 0;
}

int16_t SnDataFieldShort(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  return c != nullptr ? static_cast<int16_t>(c->number) : 0;
}

float SnDataFieldSingle(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  return c != nullptr ? static_cast<float>(c->number) : 0.0f;
}

double SnDataFieldDouble(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  return c != nullptr ? c->number : 0.0;
}

int32_t SnDataFieldBoolean(SnHandle block, int32_t field) {
  const auto *c = Cell(block, field);
  return c != nullptr && c->number != 0 ? 1 : 0;
}

int32_t SnDataFieldDate(SnHandle block, int32_t field) { return SnDataFieldLong(block, field); }

int32_t SnDataFieldID(SnHandle block, int32_t field, char *buffer, int32_t length) {
  return SnDataFieldString(block, field, buffer, length);
}

// Copies the cell's text whatever its type; the number is not formatted here.
int32_t SnDataFieldString(SnHandle block, int32_t field, char *buffer, int32_t length) {
  const auto *c = Cell(block, field);
  if (c == nullptr) return Result(SNAPI_INVALID);
  return CopyOut(c->text, buffer, length);
}

}  // extern "C"
