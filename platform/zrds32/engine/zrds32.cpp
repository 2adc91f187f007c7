// The client calls of zrds32 over the cube sources.
#include "zrds32.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "Client.h"
#include "CubePath.h"
#include "DriverSource.h"
#include "OpenRequest.h"
#include "Queries.h"
#ifdef ZRDS32_TESTING
#include "TestHooks.h"
#endif

using namespace zrds;

namespace {

// These numbers go into the reply stream that LogonReply writes, so whoever reads that stream has
// to agree on them.
constexpr uint16_t kReplyKind = 8, kReplyMarkAuthenticator = 1;
const char kServerType[] = "Local";

// Ends the running call with ZRDS_E_ARGUMENT by throwing, so a helper at any depth can refuse
// without passing a status back up. Use it only in code that runs under ClientCall, CubeCall or
// Guarded, not directly in an extern "C" function.
void Require(bool ok, const char *what = "") {
  if (!ok) throw CallError{ZRDS_E_ARGUMENT, what};
}

// Cuts the text to size - 1 bytes and always ends it with a NUL: with a size of 8, "Dimension"
// becomes "Dimensi". The size must be at least 1, because size - 1 would wrap around for 0;
// zrdsExplain therefore tests its capacity before it calls.
void CopyText(char *dest, size_t size, const std::string &text) {
  size_t n = std::min(size - 1, text.size());
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// The answer of the running call: what `source` finds in the cube, or in the
// test variant the next answer a test scripted for the call. Either way the
// call writes it by the same code.
template <class Source>
auto Answer(Source &&source) {
  using T = std::remove_cvref_t<decltype(source())>;
#ifdef ZRDS32_TESTING
  // A scripted answer replaces the source altogether, so the checks inside the source lambda
  // (unknown id, missing text) do not run for it. Checks a call makes before Answer still apply
  // and leave the script queue as it is.
  if (std::optional<ScriptedAnswer> script = TakeScripted()) return ScriptedOutput<T>(*script);
#endif
  return T(source());
}

// Answers an id list: the full count, the first min(count, capacity) ids and,
// where the list convention asks for it, a 0 behind the last id.
template <class Source>
WORD PutIds(Source &&source, DWORD *buffer, WORD capacity, WORD *count, bool terminate) {
  Require(count != nullptr, "no count");
  const std::vector<DWORD> ids = Answer(source);
  // The count is a WORD, so a longer list is reported as 65535 instead of wrapping to a small
  // number.
  size_t n = std::min<size_t>(ids.size(), 0xFFFF);
  *count = static_cast<WORD>(n);
  // With no buffer or no capacity the call only counts. A host can ask for the count first,
  // allocate, and call again.
  if (!buffer || capacity == 0) return 0;
  size_t written = std::min<size_t>(n, capacity);
  std::copy_n(ids.begin(), written, buffer);
  // The 0 is written only where room is left. With 5 ids and a capacity of 8, the 0 lands at index
  // 5; with a capacity of 3, three ids are written without a 0 and the count still says 5, so
  // callers must go by the count.
  if (terminate && written < capacity) buffer[written] = 0;
  return 0;
}

// Searches in list order, so the first record with the id wins. The reference points into
// `records` and lasts only as long as that vector is unchanged. Some callers drop the result and
// call this only for the ZRDS_E_UNKNOWN_ID it throws.
template <class Rec>
const Rec &FindRecord(const std::vector<Rec> &records, DWORD id) {
  auto it = std::find_if(records.begin(), records.end(), [id](const Rec &r) { return r.id == id; });
  if (it == records.end()) throw CallError{ZRDS_E_UNKNOWN_ID, "id " + std::to_string(id)};
  return *it;
}

// The record is assigned only after the source has finished, so a call that fails in its lookup
// leaves the caller's record as it was.
template <class Rec, class Source>
WORD PutRecord(Rec *record, Source &&source) {
  Require(record != nullptr, "no record");
  *record = Answer(source);
  return 0;
}

template <class Rec>
std::vector<DWORD> IdsOf(const std::vector<Rec> &records) {
  std::vector<DWORD> ids;
  for (const Rec &r : records) ids.push_back(r.id);
  return ids;
}

// A record of the cube's fixed parts (dimensions, levels, measures) by id.
template <class Rec>
WORD MetaRecord(const char *fn, WORD cube, DWORD id, Rec *record, std::vector<Rec> CubeMeta::*records) {
  return CubeCall(fn, cube, [&](OpenCube &c) {
    // The inner lambda has no declared return type, so it returns a copy of the record and not the
    // reference FindRecord gives.
    return PutRecord(record, [&] { return FindRecord(c.source->Meta().*records, id); });
  });
}

// All ids of one of the cube's fixed parts, in cube order.
template <class Rec>
WORD MetaList(const char *fn, WORD cube, DWORD *ids, WORD capacity, WORD *count,
              std::vector<Rec> CubeMeta::*records) {
  return CubeCall(fn, cube, [&](OpenCube &c) {
    return PutIds([&] { return IdsOf(c.source->Meta().*records); }, ids, capacity, count, true);
  });
}

// Reads a category with the cube's current Hidden() setting and throws when the source does not
// give one. Calls that only need to know that an id is a category use it for that throw and ignore
// the record.
ZRDS_CATEGORY CategoryOf(OpenCube &c, DWORD id) {
  ZRDS_CATEGORY rec;
  if (!c.source->Category(id, c.Hidden(), rec)) throw CallError{ZRDS_E_UNKNOWN_ID, "category " + std::to_string(id)};
  return rec;
}

// Tries the text first and asks whether the object exists only after a miss, so the usual case
// costs one lookup. The second question separates an unknown id (ZRDS_E_UNKNOWN_ID) from a known
// object that lacks this kind of text (ZRDS_E_NO_TEXT).
std::string TextOf(OpenCube &c, DWORD id, WORD kind) {
  if (auto t = c.source->Text(id, kind)) return *t;
  if (!c.source->Exists(id)) throw CallError{ZRDS_E_UNKNOWN_ID, "object " + std::to_string(id)};
  throw CallError{ZRDS_E_NO_TEXT, "object " + std::to_string(id) + ", kind " + std::to_string(kind)};
}

// Collects the levels that `walk` gives for each id, keeping each level once in the order it was
// first found: ids that give {3, 4} and {4, 5} yield 3, 4, 5. `walk` is either ChildLevels or
// ParentLevels of the source, which is the whole difference between the two calls that use this.
WORD LevelsOf(OpenCube &c, const DWORD *ids, WORD idCount, DWORD *levels, WORD capacity, WORD *count,
              std::vector<DWORD> (CubeSource::*walk)(DWORD)) {
  Require(ids && idCount > 0, "no ids");
  auto walkAll = [&] {
    std::vector<DWORD> found;
    for (WORD i = 0; i < idCount; ++i) {
      // A 0 in the input is skipped, not refused, so a list of nothing but zeros gives an empty
      // result. Any other id that does not exist fails the whole call, and no partial list is
      // written.
      if (ids[i] == 0) continue;
      if (!c.source->Exists(ids[i])) throw CallError{ZRDS_E_UNKNOWN_ID, "object " + std::to_string(ids[i])};
      for (DWORD level : (c.source.get()->*walk)(ids[i]))
        if (std::find(found.begin(), found.end(), level) == found.end()) found.push_back(level);
    }
    return found;
  };
  return PutIds(walkAll, levels, capacity, count, false);
}

WORD Relatives(const char *fn, WORD cube, DWORD id, DWORD *ids, WORD capacity, BYTE rollup, WORD *count,
               bool children) {
  return CubeCall(fn, cube, [&](OpenCube &c) {
    auto relatives = [&] {
      // Called only to refuse an id that is not a category; otherwise the call would depend on
      // what Children or Parents make of such an id.
      CategoryOf(c, id);
      return children ? c.source->Children(id, rollup != 0, c.Hidden())
                      : c.source->Parents(id, rollup != 0, c.Hidden());
    };
    // `children` also decides the list convention: a child list gets a closing 0 where there is
    // room, a parent list does not.
    return PutIds(relatives, ids, capacity, count, children);
  });
}

// The first field is the size of the record itself, so it follows the struct if that ever changes.
ZRDS_CUBE_STATUS StatusOf(const CubeMeta &m) {
  return {sizeof(ZRDS_CUBE_STATUS), 0, m.fileTime, {}, m.status, 0};
}

// Gathers everything an open result points to into one heap block and fills the caller's open
// record. The arrays are copies of the cube's metadata. Because the block is on the heap, the
// addresses FillResult takes stay valid when its owner is moved into the cube's openInfos.
std::unique_ptr<OpenInfoBlock> BuildOpenInfo(OpenCube &c, ZRDS_INFO &info) {
  const CubeMeta &m = c.source->Meta();
  auto block = std::make_unique<OpenInfoBlock>();
  block->dimensions = m.dimensions;
  // roots runs parallel to dimensions: roots[i] is the root category of dimensions[i]. A root that
  // cannot be read fails the whole call.
  for (const ZRDS_DIMENSION &d : m.dimensions) block->roots.push_back(CategoryOf(c, d.rootCategoryId));
  block->levels = m.levels;
  block->measures = m.measures;
  block->currencies = m.currencies;
  block->optionBlock = BuildOptionBlock(m.options);
  block->status = StatusOf(m);

  // The caller's record is first touched here, after the lookups that can throw, so a failed root
  // lookup leaves it unchanged. It is cleared before the single fields are set, so fields not
  // named below read as zero.
  info = {};
  CopyText(info.databaseName, sizeof info.databaseName, c.path);
  // The converter reads the title as a NUL-ended text from its offset on; the
  // open record leaves it the room up to the server name (the driver's user
  // name and reserved bytes, which the client's open record does not use).
  constexpr size_t kTitleRoom = offsetof(ZRDS_INFO, serverName) - offsetof(ZRDS_INFO, cubeTitle);
  CopyText(reinterpret_cast<char *>(&info) + offsetof(ZRDS_INFO, cubeTitle), kTitleRoom, m.title);
  CopyText(info.serverType, sizeof info.serverType, kServerType);
  ZRDS_DATABASE_HEADER &h = info.header;
  h.marker = 1;
  h.markerSize = 32;
  h.flags = m.flags;
  // The counts stop at 65535 instead of wrapping. They are also the only lengths the host gets for
  // the dimension, level and measure arrays, since FillResult hands out bare pointers.
  h.dimensionCount = static_cast<WORD>(std::min<size_t>(m.dimensions.size(), 0xFFFF));
  h.levelCount = static_cast<WORD>(std::min<size_t>(m.levels.size(), 0xFFFF));
  h.measureCount = static_cast<WORD>(std::min<size_t>(m.measures.size(), 0xFFFF));
  h.categoryCount = m.categoryCount;
  h.currentPeriodId = m.currentPeriodId;
  h.measuresDimensionId = m.measuresDimensionId;
  return block;
}

// Lends the block's storage to the caller: each pointer set here dies with the block, at
// zrdsDestroyAllocatedObject, zrdsClose or zrdsFinal. No vector in the block may grow after this,
// as that could move its data.
void FillResult(OpenInfoBlock &b, ZRDS_OPEN_RESULT &r) {
  r.dimensions = b.dimensions.data();
  r.rootCategories = b.roots.data();
  r.levels = b.levels.data();
  r.measures = b.measures.data();
  r.reserved = nullptr;
  r.optionBlock = b.optionBlock.data();
  // The currency count goes into the result, unlike the other three counts, which BuildOpenInfo
  // puts into the header.
  r.currencyCount = static_cast<WORD>(std::min<size_t>(b.currencies.size(), 0xFFFF));
  r.currencies = b.currencies.empty() ? nullptr : b.currencies.data();
  r.status = &b.status;
}

// The reply of an open that needs a logon: where to authenticate.
KSTSTREAM LogonReply(const CubeOptions &options) {
  KSTSTREAM s = nullptr;
  if (kstCreateStream(&s, kReplyKind, 1) != KST_OK) return nullptr;
  if (kstWriteMark(s, kReplyMarkAuthenticator) != KST_OK ||
      kstWriteString(s, options.authenticatorConfig.c_str()) != KST_OK || kstCloseStream(s) != KST_OK) {
    // A stream that could not be written to the end is destroyed and null is returned. RefuseLogon
    // still throws its own code then, so the host sees the refusal, only without a reply.
    kstDestroyStream(s);
    return nullptr;
  }
  return s;
}

// The reply is stored before the throw, because it is an output beside the error code. `reply` is
// null when the host did not ask for one. On success the stream is the host's; nothing here keeps
// or destroys it.
[[noreturn]] void RefuseLogon(WORD code, CubeSource &source, const OpenRequest &req, KSTSTREAM *reply) {
  if (reply) *reply = LogonReply(source.Meta().options);
  throw CallError{code, ConnectionText(req.connection)};
}

// The password record the open has to match, none when the cube names no
// users. A user the cube does not know is refused at once.
std::optional<PasswordRecord> LogonRecord(CubeSource &source, const OpenRequest &req, KSTSTREAM *reply) {
  if (!source.RequiresUser()) return std::nullopt;
  if (!req.hasUser || req.user.empty()) RefuseLogon(ZRDS_E_USER_REQUIRED, source, req, reply);
  std::optional<PasswordRecord> record = source.UserRecord(req.user);
  if (!record) RefuseLogon(ZRDS_E_LOGON_FAILED, source, req, reply);
  return record;
}

// Hands out handles in a ring from 1 to 0xFFFF, going from 0xFFFF back to 1, since zrdsOpenEx2
// answers 0 for a failed open. Continuing from the last handle, and not from the lowest free one,
// delays the reuse of a closed handle. The 0xFFFF tries cover the whole ring once before the call
// gives up.
WORD NewHandle(ClientState &st) {
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    WORD h = st.nextHandle;
    st.nextHandle = static_cast<WORD>(h == 0xFFFF ? 1 : h + 1);
    if (!st.cubes.count(h)) return h;
  }
  throw CallError{ZRDS_E_NO_MEMORY, "too many open cubes"};
}

void RequireClient(ClientState &st, DWORD client) {
  // The first test is needed because st.client is 0 while no client is started, and a caller
  // passing 0 would otherwise match it.
  if (!st.client || client != st.client) throw CallError{ZRDS_E_NOT_STARTED, {}};
}

// The cube a connection names on the search path: a cube file, else a
// driver cube file of that name.
std::string LocateSource(const std::string &connection) {
  CubeLocation where = LocateCube(connection);
  // Only a name that was not found is tried again with the driver extension; any other error
  // stands. If the second lookup fails too, the first error is the one reported.
  if (where.error == ZRDS_E_CUBE_NOT_FOUND) {
    CubeLocation driverFile = LocateCube(connection + kDriverCubeExtension);
    if (driverFile.error == 0) where = driverFile;
  }
  if (where.error) throw CallError{where.error, ConnectionText(connection)};
  return where.path;
}

// At process exit, the cubes a host left open are closed before the
// drivers they came through lose their own process-wide state: exit handlers
// run newest first, and the driver's state is made by the time its cube has
// opened, so one handler is added after each driver cube's open.
void CloseCubesAtExit() {
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.cubes.clear();
}

// Opens a located cube. A driver cube takes the request's logon at its
// open and wipes the password there; a cube file checks it later.
std::unique_ptr<CubeSource> OpenSource(ClientState &st, const std::string &path, OpenRequest *req = nullptr) {
  if (!IsDriverCubeFile(path)) return OpenCubeFile(path);
  std::string none;
  auto source = OpenDriverCube(path, st.client, req ? req->user : none, req ? req->password : none);
  // One handler a driver cube file is enough: its driver's state is made by
  // its first open, and a long-lived host would otherwise add one per open.
  static std::mutex handlersLock;
  static std::set<std::string> handled;
  std::lock_guard<std::mutex> guard(handlersLock);
  // insert reports true only the first time a path is seen, so opening the same driver cube file
  // ten times adds one handler. An open that throws never gets here and adds none.
  if (handled.insert(path).second) std::atexit(CloseCubesAtExit);
  return source;
}

}  // namespace

