// RAM files: growable memory buffers that carry a file name of their own.
// The number in a name is a registry id, never an address, so a name that
// outlives its file, or one made up, names nothing. The registry is
// process-wide and locked, and each thread formats names into its own
// buffer, so threads that work on different RAM files do not meet.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "kx_vzsdk.h"
#include "vz_core.h"

struct RamFile {
    INT32 bufSize;   // capacity of the buffer
    INT32 dataSize;
    MEMHDL hBuffer;
    BYTE *pStart;
    INT32 pos;       // offset of the current position from pStart
    uint64_t id;     // the number in the file's name
};

namespace {

constexpr char kModule[] = "com_ramf";
constexpr char kRamPrefix[] = "**RAM**";
constexpr size_t kRamPrefixLen = sizeof kRamPrefix - 1;
constexpr int64_t kGrowStep = 2048;
constexpr int64_t kDefaultCapacity = 8192;
constexpr int64_t kMaxCapacity = INT32_MAX - 16;

struct Registry {
    std::mutex lock;
    std::unordered_map<uint64_t, RamFile *> live;
    uint64_t lastId = 0;
};

// Every use of the registry holds its lock.
Registry &Files() {
    static Registry registry;
    return registry;
}

int64_t InitialCapacity(INT32 size) {
    if (size == 0) return kDefaultCapacity;
    return ((size + kGrowStep - 1) / kGrowStep + 1) * kGrowStep;
}

bool Register(RamFile *file) {
    Registry &r = Files();
    const std::lock_guard<std::mutex> hold(r.lock);
    try {
        file->id = ++r.lastId;
        r.live.emplace(file->id, file);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Takes a live file out of the registry; false when `file` is none (freed
// already, or never made here). Compares addresses only, so a stale pointer
// is never read.
bool Unregister(const RamFile *file) {
    Registry &r = Files();
    const std::lock_guard<std::mutex> hold(r.lock);
    for (auto it = r.live.begin(); it != r.live.end(); ++it) {
        if (it->second == file) {
            r.live.erase(it);
            return true;
        }
    }
    return false;
}

RamFile *Lookup(uint64_t id) {
    Registry &r = Files();
    const std::lock_guard<std::mutex> hold(r.lock);
    const auto it = r.live.find(id);
    return it == r.live.end() ? nullptr : it->second;
}

// Strict decimal: one or more digits and nothing else.
bool ParseId(const char *text, uint64_t *id) {
    if (*text < '0' || *text > '9') return false;
    for (const char *p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    errno = 0;
    char *end = nullptr;
    *id = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

}  // namespace

namespace vzcore {

INT32 RFread(RamFile *file, void *buffer, INT32 n) {
    if (!_FailNIL(file, "pRamFile", kModule, __LINE__) || n <= 0) return 0;
    const INT32 count = std::clamp(file->dataSize - file->pos, 0, n);
    if (count > 0) std::memcpy(buffer, file->pStart + file->pos, static_cast<size_t>(count));
    file->pos += count;
    return count;
}

}  // namespace vzcore

extern "C" {

RamFile *AllocRamFile(INT32 size) {
    const int64_t capacity = size < 0 ? -1 : InitialCapacity(size);
    if (capacity < 0 || capacity > kMaxCapacity) return nullptr;
    auto *file = static_cast<RamFile *>(_AllocPtrClear(sizeof(RamFile), kModule, __LINE__));
    if (!file) return nullptr;
    file->hBuffer = _AllocHandleClear(static_cast<INT32>(capacity), kModule, __LINE__);
    if (!file->hBuffer || !Register(file)) {
        if (file->hBuffer) _FreeHandle(file->hBuffer, kModule, __LINE__);
        _FreePtr(file, kModule, __LINE__);
        return nullptr;
    }
    file->bufSize = static_cast<INT32>(capacity);
    file->pStart = static_cast<BYTE *>(LockHandle(file->hBuffer));
    return file;
}

void FreeRamFile(RamFile *file) {
    if (!_FailNIL(file, "pRamFile", kModule, __LINE__)) return;
    if (!Unregister(file)) {
        _assert(0, "pRamFile is a live RAM file", kModule, __LINE__);
        return;
    }
    _FreeHandle(file->hBuffer, kModule, __LINE__);
    _FreePtr(file, kModule, __LINE__);
}

// The name stays until this thread's next call.
const char *GetRamFileName(RamFile *file) {
    thread_local char name[kRamPrefixLen + 24];
    if (!_FailNIL(file, "pRamFile", kModule, __LINE__)) return nullptr;
    std::snprintf(name, sizeof name, "%s%llu", kRamPrefix,
                  static_cast<unsigned long long>(file->id));
    return name;
}

RamFile *XlateRamFileName(const char *name) {
    uint64_t id;
    if (!name || std::strncmp(name, kRamPrefix, kRamPrefixLen) != 0) return nullptr;
    if (!ParseId(name + kRamPrefixLen, &id)) return nullptr;
    return Lookup(id);
}

BYTE *GetRamFileBuffer(RamFile *file) {
    return _FailNIL(file, "pRamFile", kModule, __LINE__) ? file->pStart : nullptr;
}

// A size beyond the buffer is refused, so reads never leave the buffer.
void SetRamFileSize(RamFile *file, INT32 size) {
    if (!_FailNIL(file, "pRamFile", kModule, __LINE__)) return;
    if (size < 0 || size > file->bufSize) {
        _assert(0, "lBytes <= pRamFile->bufSize", kModule, __LINE__);
        return;
    }
    file->dataSize = size;
}

void RFrewind(RamFile *file) {
    if (_FailNIL(file, "pRamFile", kModule, __LINE__)) file->pos = 0;
}

INT32 RFseek(RamFile *file, INT32 offset, INT16 origin) {
    if (!_FailNIL(file, "pRamFile", kModule, __LINE__)) return -1;
    int64_t base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = file->pos; break;
        case 2: base = file->dataSize; break;
        default: return -1;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(file->bufSize) + 1) return -1;
    file->pos = static_cast<INT32>(target);
    return file->pos;
}

INT16 RFgetc(RamFile *file) {
    if (!_FailNIL(file, "pRamFile", kModule, __LINE__)) return -1;
    if (file->pos >= file->dataSize) return -1;
    return file->pStart[file->pos++];
}

// Grows by whole 2048-byte steps, one more step than n needs; the position
// may lie past the data after a seek, so the test counts from whichever is
// further (one growth then always covers position + n). A gap left by such
// a seek reads as zeros, as in a disk file, never as bytes of an earlier,
// longer content.
INT16 RFwrite(RamFile *file, const void *data, INT32 n) {
    if (!_FailNIL(file, "pRamFile", kModule, __LINE__) || n < 0) return -1;
    if (n == 0) return 0;
    const int64_t from = std::max(file->dataSize, file->pos);
    if (from + n > file->bufSize) {
        const int64_t capacity = file->bufSize + (n / kGrowStep + 1) * kGrowStep;
        if (capacity > kMaxCapacity) return -1;
        MEMHDL h = file->hBuffer;
        if (!ReAllocHandleClear(&h, static_cast<INT32>(capacity))) return -1;
        file->hBuffer = h;
        file->pStart = static_cast<BYTE *>(LockHandle(h));
        file->bufSize = static_cast<INT32>(capacity);
    }
    if (file->pos > file->dataSize)
        std::memset(file->pStart + file->dataSize, 0, static_cast<size_t>(file->pos - file->dataSize));
    std::memcpy(file->pStart + file->pos, data, static_cast<size_t>(n));
    file->pos += n;
    file->dataSize = std::max(file->dataSize, file->pos);
    return 0;
}

}  // extern "C"
