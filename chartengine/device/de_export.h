// The image writers behind the exporters: a finished libgd palette image
// written as a BMP or a GIF into an engine stream or a memory buffer.
#pragma once

#include <gd.h>

#include <vector>

#include "kx_vzsdk.h"

namespace vzdevice {

// Bytes go to an open stream through a buffer, or into a vector; a short
// write of the stream sticks as a failure.
class ByteSink {
public:
    explicit ByteSink(IOStream *stream) : stream_(stream) {}
    explicit ByteSink(std::vector<BYTE> *memory) : memory_(memory) {}
    ~ByteSink() { Flush(); }
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void Put(BYTE b) {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = b;
    }
    void Put16(INT32 v) {
        Put(static_cast<BYTE>(v & 0xFF));
        Put(static_cast<BYTE>((v >> 8) & 0xFF));
    }
    void Put32(INT32 v) {
        Put16(v & 0xFFFF);
        Put16((v >> 16) & 0xFFFF);
    }
    void PutBytes(const void *data, INT32 n);
    // Hands the buffered bytes on; false once any write fell short.
    bool Flush();
    bool Failed() const { return failed_; }

private:
    IOStream *stream_ = nullptr;
    std::vector<BYTE> *memory_ = nullptr;
    BYTE buffer_[16384];
    INT32 used_ = 0;
    bool failed_ = false;
};

// The GIF encoder's context; the coders keep their state in it.
struct GIFEncoder;
GIFEncoder *AllocGIFEncoder(gdImagePtr image);
void FreeGIFEncoder(GIFEncoder *encoder);

// Writes the whole GIF stream of the image (LZW codes, or run-length codes
// when useLZW is 0); false when the image cannot be coded or the sink failed.
bool GIFWriteImage(ByteSink &sink, gdImagePtr image, INT16 useLZW);

// Writes the BMP of an image whose width is a multiple of 8.
bool BMPWriteImage(ByteSink &sink, gdImagePtr image, bool withFileHeader);

}  // namespace vzdevice