extern "C" {

ZRDS_API WORD zrdsGetVersionInfo(ZRDS_VERSION *version) {
  return ClientCall(__func__, [&](ClientState &) {
    Require(version != nullptr, "no version record");
    *version = {ZRDS_CLIENT_LEVEL, 1, 1, 0};
    return WORD{0};
  });
}

// Starting again while a client is running gives back the same number, and no count of starts is
// kept: one zrdsFinal ends the client for all of them. Numbers are not reused, so if the first
// client was 1, the next start after zrdsFinal gives 2 and calls with 1 are refused. A refused
// start block gives 0.
ZRDS_API DWORD zrdsInitialEx(DWORD, const BYTE *startBlock) {
  DWORD client = 0;
  ClientCall(__func__, [&](ClientState &st) {
    if (startBlock && !IsValidStartBlock(startBlock)) throw CallError{ZRDS_E_BAD_BLOCK, "start-up block"};
    if (!st.client) st.client = st.nextClient++;
    client = st.client;
    return WORD{0};
  });
  return client;
}

ZRDS_API WORD zrdsFinal(DWORD client) {
  return ClientCall(__func__, [&](ClientState &st) {
    RequireClient(st, client);
    // Closing the cubes frees all they own, so result pointers the host still holds end here as
    // well.
    st.cubes.clear();
    st.client = 0;
    ForgetRequest();
    return WORD{0};
  });
}

ZRDS_API WORD zrdsSetOptions(DWORD client, DWORD options) {
  return ClientCall(__func__, [&](ClientState &st) {
    RequireClient(st, client);
    st.options = options;
    return WORD{0};
  });
}

// The password is hashed between two turns under the library's lock: the
// cost of a hash is the cube's, and no other caller waits for it. The cube
// is not registered before the second turn, so nothing else can reach it.
ZRDS_API WORD zrdsOpenEx2(DWORD client, KSTSTREAM request, KSTSTREAM *reply) {
  // Cleared before anything can fail, so a non-null reply after the call is one that this open
  // wrote.
  if (reply) *reply = nullptr;
  WORD handle = 0;
  OpenRequest req;
  std::unique_ptr<OpenCube> cube;
  std::optional<PasswordRecord> logon;
  // Registers the finished cube, and has to run under the lock. It runs in the first turn when no
  // password needs checking, else in the second. The client is checked again because zrdsFinal may
  // have run between the two turns.
  auto enter = [&](ClientState &st) {
    RequireClient(st, client);
    cube->handle = NewHandle(st);
    handle = cube->handle;
    st.cubes[handle] = std::move(cube);
    return WORD{0};
  };
  ClientCall(__func__, [&](ClientState &st) {
    RequireClient(st, client);
    CaptureRequest(request);
    if (WORD rc = ReadOpenRequest(request, req)) return rc;
    cube = std::make_unique<OpenCube>();
    cube->path = LocateSource(req.connection);
    cube->source = OpenSource(st, cube->path, &req);
    logon = LogonRecord(*cube->source, req, reply);
    // A cube that needs no password check is entered at once. Otherwise the turn ends with status
    // 0 but the handle still 0, and the cube waits in the local variable.
    return logon ? WORD{0} : enter(st);
  });
  // Without a logon record the open is already decided: either the cube was entered and the handle
  // is set, or the turn failed and the handle is 0.
  if (!logon || !cube) return handle;
  std::optional<bool> matches;
  try {
    // Runs without the lock. Running out of memory only leaves `matches` empty; the error is
    // raised in the second turn, so it takes the same way as other failures and is not taken for a
    // wrong password.
    matches = PasswordMatches(*logon, req.password);
  } catch (const std::bad_alloc &) {
  }
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  Guarded(nullptr, [&] {
    if (!matches) throw CallError{ZRDS_E_NO_MEMORY, {}};
    if (!*matches) RefuseLogon(ZRDS_E_LOGON_FAILED, *cube->source, req, reply);
    return enter(st);
  });
  return handle;
}

// Erasing the entry destroys the OpenCube with its open infos, query results and filter results,
// so `c` must not be used after that line.
ZRDS_API WORD zrdsClose(WORD cube) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    State().cubes.erase(c.handle);
    return WORD{0};
  }, false);
}

