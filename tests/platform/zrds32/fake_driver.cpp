// A data-server driver for tests only, installed under a driver's name in a
// test's program directory: it notes the calls that start and end it in the
// file ZRDS_FAKE_DRIVER_LOG, counts the records it is asked for, and it
// answers more than it is asked: every child list claims far more ids than
// the buffer holds and fills the whole buffer, and its texts come without a
// terminator.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrds/ZrdsDriver.h"

// C linkage keeps the names unmangled so they can be looked up in the loaded library, and default
// visibility exports them even in a build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Only the address matters, as a non-null driver handle; the value is never read.
int handle;
// One error for the whole driver, not one per connection or client. A failing open or cube
// information and zrdsplSetError store it; zrdsplExplain clears it.
uint16_t error;
unsigned categoryCalls;

// The variable is read at each call, and the file is appended to and closed each time, so every
// line is written out at once and earlier ones stay. Without the variable, or if the file can't be
// opened, nothing is noted.
void Note(const char *call) {
  if (const char *path = std::getenv("ZRDS_FAKE_DRIVER_LOG")) {
    if (FILE *f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\n", call);
      std::fclose(f);
    }
  }
}

// Ids: dimension 2 (root category 20) and the measures dimension 3 (root
// 30); measure 31; categories from 100 below the root 20.
bool IsCategory(ZRDS_ID id) { return id == 20 || id == 30 || id == 31 || id >= 100; }

}  // namespace

