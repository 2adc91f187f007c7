/*
 * Checks files held in memory and the stream layer that reads and writes either such a file or one
 * on disk. The tests go from the RF calls, which work on a RamFile directly, to the IO calls,
 * which reach the same file through its registered name and share its read and write position.
 * Closing a stream leaves the memory file alive, so each test frees it with FreeRamFile. Capacity,
 * the allocated room, is kept apart from data size, which a seek to the end returns. The disk
 * tests run the same stream calls on a temporary file.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core_fixture.h"

namespace {

class RamFileTest : public CoreTest {};

// The capacity shows in how far a seek may go: up to capacity + 1.
INT32 Capacity(RamFile *f) {
    // Binary search for the furthest accepted position. Position 0 always works, so lo stays
    // valid, and hi starts one below INT32_MAX so that hi - lo + 1 can't overflow. The middle is
    // rounded up, otherwise lo = mid would loop forever once hi is lo + 1.
    INT32 lo = 0, hi = INT32_MAX - 1;
    while (lo < hi) {
        const INT32 mid = lo + (hi - lo + 1) / 2;
        if (RFseek(f, mid, 0) >= 0) lo = mid; else hi = mid - 1;
    }
    // The search moves the file position, so it ends at the start; callers that go on writing at
    // the end must seek there first.
    RFrewind(f);
    return lo - 1;
}

// Repeats every 251 bytes, which does not divide the 2048-byte steps, so data shifted by a block
// would not match. Different seeds tell two blocks apart.
std::vector<BYTE> Pattern(size_t n, int seed) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 31 + seed) % 251);
    return v;
}

TEST_F(RamFileTest, InitialCapacity) {
    // The size is rounded up to whole 2048-byte steps and one more is added: 2048 gives 2 steps or
    // 4096, 2049 gives 3 or 6144, 10000 gives 6 or 12288. A size of 0 is a case of its own with
    // 8192.
    struct Case { INT32 size; INT32 capacity; };
    for (const Case c : {Case{0, 8192}, Case{1, 4096}, Case{2048, 4096}, Case{2049, 6144},
                         Case{10000, 12288}}) {
        RamFile *f = AllocRamFile(c.size);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Capacity(f), c.capacity) << c.size;
        // Capacity is not data: a new file is empty whatever size was asked for.
        EXPECT_EQ(RFseek(f, 0, 2), 0);
        FreeRamFile(f);
    }
    EXPECT_EQ(AllocRamFile(-1), nullptr);
    EXPECT_EQ(AllocRamFile(INT32_MAX), nullptr);
    vzcore::SetHeapGrantLimit(1);  // the record, but not its buffer
    EXPECT_EQ(AllocRamFile(0), nullptr);
}

// The growth rule adds (floor(n / 2048) + 1) * 2048 bytes: 5000 bytes into
// 4000 of 8192 give 8192 + 6144.
TEST_F(RamFileTest, WriteGrowsByTheRule) {
    RamFile *f = AllocRamFile(0);
    const auto head = Pattern(4000, 1), tail = Pattern(5000, 2);
    EXPECT_EQ(RFwrite(f, head.data(), 4000), 0);
    EXPECT_EQ(Capacity(f), 8192);
    // Capacity has rewound the file; without this seek the second block would overwrite the first
    // instead of following it.
    RFseek(f, 0, 2);
    EXPECT_EQ(RFwrite(f, tail.data(), 5000), 0);
    EXPECT_EQ(Capacity(f), 14336);
    EXPECT_EQ(RFseek(f, 0, 2), 9000);
    // Fetched after the write, because growing can move the buffer.
    const BYTE *buf = GetRamFileBuffer(f);
    EXPECT_EQ(std::memcmp(buf, head.data(), 4000), 0);
    EXPECT_EQ(std::memcmp(buf + 4000, tail.data(), 5000), 0);
    FreeRamFile(f);
}

TEST_F(RamFileTest, FailedGrowthLeavesTheFile) {
    RamFile *f = AllocRamFile(1);
    const auto data = Pattern(4000, 3);
    EXPECT_EQ(RFwrite(f, data.data(), 4000), 0);
    const BYTE *buf = GetRamFileBuffer(f);
    vzcore::SetHeapGrantLimit(0);
    IOStream s;
    ASSERT_EQ(IOopen(&s, GetRamFileName(f), nullptr, 1), 0);
    // Opening rewinds the file. Without this seek the 4000 bytes would overwrite the old ones and
    // fit into 4096, and no growth would be tried; from the end they need 8000.
    IOseek(&s, 0, 2);
    // The stream call reports failure as 0 bytes written, the direct call below as -1.
    EXPECT_EQ(IOwrite(&s, data.data(), 4000), 0);
    EXPECT_EQ(RFwrite(f, data.data(), 4000), -1);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(GetRamFileBuffer(f), buf);
    EXPECT_EQ(Capacity(f), 4096);
    EXPECT_EQ(RFseek(f, 0, 2), 4000);
    EXPECT_EQ(std::memcmp(buf, data.data(), 4000), 0);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].id, 8);
    IOclose(&s);
    FreeRamFile(f);
}

TEST_F(RamFileTest, SeekGetcAndOverwrite) {
    RamFile *f = AllocRamFile(0);
    RFwrite(f, "abcdef", 6);
    EXPECT_EQ(RFseek(f, 0, 2), 6);
    EXPECT_EQ(RFgetc(f), -1);
    // The last argument selects the origin: 0 is the start, 1 the current position and 2 the end
    // of the data. Here 6 - 4 gives 2, the position of c.
    EXPECT_EQ(RFseek(f, -4, 1), 2);
    EXPECT_EQ(RFgetc(f), 'c');
    EXPECT_EQ(RFseek(f, -1, 0), -1);
    EXPECT_EQ(RFseek(f, 0, 3), -1);
    // Capacity is 8192 and one position beyond it is allowed, so 8193 is the last accepted offset
    // and 8194 the first refused one.
    EXPECT_EQ(RFseek(f, 8194, 0), -1);
    EXPECT_EQ(RFseek(f, 0, 1), 3);  // a refused seek keeps the position

    // Overwriting inside the data keeps its size.
    RFseek(f, 1, 0);
    RFwrite(f, "XY", 2);
    EXPECT_EQ(RFseek(f, 0, 2), 6);
    EXPECT_EQ(std::memcmp(GetRamFileBuffer(f), "aXYdef", 6), 0);

    // Writing past the data leaves a zero gap; growth covers position + n.
    EXPECT_EQ(RFseek(f, 8193, 0), 8193);
    // Starts beyond the buffer, so a single byte forces growth and the data size becomes 8193 + 1
    // = 8194.
    RFwrite(f, "Z", 1);
    EXPECT_EQ(RFseek(f, 0, 2), 8194);
    const BYTE *buf = GetRamFileBuffer(f);
    for (int i = 6; i < 8193; ++i) ASSERT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[8193], 'Z');
    EXPECT_GE(Capacity(f), 8194);
    FreeRamFile(f);
}

TEST_F(RamFileTest, SetSizeBeyondBufferIsRefused) {
    RamFile *f = AllocRamFile(1);
    SetRamFileSize(f, 100);
    EXPECT_EQ(RFseek(f, 0, 2), 100);
    // The capacity is 4096 for this file, so 5000 is refused with a diagnostic and the size stays
    // 100; a negative size leaves it unchanged too.
    SetRamFileSize(f, 5000);
    EXPECT_EQ(LastDiagnostic(), "assert(lBytes <= pRamFile->bufSize) failed!\n");
    EXPECT_EQ(RFseek(f, 0, 2), 100);
    SetRamFileSize(f, -1);
    EXPECT_EQ(RFseek(f, 0, 2), 100);
    FreeRamFile(f);
}

TEST_F(RamFileTest, NamesAreRegistryEntries) {
    RamFile *f = AllocRamFile(0);
    const std::string name = GetRamFileName(f);
    ASSERT_EQ(name.rfind("**RAM**", 0), 0u);
    EXPECT_EQ(XlateRamFileName(name.c_str()), f);
    RamFile *g = AllocRamFile(0);
    EXPECT_NE(std::string(GetRamFileName(g)), name);
    EXPECT_EQ(XlateRamFileName(GetRamFileName(g)), g);

    char byAddress[64];
    std::snprintf(byAddress, sizeof byAddress, "**RAM**%llu",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(f)));
    // A name is resolved only if its number is a registered one in exact form. The cases are a
    // plain memory address, a missing number, a sign, a space, trailing text, a number too large
    // for any integer type, and two damaged prefixes.
    for (const std::string &bad : {std::string(byAddress), std::string("**RAM**"),
                                  std::string("**RAM**-1"), std::string("**RAM** 1"),
                                  name + "x", std::string("**RAM**99999999999999999999999"),
                                  std::string("**RAM"), std::string("ram**1")})
        EXPECT_EQ(XlateRamFileName(bad.c_str()), nullptr) << bad;

    FreeRamFile(f);
    EXPECT_EQ(XlateRamFileName(name.c_str()), nullptr);
    IOStream s;
    // The name of a freed file no longer opens in either mode, and the stream left by the failed
    // open answers reads with -1 and writes with 0.
    EXPECT_EQ(IOopen(&s, name.c_str(), nullptr, 0), -1);
    EXPECT_EQ(IOopen(&s, name.c_str(), nullptr, 1), -1);
    EXPECT_EQ(IOgetc(&s), -1);
    EXPECT_EQ(IOwrite(&s, "x", 1), 0);
    EXPECT_EQ(IOopen(&s, "**RAM**123456789", nullptr, 1), -1);
    EXPECT_EQ(access("**RAM**123456789", F_OK), -1);  // no disk file made either

    FreeRamFile(f);  // already freed: refused, not freed twice
    EXPECT_EQ(LastDiagnostic(), "assert(pRamFile is a live RAM file) failed!\n");
    FreeRamFile(g);
}

TEST_F(RamFileTest, StreamOverRamFile) {
    RamFile *f = AllocRamFile(0);
    IOStream s;
    ASSERT_EQ(IOopen(&s, GetRamFileName(f), nullptr, 1), 0);
    EXPECT_EQ(s.bRamFile, 1);
    EXPECT_EQ(s.pFile, nullptr);
    const auto data = Pattern(10000, 4);
    EXPECT_EQ(IOwrite(&s, data.data(), 6000), 6000);
    // Crosses the initial 8192 bytes, so the file grows while the stream is open.
    EXPECT_EQ(IOwrite(&s, data.data() + 6000, 4000), 4000);
    EXPECT_EQ(IOtell(&s), 10000);
    EXPECT_EQ(IOclose(&s), 0);

    // Reopening rewinds and keeps the data.
    ASSERT_EQ(IOopen(&s, GetRamFileName(f), nullptr, 0), 0);
    EXPECT_EQ(IOtell(&s), 0);
    EXPECT_EQ(IOgetc(&s), data[0]);
    EXPECT_EQ(IOseek(&s, 9990, 0), 9990);
    std::vector<BYTE> back(64);
    // Only 10 bytes remain after position 9990, so the count returned is shorter than the 64
    // requested.
    EXPECT_EQ(IOread(&s, back.data(), 64), 10);
    EXPECT_EQ(std::memcmp(back.data(), data.data() + 9990, 10), 0);
    EXPECT_EQ(IOgetc(&s), -1);
    EXPECT_EQ(IOseek(&s, 0, 2), 10000);
    IOclose(&s);
    EXPECT_EQ(XlateRamFileName(GetRamFileName(f)), f);  // closing never frees
    FreeRamFile(f);
}

TEST_F(RamFileTest, GetsSplitsAfterCarriageReturn) {
    RamFile *f = AllocRamFile(0);
    RFwrite(f, "ab\r\ncd", 6);
    IOStream s;
    ASSERT_EQ(IOopen(&s, GetRamFileName(f), nullptr, 0), 0);
    char line[16];
    // A carriage return ends the line and is kept. The line feed behind it is dropped by the next
    // call, which therefore returns cd.
    EXPECT_STREQ(IOgets(&s, line, sizeof line), "ab\r");
    EXPECT_STREQ(IOgets(&s, line, sizeof line), "cd");
    EXPECT_EQ(IOgets(&s, line, sizeof line), nullptr);

    RFrewind(f);
    EXPECT_STREQ(IOgets(&s, line, 3), "ab");   // size - 1 characters at most
    EXPECT_STREQ(IOgets(&s, line, 3), "\r");
    // Two characters may be taken: the line feed uses one without being stored, which leaves room
    // for c alone.
    EXPECT_STREQ(IOgets(&s, line, 3), "c");    // the line feed counts
    EXPECT_STREQ(IOgets(&s, line, 1), "");
    EXPECT_EQ(IOgets(&s, line, 0), nullptr);
    IOclose(&s);
    FreeRamFile(f);
}

class DiskStreamTest : public CoreTest {
protected:
    std::string path;
    // The base fixture is set up first and torn down last, so the library is ready whenever a disk
    // test runs. Overriding these methods makes the explicit base calls necessary.
    void SetUp() override {
        CoreTest::SetUp();
        char tmpl[] = "/tmp/vz_stream_XXXXXX";
        // Creates an empty file and writes its unique name into the array, which must therefore be
        // writable. The descriptor is closed at once since the tests open the file by name.
        const int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path = tmpl;
    }
    void TearDown() override {
        std::remove(path.c_str());
        CoreTest::TearDown();
    }
};

TEST_F(DiskStreamTest, WriteSeekReadDelete) {
    IOStream s;
    const auto data = Pattern(5000, 5);
    ASSERT_EQ(IOopen(&s, path.c_str(), nullptr, 1), 0);
    EXPECT_EQ(s.bRamFile, 0);
    EXPECT_EQ(IOwrite(&s, data.data(), 5000), 5000);
    EXPECT_EQ(IOtell(&s), 5000);
    EXPECT_EQ(IOclose(&s), 0);
    EXPECT_EQ(IOclose(&s), -1);  // a second close does nothing

    ASSERT_EQ(IOopen(&s, path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(IOseek(&s, 0, 2), 5000);
    EXPECT_EQ(IOseek(&s, 100, 0), 100);
    EXPECT_EQ(IOgetc(&s), data[100]);
    std::vector<BYTE> back(6000);
    // One byte at 100 was read by IOgetc, so 5000 - 101 = 4899 bytes are left.
    EXPECT_EQ(IOread(&s, back.data(), 6000), 4899);
    EXPECT_EQ(std::memcmp(back.data(), data.data() + 101, 4899), 0);
    EXPECT_EQ(IOgetc(&s), -1);
    EXPECT_EQ(IOseek(&s, -1, 0), -1);
    IOclose(&s);

    EXPECT_EQ(IOdelete(path.c_str()), 0);
    // Deleting a file that is gone gives 27 rather than 0.
    EXPECT_EQ(IOdelete(path.c_str()), 27);
    EXPECT_EQ(IOopen(&s, path.c_str(), nullptr, 0), -1);
    // A failed open clears the file pointer, so reading gives 0 bytes and closing gives -1.
    EXPECT_EQ(s.pFile, nullptr);
    EXPECT_EQ(IOread(&s, back.data(), 10), 0);
    EXPECT_EQ(IOclose(&s), -1);
}

TEST_F(DiskStreamTest, ConnectAttachesAnOpenFile) {
    FILE *file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    IOStream s;
    // Fills the stream with garbage first, so the fields checked below must have been set by
    // IOconnect.
    std::memset(&s, 0x7F, sizeof s);
    IOconnect(&s, file);
    EXPECT_EQ(s.pFile, file);
    EXPECT_EQ(s.bRamFile, 0);
    EXPECT_EQ(s.pScratch, nullptr);
    EXPECT_EQ(IOwrite(&s, "line1\r\nline2", 12), 12);
    // Besides going back to the start, this seek is what the C library requires between writing
    // and reading on a file opened for both.
    EXPECT_EQ(IOseek(&s, 0, 0), 0);
    char line[32];
    EXPECT_STREQ(IOgets(&s, line, sizeof line), "line1\r");
    EXPECT_STREQ(IOgets(&s, line, sizeof line), "line2");
    s.pScratch = _AllocPtr(64, "test", __LINE__);  // freed by the close
    EXPECT_EQ(IOclose(&s), 0);
}

}  // namespace