ZRDS_API WORD zrdsGetOpenInfo(WORD cube, DWORD, ZRDS_INFO *openRecord, ZRDS_OPEN_RESULT *result) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    Require(openRecord && result, "no open record");
    auto block = BuildOpenInfo(c, *openRecord);
    FillResult(*block, *result);
    // The block is filed under the address of its status record, the same address FillResult put
    // into result->status. That pointer is how zrdsDestroyAllocatedObject finds the block, so the
    // host must leave it unchanged. Each call makes its own block, so several results can be alive
    // at once.
    c.openInfos[&block->status] = std::move(block);
    return WORD{0};
  });
}

ZRDS_API WORD zrdsDestroyAllocatedObject(WORD cube, WORD kind, void *object) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    Require(object != nullptr, "no object");
    if (kind == ZRDS_OBJECT_QUERY_RESULT) {
      auto it = c.queryResults.find(object);
      if (it == c.queryResults.end()) throw CallError{ZRDS_E_UNKNOWN_OBJECT, {}};
      // A result of moderate size is emptied and kept as the cube's one spare, replacing an
      // earlier spare. A larger one is freed with its entry, so one huge query does not tie up its
      // memory until the cube is closed.
      if (it->second->Capacity() <= kKeptQueryBytes) {
        it->second->Clear();
        c.spareQueryResult = std::move(it->second);
      }
      c.queryResults.erase(it);
      return WORD{0};
    }
    if (kind == ZRDS_OBJECT_FILTER_RESULT) {
      if (!c.filterResults.erase(object)) throw CallError{ZRDS_E_UNKNOWN_OBJECT, {}};
      return WORD{0};
    }
    Require(kind == ZRDS_OBJECT_OPEN_RESULT, "unknown kind");
    // Here the object is the host's own struct, not memory of the library, so the block is looked
    // up by the status pointer inside it. Clearing the struct drops the dangling pointers, and a
    // second destroy of it finds a null status and fails with ZRDS_E_UNKNOWN_OBJECT.
    auto *result = static_cast<ZRDS_OPEN_RESULT *>(object);
    if (!c.openInfos.erase(result->status)) throw CallError{ZRDS_E_UNKNOWN_OBJECT, {}};
    *result = {};
    return WORD{0};
  }, false);
}

