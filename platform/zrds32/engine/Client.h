// The client's process-wide state and the frame every client call runs in.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "CubeSource.h"
#include "kst32.h"
#include "zrds32.h"

namespace zrds {

struct ErrorRecord {
  WORD code = 0;
  std::string detail;  // what the failure was about; never a secret
};

// What one zrdsGetOpenInfo hands out; released as a whole.
struct OpenInfoBlock {
  std::vector<ZRDS_DIMENSION> dimensions;
  std::vector<ZRDS_CATEGORY> roots;
  std::vector<ZRDS_LEVEL> levels;
  std::vector<ZRDS_MEASURE> measures;
  std::vector<ZRDS_CURRENCY> currencies;
  std::vector<BYTE> optionBlock;
  ZRDS_CUBE_STATUS status{};
};

// The largest released answer whose memory a cube keeps for the next one: a
// level of 100,000 categories with every array and text fits.
inline constexpr size_t kKeptQueryBytes = size_t{32} << 20;

// What one zrdsQueryEx hands out; released as a whole.
struct QueryResultBlock {
  ZRDS_QUERY_RESULT head{};
  std::vector<DWORD> ids;
  std::vector<ZRDS_CATEGORY> records;
  std::vector<DWORD> seconds;
  std::vector<BYTE> relationBytes[4];
  std::vector<void *> arrays;
  std::vector<ZRDS_TEXT_VAL> texts;
  std::string textBytes;

  // The bytes its lists hold, used or not.
  size_t Capacity() const;
  // Empties it, keeping what its lists hold.
  void Clear();
};

// What one zrdsFilterQuery hands out; released as a whole.
struct FilterResultBlock {
  ZRDS_FILTER_RESULT head{};
  std::vector<ZRDS_FILTER_LINE> rows, columns;
  std::vector<ZRDS_RESULT> values;  // the lines' value runs, one after the other
};

struct OpenCube {
  WORD handle = 0;
  std::string path;
  std::unique_ptr<CubeSource> source;
  DWORD classMask = ZRDS_CLASS_ALL;
  std::map<DWORD, DWORD> displayCurrency;  // measure id -> currency id
  // Keyed by the address of the block's status record, which the caller's
  // result record points at.
  std::map<const void *, std::unique_ptr<OpenInfoBlock>> openInfos;
  // Keyed by the block's head, which the caller holds.
  std::map<const void *, std::unique_ptr<QueryResultBlock>> queryResults;
  // The last result block released, emptied: the next answer takes its
  // memory, so that a walk repeated asks the heap for no fresh pages.
  std::unique_ptr<QueryResultBlock> spareQueryResult;
  std::map<const void *, std::unique_ptr<FilterResultBlock>> filterResults;
  ErrorRecord error;

  // The status bits of categories the current class mask does not deliver.
  DWORD Hidden() const { return (classMask & ZRDS_CLASS_CALCULATED) ? DWORD{0} : DWORD{ZRDS_STATUS_CALCULATED}; }
};

struct ClientState {
  std::mutex mutex;
  DWORD client = 0;
  DWORD nextClient = 0x5A000001;
  DWORD options = 0;
  std::map<WORD, std::unique_ptr<OpenCube>> cubes;
  WORD nextHandle = 1;

  OpenCube *Find(WORD handle) {
    auto it = cubes.find(handle);
    return it == cubes.end() ? nullptr : it->second.get();
  }
};

ClientState &State();

// The last error of the calls that name no open cube (handle 0), kept per
// thread so that one thread's failure never answers another's zrdsGetError.
ErrorRecord &LastError();

// A failure a call body reports with its detail.
struct CallError {
  WORD code;
  std::string detail;
};

// A connection string or cube name as an explanation may quote it: with the
// values of its password keywords masked, as the drivers mask them in logs.
std::string ConnectionText(const std::string &connection);

// Records a failure for zrdsGetError / zrdsExplain and answers its code.
WORD Fail(OpenCube *cube, WORD code, std::string detail = {});

// Runs a body, turning what it throws into recorded failures.
template <class F>
WORD Guarded(OpenCube *cube, F &&body) {
  try {
    WORD rc = body();
    return rc ? Fail(cube, rc) : 0;
  } catch (const CallError &e) {
    return Fail(cube, e.code, e.detail);
  } catch (const SourceError &e) {
    return Fail(cube, ZRDS_E_CUBE_UNREADABLE, e.what());
  } catch (const std::bad_alloc &) {
    return Fail(cube, ZRDS_E_NO_MEMORY);
  }
}

#ifdef ZRDS32_TESTING
// Seams of the test variant (TestHooks.cpp); the caller holds the lock.
// Counts the call and notes it as the running call.
void CountCall(const char *function);
// Counts the call and answers an injected failure for it (0 when none).
WORD TakeInjected(const char *function);
// Counts down to a lost connection; true once it is lost.
bool ConnectionLost();
// Keeps a copy of an open request with its safe strings wiped.
void CaptureRequest(KSTSTREAM request);
// Drops the copy of the last open request.
void ForgetRequest();
// Keeps a copy of the last name-resolution block received.
void CaptureNameBlock(const BYTE *bytes, size_t length);
// Keeps a copy of the last category-query request received.
void CaptureQuery(const BYTE *bytes, size_t length);
// The bound of category rows a query may read: the shipped one, or a lower
// one a test set; and the rows the last query read.
size_t QueryReadLimit(size_t shipped);
void NoteQueryReads(size_t rows);
#else
inline void CountCall(const char *) {}
inline WORD TakeInjected(const char *) { return 0; }
inline bool ConnectionLost() { return false; }
inline void CaptureRequest(KSTSTREAM) {}
inline void ForgetRequest() {}
inline void CaptureNameBlock(const BYTE *, size_t) {}
inline void CaptureQuery(const BYTE *, size_t) {}
inline size_t QueryReadLimit(size_t shipped) { return shipped; }
inline void NoteQueryReads(size_t) {}
#endif

// A call that needs no cube.
template <class F>
WORD ClientCall(const char *function, F &&body) {
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (WORD injected = TakeInjected(function)) return Fail(nullptr, injected, function);
  return Guarded(nullptr, [&] { return body(st); });
}

// A call on an open cube. `needsConnection` is false for the calls that
// still work once the connection is lost.
template <class F>
WORD CubeCall(const char *function, WORD handle, F &&body, bool needsConnection = true) {
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  OpenCube *cube = st.Find(handle);
  if (WORD injected = TakeInjected(function)) return Fail(cube, injected, function);
  if (needsConnection && ConnectionLost()) return Fail(cube, ZRDS_E_CONNECTION_LOST);
  if (!cube) return Fail(nullptr, ZRDS_E_BAD_HANDLE, "cube handle " + std::to_string(handle));
  return Guarded(cube, [&] { return body(*cube); });
}

// The text of an error code, without detail.
const char *ErrorText(WORD code);

}  // namespace zrds
