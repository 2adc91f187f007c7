// The engine's stream layer: one interface over disk files and RAM files,
// chosen by the name alone.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kx_vzsdk.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "sux_iorw";
constexpr char kRamPrefix[] = "**RAM**";
constexpr INT16 kDeleteFailed = 27;

// IOopen and IOconnect zero the whole struct, so a stream counts as a disk stream until IOopen
// sets the flag to 1.
bool IsRam(const IOStream *stream) { return stream->bRamFile == 1; }

bool CheckStream(IOStream *stream) { return _FailNIL(stream, "pStream", kModule, __LINE__); }

}  // namespace

extern "C" {

// A RAM-file name that names no live RAM file fails like a missing file.
INT16 IOopen(IOStream *stream, const char *name, void *, BYTE forWriting) {
    if (!CheckStream(stream)) return -1;
    // Clearing comes before the name check, so a failed open leaves no file and no RAM flag
    // behind. An open stream must be closed first, since its file pointer is wiped here.
    std::memset(stream, 0, sizeof *stream);
    if (!_FailNIL(const_cast<char *>(name), "name", kModule, __LINE__)) return -1;
    // The length leaves out the terminating zero, so any name that starts with the prefix matches.
    // This branch returns before forWriting is looked at.
    if (std::strncmp(name, kRamPrefix, sizeof kRamPrefix - 1) == 0) {
        RamFile *file = XlateRamFileName(name);
        if (!file) return -1;
        RFrewind(file);
        stream->bRamFile = 1;
        stream->pRamFile = file;
        return 0;
    }
    // Binary mode keeps bytes and offsets exact. Opening with "wb" empties an existing file.
    stream->pFile = std::fopen(name, forWriting ? "wb" : "rb");
    return stream->pFile ? 0 : -1;
}

// Ownership of the file passes to the stream, because IOclose calls fclose on it.
void IOconnect(IOStream *stream, FILE *file) {
    if (!CheckStream(stream)) return;
    std::memset(stream, 0, sizeof *stream);
    stream->pFile = file;
}

// The RAM file of a RAM stream stays, with its data, for the caller.
INT16 IOclose(IOStream *stream) {
    if (!CheckStream(stream)) return -1;
    // Scratch memory is released before the kind of stream is tested, so both kinds give it up.
    // Clearing the pointer keeps a second close from freeing it again.
    if (stream->pScratch) {
        _FreePtr(stream->pScratch, kModule, __LINE__);
        stream->pScratch = nullptr;
    }
    if (IsRam(stream)) return 0;
    if (!stream->pFile) return -1;
    const int result = std::fclose(stream->pFile);
    stream->pFile = nullptr;
    return static_cast<INT16>(result);
}

INT16 IOgetc(IOStream *stream) {
    if (!CheckStream(stream)) return -1;
    if (IsRam(stream)) return RFgetc(stream->pRamFile);
    if (!stream->pFile) return -1;
    const int c = std::getc(stream->pFile);
    // getc yields 0 to 255 for data, so a 0xFF byte comes back as 255 and stays distinct from -1.
    return static_cast<INT16>(c == EOF ? -1 : c);
}

// Stops after a stored carriage return; line feeds are read and counted
// but not stored.
char *IOgets(IOStream *stream, char *buffer, INT32 size) {
    if (!CheckStream(stream) || !buffer || size <= 0) return nullptr;
    INT32 stored = 0;
    // The limit counts bytes read, not stored, and keeps one place for the terminator. With size
    // 5, the input a, LF, b, CR uses all four reads and stores a, b, CR. After a CR LF pair the LF
    // waits for the next call, which drops it.
    for (INT32 read = 0; read < size - 1; ++read) {
        const INT16 c = IOgetc(stream);
        if (c < 0) {
            if (read == 0) return nullptr;
            break;
        }
        if (c == '\n') continue;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\r') break;
    }
    buffer[stored] = '\0';
    return buffer;
}

INT32 IOread(IOStream *stream, void *buffer, INT32 n) {
    if (!CheckStream(stream) || !buffer || n <= 0) return 0;
    if (IsRam(stream)) return vzcore::RFread(stream->pRamFile, buffer, n);
    if (!stream->pFile) return 0;
    return static_cast<INT32>(std::fread(buffer, 1, static_cast<size_t>(n), stream->pFile));
}

INT32 IOwrite(IOStream *stream, const void *data, INT32 n) {
    if (!CheckStream(stream) || !data || n <= 0) return 0;
    // A RAM write reports all n bytes or none, while a disk write can report a partial count.
    if (IsRam(stream)) return RFwrite(stream->pRamFile, data, n) == 0 ? n : 0;
    if (!stream->pFile) return 0;
    return static_cast<INT32>(std::fwrite(data, 1, static_cast<size_t>(n), stream->pFile));
}

INT32 IOseek(IOStream *stream, INT32 offset, INT16 origin) {
    if (!CheckStream(stream)) return -1;
    if (IsRam(stream)) return RFseek(stream->pRamFile, offset, origin);
    if (!stream->pFile || std::fseek(stream->pFile, offset, origin) != 0) return -1;
    const long position = std::ftell(stream->pFile);
    // Where long is 64 bits wide, a position past INT32_MAX is reported as -1 although the file
    // has already moved.
    return position < 0 || position > INT32_MAX ? -1 : static_cast<INT32>(position);
}

// Origin 1 means relative to the current position, so this moves by zero bytes and returns where
// the stream stands.
INT32 IOtell(IOStream *stream) { return IOseek(stream, 0, 1); }

INT16 IOdelete(const char *path) {
    if (!path || std::remove(path) != 0) return kDeleteFailed;
    return 0;
}

}  // extern "C"