ZRDS_API WORD zrdsGetStatus(WORD cube, ZRDS_CUBE_STATUS *status) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    return PutRecord(status, [&] { return StatusOf(c.source->Meta()); });
  });
}

// Both buffers must hold 256 bytes, so at most 255 bytes of text arrive; title may be null,
// description may not. A cube already open under the same path is read in place, while one opened
// just for this call is closed again at its end.
ZRDS_API WORD zrdsGetHeader(const char *cubePath, char *title, char *description) {
  return ClientCall(__func__, [&](ClientState &st) {
    Require(cubePath && description, "no path or buffer");
    if (!st.client) throw CallError{ZRDS_E_NOT_STARTED, {}};
    // A cube that names users tells nothing of itself before a logon: only
    // a cube of the client that is open (and so logged on) is answered.
    std::string path = LocateSource(cubePath);
    auto open = std::find_if(st.cubes.begin(), st.cubes.end(), [&](const auto &c) { return c.second->path == path; });
    std::unique_ptr<CubeSource> opened;
    CubeSource *source = open != st.cubes.end() ? open->second->source.get() : nullptr;
    if (!source) {
      opened = OpenSource(st, path);
      if (opened->RequiresUser()) throw CallError{ZRDS_E_USER_REQUIRED, ConnectionText(cubePath)};
      source = opened.get();
    }
    if (title) CopyText(title, 256, source->Meta().title);
    CopyText(description, 256, source->Meta().description);
    return WORD{0};
  });
}

