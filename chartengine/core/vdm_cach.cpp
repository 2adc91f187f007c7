// The cell store's swap file: one temporary file holding every chunk that
// is not in a buffer, the chunk with swap slot s at s x 3072. It is an
// unnamed scratch file of this process: cells go out as they lie in memory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "vdm.h"

namespace {

int gSwapFd = -1;
INT32 gSwapWrites = 0;
INT32 gSwapReads = 0;

// Moves a whole chunk; a short transfer that makes no progress fails.
bool Transfer(bool writing, INT32 slot, VdmCell *cells) {
    if (gSwapFd < 0 || slot < 0) return false;
    auto *bytes = reinterpret_cast<BYTE *>(cells);
    const off_t base = static_cast<off_t>(slot) * vdm::kChunkBytes;
    size_t done = 0;
    while (done < static_cast<size_t>(vdm::kChunkBytes)) {
        const size_t left = static_cast<size_t>(vdm::kChunkBytes) - done;
        const off_t at = base + static_cast<off_t>(done);
        const ssize_t n = writing ? ::pwrite(gSwapFd, bytes + done, left, at)
                                  : ::pread(gSwapFd, bytes + done, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

namespace vdm {

// Created exclusively in the system's temporary folder and unlinked at
// once, so that nobody else can open it and it goes with its descriptor.
bool OpenSwapFile() {
    CloseSwapFile();
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string pattern = (dir / "vzswapXXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::unlink(name.data());
    gSwapFd = fd;
    gSwapWrites = gSwapReads = 0;
    return true;
}

void CloseSwapFile() {
    if (gSwapFd >= 0) ::close(gSwapFd);
    gSwapFd = -1;
}

bool SwapWrite(INT32 slot, const VdmCell *cells) {
    const bool ok = Transfer(true, slot, const_cast<VdmCell *>(cells));
    if (ok) ++gSwapWrites;
    return ok;
}

bool SwapRead(INT32 slot, VdmCell *cells) {
    const bool ok = Transfer(false, slot, cells);
    if (ok) ++gSwapReads;
    return ok;
}

void SwapCounts(INT32 *writes, INT32 *reads) {
    *writes = gSwapWrites;
    *reads = gSwapReads;
}

}  // namespace vdm

namespace vzcore {

int SwapFileDescriptor() { return gSwapFd; }

void ReplaceSwapFile(int fd) {
    vdm::CloseSwapFile();
    gSwapFd = fd;
}

}  // namespace vzcore