FAKE_EXPORT ZRDS_HDRV zrdsplInitial(const char *) {
  Note("Initial");
  return &handle;
}
FAKE_EXPORT ZRDS_STATUS zrdsplFinal(ZRDS_HDRV) {
  Note("Final");
  return ZRDS_OK;
}
FAKE_EXPORT ZRDS_STATUS zrdsplTerminateClient(ZRDS_HDRV, uint32_t) {
  Note("TerminateClient");
  return ZRDS_OK;
}
// Open names "refuse" and "broken" fail the open and the cube information.
FAKE_EXPORT uint16_t zrdsplOpen(ZRDS_HDRV, ZRDS_HWND, uint32_t, const char *name, const char *, const char *,
                                const char *, const char *, uint32_t, uint32_t, uint32_t) {
  // Noted before the name is looked at, so a refused open appears in the log too.
  Note("Open");
  if (std::strcmp(name, "refuse") == 0) {
    error = 5;
    return 0;
  }
  // Ordinary connections are numbered 7 to 106: the first open gets 7, the second 8, and the 101st
  // gets 7 again. 900 lies outside that range, so zrdsplGetInfo can recognise "broken" by number
  // alone. That open succeeds and does not advance the counter.
  static uint16_t next = 0;
  return static_cast<uint16_t>(std::strcmp(name, "broken") == 0 ? 900 : 7 + next++ % 100);
}
FAKE_EXPORT ZRDS_STATUS zrdsplClose(ZRDS_HDRV, uint16_t) {
  Note("Close");
  return ZRDS_OK;
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetInfo(ZRDS_HDRV, uint16_t connection, ZRDS_INFO *info) {
  if (connection == 900) {
    error = 6;
    return ZRDS_FAILED;
  }
  *info = {};
  std::memset(info->databaseName, 'D', sizeof info->databaseName);  // no terminator
  // These values must agree with the lists below: dimensions 2 and 3, with 3 holding the single
  // measure 31.
  info->header.dimensionCount = 2;
  info->header.measureCount = 1;
  info->header.measuresDimensionId = 3;
  return ZRDS_OK;
}
FAKE_EXPORT uint16_t zrdsplGetError(ZRDS_HDRV, uint32_t) { return error; }
FAKE_EXPORT ZRDS_STATUS zrdsplExplain(ZRDS_HDRV, uint16_t, char *buffer, uint16_t length) {
  // The length leaves out the terminator, so the buffer must hold length + 1 bytes: 10 gives "fake
  // drive" and a null. Widening to size_t first keeps 65535 + 1 from wrapping to 0 in 16 bits.
  std::snprintf(buffer, size_t{length} + 1, "fake driver error %u", unsigned(error));
  // Cleared once explained, so a caller that wants the number must ask zrdsplGetError first.
  error = 0;
  return ZRDS_OK;
}

namespace {
// Claims `claimed` ids and fills every slot it was given.
ZRDS_STATUS Flood(ZRDS_ID first, ZRDS_ID *ids, uint16_t maximum, uint16_t *count, uint16_t claimed) {
  // The ids run on from the first: with first 100 and room for 3 it writes 100, 101 and 102, while
  // the count still says 60000. A null list gets the count alone.
  for (uint16_t i = 0; ids && i < maximum; ++i) ids[i] = first + i;
  *count = claimed;
  return ZRDS_OK;
}
// The count is the full number even when the list is cut. For the two dimensions, room for 1 gives
// 2 and no closing zero, and room for 3 gives 2, 3, 0.
ZRDS_STATUS Exact(const ZRDS_ID *list, uint16_t n, ZRDS_ID *ids, uint16_t maximum, uint16_t *count) {
  for (uint16_t i = 0; ids && i < n && i < maximum; ++i) ids[i] = list[i];
  if (ids && n < maximum) ids[n] = 0;
  *count = n;
  return ZRDS_OK;
}
}  // namespace

FAKE_EXPORT ZRDS_STATUS zrdsplGetDimensionList(ZRDS_HDRV, uint16_t, ZRDS_ID *ids, uint16_t maximum, uint16_t *count) {
  const ZRDS_ID dims[] = {2, 3};
  return Exact(dims, 2, ids, maximum, count);
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetMeasureList(ZRDS_HDRV, uint16_t, ZRDS_ID *ids, uint16_t maximum, uint16_t *count) {
  const ZRDS_ID measures[] = {31};
  return Exact(measures, 1, ids, maximum, count);
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetLevelList(ZRDS_HDRV, uint16_t, ZRDS_ID *ids, uint16_t maximum, uint16_t *count) {
  const ZRDS_ID levels[] = {40};
  return Exact(levels, 1, ids, maximum, count);
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetLevel(ZRDS_HDRV, uint16_t, ZRDS_ID id, ZRDS_LEVEL *l) {
  if (id != 40) return ZRDS_FAILED;
  *l = {40, 2, 0};
  return ZRDS_OK;
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetDimension(ZRDS_HDRV, uint16_t, ZRDS_ID id, ZRDS_DIMENSION *d) {
  // The third value, ten times the id, is the root category: 20 for dimension 2 and 30 for
  // dimension 3, which IsCategory must accept.
  if (id != 2 && id != 3) return ZRDS_FAILED;
  *d = {id, id == 3 ? DWORD{ZRDS_STATUS_MEASURE} : DWORD{0}, id * 10, 1000};
  return ZRDS_OK;
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetMeasure(ZRDS_HDRV, uint16_t, ZRDS_ID id, ZRDS_MEASURE *m) {
  if (id != 31) return ZRDS_FAILED;
  *m = {};
  m->id = id;
  m->status = ZRDS_STATUS_MEASURE;
  m->aggregation = ZRDS_AGG_SUM;
  return ZRDS_OK;
}
// A running total since the library was loaded. Nothing here resets it, so compare two readings to
// measure one step.
FAKE_EXPORT unsigned fakeCategoryCalls() { return categoryCalls; }
FAKE_EXPORT ZRDS_STATUS zrdsplGetCategory(ZRDS_HDRV, uint16_t, ZRDS_ID id, ZRDS_CATEGORY *c) {
  // Counted before the id is checked, so refused ids are included.
  ++categoryCalls;
  if (!IsCategory(id)) return ZRDS_FAILED;
  *c = {};
  c->id = id;
  c->dimensionId = id == 30 || id == 31 ? 3 : 2;
  // The same number that zrdsplGetChildren claims, so the record and the list agree with each
  // other.
  c->childCount = 60000;
  return ZRDS_OK;
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetChildren(ZRDS_HDRV, uint16_t, ZRDS_ID id, ZRDS_ID *ids, uint16_t maximum, uint8_t,
                                          uint16_t *count) {
  if (!IsCategory(id)) return ZRDS_FAILED;
  // Every category gets the same children from 100 up, and each of those is again a category with
  // 60000 children. The tree has no leaves, so a walk down it ends only at the caller's own limit.
  return Flood(100, ids, maximum, count, 60000);
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetParents(ZRDS_HDRV, uint16_t, ZRDS_ID id, ZRDS_ID *ids, uint16_t maximum, uint8_t,
                                         uint16_t *count) {
  if (!IsCategory(id)) return ZRDS_FAILED;
  // Starts at the root 20 and runs on through ids such as 21, which zrdsplGetCategory refuses.
  return Flood(20, ids, maximum, count, 60000);
}
// The length is 4 for every name, but zrdsplGetText fills whatever length it is given, so the two
// agree only when the caller asks for 4.
FAKE_EXPORT ZRDS_STATUS zrdsplGetTextLength(ZRDS_HDRV, uint16_t, ZRDS_ID id, uint16_t, uint16_t *length) {
  if (!IsCategory(id) && id != 2 && id != 3) return ZRDS_FAILED;
  *length = 4;
  return ZRDS_OK;
}
// Writes all the characters it may, and no terminator.
FAKE_EXPORT ZRDS_STATUS zrdsplGetText(ZRDS_HDRV, uint16_t, ZRDS_ID id, uint16_t, char *buffer, uint16_t length) {
  if (!IsCategory(id) && id != 2 && id != 3) return ZRDS_FAILED;
  std::memset(buffer, 'x', length);
  return ZRDS_OK;
}
// The lookups fail without touching the record or the stored error, so zrdsplGetError still
// answers what was there before.
FAKE_EXPORT ZRDS_STATUS zrdsplFindCategory(ZRDS_HDRV, uint16_t, ZRDS_ID, const char *, ZRDS_CATEGORY *) {
  return ZRDS_FAILED;
}
FAKE_EXPORT ZRDS_STATUS zrdsplFindMeasure(ZRDS_HDRV, uint16_t, const char *, ZRDS_MEASURE *) { return ZRDS_FAILED; }
FAKE_EXPORT ZRDS_STATUS zrdsplSetQueryContext(ZRDS_HDRV, uint16_t, const ZRDS_ID *) { return ZRDS_OK; }
FAKE_EXPORT ZRDS_STATUS zrdsplFlushQueries(ZRDS_HDRV, uint16_t) { return ZRDS_OK; }
// No query ever yields a result, although setting the context and flushing report success.
FAKE_EXPORT ZRDS_STATUS zrdsplVQuery(ZRDS_HDRV, uint16_t, const ZRDS_ID *const *, ZRDS_RESULT *) {
  return ZRDS_FAILED;
}
FAKE_EXPORT ZRDS_STATUS zrdsplSetError(ZRDS_HDRV, uint32_t, uint16_t number) {
  // Replaces any earlier error, and 0 clears it.
  error = number;
  return ZRDS_OK;
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetDLLList(ZRDS_HDRV, uint32_t, char *, uint16_t) { return ZRDS_FAILED; }
FAKE_EXPORT ZRDS_STATUS zrdsplGetServerList(ZRDS_HDRV, uint32_t, uint32_t, char *, uint16_t) { return ZRDS_FAILED; }
FAKE_EXPORT ZRDS_STATUS zrdsplGetDBMSList(ZRDS_HDRV, ZRDS_HWND, const char *, const char *, char *, uint16_t) {
  return ZRDS_FAILED;
}
FAKE_EXPORT ZRDS_STATUS zrdsplGetDBInfo(ZRDS_HDRV, uint32_t, const char *, const char *, const char *, char *,
                                        uint16_t, char *, uint32_t) {
  return ZRDS_FAILED;
}
FAKE_EXPORT ZRDS_STATUS zrdsplSetOptions(ZRDS_HDRV, uint32_t, uint32_t) { return ZRDS_OK; }
FAKE_EXPORT ZRDS_STATUS zrdsplGetDriverAPIVersion(uint32_t, ZRDS_VERSION *) { return ZRDS_FAILED; }