// Takes the lock itself instead of going through CubeCall, because a handle that is not open is a
// valid question here: after a failed open the host passes 0 and gets the library's last error.
ZRDS_API WORD zrdsGetError(WORD cube) {
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  CountCall(__func__);
  OpenCube *c = st.Find(cube);
  return c ? c->error.code : LastError().code;
}

ZRDS_API WORD zrdsExplain(WORD cube, char *buffer, WORD capacity) {
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  CountCall(__func__);
  if (!buffer || capacity == 0) return Fail(st.Find(cube), ZRDS_E_ARGUMENT, "no buffer");
  OpenCube *c = st.Find(cube);
  const ErrorRecord &e = c ? c->error : LastError();
  const char *text = ErrorText(e.code);
  // A code without a text of its own still gives a sentence: code 1234 with detail "x" becomes
  // "Data-server error 1234. (x)". CopyText then cuts the whole to the capacity, so a long detail
  // is lost from its end.
  std::string explained = text ? text : "Data-server error " + std::to_string(e.code) + ".";
  if (!e.detail.empty()) explained += " (" + e.detail + ")";
  CopyText(buffer, capacity, explained);
  return 0;
}

ZRDS_API WORD zrdsGetCategory(WORD cube, DWORD id, ZRDS_CATEGORY *record) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    return PutRecord(record, [&] { return CategoryOf(c, id); });
  });
}

ZRDS_API WORD zrdsGetLevel(WORD cube, DWORD id, ZRDS_LEVEL *record) {
  return MetaRecord(__func__, cube, id, record, &CubeMeta::levels);
}

ZRDS_API WORD zrdsGetDimension(WORD cube, DWORD id, ZRDS_DIMENSION *record) {
  return MetaRecord(__func__, cube, id, record, &CubeMeta::dimensions);
}

ZRDS_API WORD zrdsGetMeasure(WORD cube, DWORD id, ZRDS_MEASURE *record) {
  return MetaRecord(__func__, cube, id, record, &CubeMeta::measures);
}

ZRDS_API WORD zrdsGetChildren(WORD cube, DWORD id, DWORD *ids, WORD capacity, BYTE rollup, WORD *count) {
  return Relatives(__func__, cube, id, ids, capacity, rollup, count, true);
}

ZRDS_API WORD zrdsGetParents(WORD cube, DWORD id, DWORD *ids, WORD capacity, BYTE rollup, WORD *count) {
  return Relatives(__func__, cube, id, ids, capacity, rollup, count, false);
}

// Note that capacity comes before ids here, the reverse of the other list calls. The list gets no
// closing 0, so only the count tells where it ends.
ZRDS_API WORD zrdsGetAncestorsInPath(WORD cube, DWORD id, DWORD pathId, WORD capacity, DWORD *ids,
                                     WORD *count) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    auto ancestors = [&] {
      CategoryOf(c, id);
      return AncestorsInPath(*c.source, id, pathId);
    };
    return PutIds(ancestors, ids, capacity, count, false);
  });
}

ZRDS_API WORD zrdsGetChildLevels(WORD cube, const DWORD *ids, WORD idCount, DWORD *levels, WORD capacity,
                                 WORD *count) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    return LevelsOf(c, ids, idCount, levels, capacity, count, &CubeSource::ChildLevels);
  });
}

ZRDS_API WORD zrdsGetParentLevels(WORD cube, const DWORD *ids, WORD idCount, DWORD *levels, WORD capacity,
                                  WORD *count) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    return LevelsOf(c, ids, idCount, levels, capacity, count, &CubeSource::ParentLevels);
  });
}

ZRDS_API WORD zrdsGetLevelList(WORD cube, DWORD *ids, WORD capacity, WORD *count) {
  return MetaList(__func__, cube, ids, capacity, count, &CubeMeta::levels);
}

ZRDS_API WORD zrdsGetDimensionList(WORD cube, DWORD *ids, WORD capacity, WORD *count) {
  return MetaList(__func__, cube, ids, capacity, count, &CubeMeta::dimensions);
}

ZRDS_API WORD zrdsGetMeasureList(WORD cube, DWORD *ids, WORD capacity, WORD *count) {
  return MetaList(__func__, cube, ids, capacity, count, &CubeMeta::measures);
}

// The length leaves out the closing NUL: "Sales" gives 5, and the buffer for zrdsGetText then
// needs 6 bytes.
ZRDS_API WORD zrdsGetTextLength(WORD cube, DWORD id, WORD kind, WORD *length) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    Require(length != nullptr, "no length");
    const std::string text = Answer([&] { return TextOf(c, id, kind); });
    *length = static_cast<WORD>(std::min<size_t>(text.size(), 0xFFFF));
    return WORD{0};
  });
}

ZRDS_API WORD zrdsGetText(WORD cube, DWORD id, WORD kind, char *buffer, WORD length) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    Require(buffer != nullptr, "no buffer");
    // length counts text bytes only, so the buffer must have length + 1: with a length of 5,
    // "Revenue" arrives as "Reven" and a NUL in 6 bytes. A text that is too long is cut without an
    // error.
    CopyText(buffer, size_t{length} + 1, Answer([&] { return TextOf(c, id, kind); }));
    return WORD{0};
  });
}

ZRDS_API WORD zrdsFindCategory(WORD cube, DWORD dimensionId, const char *name, ZRDS_CATEGORY *record) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    Require(name != nullptr, "no name");
    return PutRecord(record, [&] {
      // Called for its throw, so that an unknown dimension is reported as an unknown id and not as
      // a name that was not found. Dimension 0 skips this check and is passed to the source as it
      // is.
      if (dimensionId) FindRecord(c.source->Meta().dimensions, dimensionId);
      auto id = c.source->FindCategory(dimensionId, name);
      if (!id) throw CallError{ZRDS_E_NAME_NOT_FOUND, name};
      return CategoryOf(c, *id);
    });
  });
}

ZRDS_API WORD zrdsFindDimension(WORD cube, const char *name, ZRDS_DIMENSION *record) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    Require(name != nullptr, "no name");
    return PutRecord(record, [&] {
      auto id = c.source->FindDimension(name);
      if (!id) throw CallError{ZRDS_E_NAME_NOT_FOUND, name};
      return FindRecord(c.source->Meta().dimensions, *id);
    });
  });
}

ZRDS_API WORD zrdsGetDefaultCurrency(WORD cube, DWORD *currencyId) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    Require(currencyId != nullptr, "no output");
    *currencyId = Answer([&] {
      DWORD id = c.source->Meta().defaultCurrency;
      // A default currency of 0 means the cube has none, which is an error and not a value to hand
      // out. The caller's variable is then left unchanged.
      if (!id) throw CallError{ZRDS_E_UNKNOWN_ID, "the cube has no currency"};
      return id;
    });
    return WORD{0};
  });
}

// Both ids are checked before anything is stored, so a failed call leaves the earlier choice in
// force. The choice is kept per measure on this open cube, and a later one for the same measure
// replaces it.
ZRDS_API WORD zrdsSetDisplayCurrency(WORD cube, DWORD measureId, DWORD currencyId) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    FindRecord(c.source->Meta().measures, measureId);
    FindRecord(c.source->Meta().currencies, currencyId);
    c.displayCurrency[measureId] = currencyId;
    return WORD{0};
  });
}

ZRDS_API WORD zrdsSetCategoryClass(WORD cube, DWORD classMask) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    c.classMask = classMask;
    return WORD{0};
  });
}

ZRDS_API WORD zrdsQueryEx(WORD cube, DWORD flags, const BYTE *request, DWORD requestLength, DWORD code,
                          DWORD option, void **result) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    // The request is captured before the query runs, so one that the query refuses is captured
    // too. A request above 1,048,576 bytes is not captured but still goes to RunCategoryQuery.
    if (request && requestLength <= (DWORD{1} << 20)) CaptureQuery(request, requestLength);
    return RunCategoryQuery(c, flags, request, requestLength, code, option, result);
  });
}

// The unnamed parameters are accepted for the signature and have no effect.
ZRDS_API WORD zrdsXQuery(WORD cube, const DWORD *contextIds, const BYTE *request, DWORD requestLength,
                         DWORD requestCount, DWORD, ZRDS_RESULT *results, DWORD, DWORD) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    return RunCellQuery(c, contextIds, request, requestLength, requestCount, results);
  });
}

ZRDS_API WORD zrdsFilterQuery(WORD cube, DWORD conditionLength, const BYTE *conditions, const BYTE *globals,
                              const DWORD *contextIds, DWORD layerLength, const BYTE *layers,
                              const ZRDS_FILTER_REQUEST *rows, const ZRDS_FILTER_REQUEST *columns,
                              ZRDS_FILTER_RESULT **result) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    return RunFilterQuery(c, conditionLength, conditions, globals, contextIds, layerLength, layers, rows, columns,
                          result);
  });
}

// Like the query calls above and the cell format call below, this one does not use Answer here,
// and the test header does not list it among the calls that take scripted answers.
ZRDS_API WORD zrdsResolveNames(WORD cube, const BYTE *block, WORD dimensionCount, ZRDS_DIMENSION *dimensions,
                               WORD nameCount, ZRDS_CATEGORY *categories) {
  return CubeCall(__func__, cube, [&](OpenCube &c) {
    return ResolveNameBlock(c, block, dimensionCount, dimensions, nameCount, categories);
  });
}

ZRDS_API WORD zrdsGetCellFormatID(WORD cube, const DWORD *contextIds, const DWORD *categoryIds, DWORD *formatId) {
  return CubeCall(__func__, cube, [&](OpenCube &c) { return FindCellFormat(c, contextIds, categoryIds, formatId); });
}

}  // extern "C"
