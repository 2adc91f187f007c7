// Randomized model checks of the engine runtime: streams over RAM and disk
// files, memory handles, linked lists, variable tables and length-prefixed
// strings, each replayed against a small standard-library model and
// compared after every operation.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace {

// Fixed seeds drive a generator that picks operations and arguments; each operation goes to the
// engine and to a plain model, which predicts return values, contents and sizes. Streams and
// memory blocks have a run class that owns the engine objects and frees them in its destructor,
// while arrays, lists, tables and strings are driven from the test body. Models change only where
// the engine should succeed, so a refused call is checked by finding the old state intact. Engine
// calls can move a block, so pointers are taken afresh after each one. Heap exhaustion is
// simulated by a process-wide grant limit that must be lifted straight after the call under test.
constexpr char kMod[] = "runtime_model_test";
// The sequence for a seed repeats on one standard library, but uniform_int_distribution is not
// specified bit for bit, so another library may replay a seed differently. Adding or removing a
// draw also changes everything that follows it.
constexpr unsigned kSeeds[] = {1, 7, 42, 1234, 98765};

class RuntimeModelTest : public CoreTest {};

using Rng = std::mt19937;

// Both ends are included, and lo must not exceed hi, so callers guard against empty containers
// before passing size - 1.
int Pick(Rng &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
// Pick yields 0 to 99, so 15 percent means the values 0 to 14; 0 is never true and 100 always is.
bool Chance(Rng &rng, int percent) { return Pick(rng, 0, 99) < percent; }
template <typename T, size_t N>
T PickOf(Rng &rng, const T (&values)[N]) {
    return values[Pick(rng, 0, static_cast<int>(N) - 1)];
}

// Bytes that favour line ends and NULs, so that the line reader meets them.
std::string RandomBytes(Rng &rng, size_t n) {
    // A brace list adds no terminator, so sizeof is exactly 6 and the one NUL in it is deliberate.
    static const char kBiased[] = {'a', 'B', '\r', '\n', '\0', 'z'};
    std::string s(n, '\0');
    for (char &c : s) {
        const uint32_t r = rng();
        // The lowest bit chooses between the two sources. Odd draws index the biased set with the
        // remaining bits, even draws take bits 8 to 15 as an arbitrary byte, so about half of the
        // text is biased.
        c = (r & 1) ? kBiased[(r >> 1) % sizeof kBiased] : static_cast<char>(r >> 8);
    }
    return s;
}

// Binary mode keeps line ends and NULs as stored. A file that cannot be opened gives an empty
// string, which the caller cannot tell from an empty file.
std::string ReadWholeFile(const std::string &path) {
    std::string data;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            data.append(chunk, got);
        std::fclose(f);
    }
    return data;
}

// ---------------------------------------------------------------------------
// Streams: a RAM file and a disk file driven side by side against one model.

// A file as the stream layer should show it: its bytes and a position, plus
// the RAM file's capacity (a RAM seek may go up to capacity + 1).
struct FileModel {
    std::string data;
    int64_t pos = 0;
    int64_t cap = 0;

    // Size 0 gets a fixed 8192. Other sizes are rounded up to whole 2048-byte blocks and one more
    // block is added: 1 and 2048 both give 4096, while 2049 gives 6144.
    static int64_t InitialCapacity(INT32 size) {
        return size == 0 ? 8192 : ((size + 2047) / 2048 + 1) * 2048;
    }
    // Room is measured from the larger of data end and position, not from where the write lands.
    // With capacity 4096, 4000 bytes of data and position 0, writing 100 bytes counts as 4100 and
    // grows the buffer, although the bytes would have fitted.
    bool WriteGrows(int64_t n) const {
        return std::max<int64_t>(static_cast<int64_t>(data.size()), pos) + n > cap;
    }
    void Write(const std::string &bytes) {
        const int64_t n = static_cast<int64_t>(bytes.size());
        // An empty write must leave early: with the position past the end, the resize below would
        // otherwise extend the data up to the position.
        if (n == 0) return;
        // The added room always exceeds n, which covers the extreme position of capacity + 1.
        // Writing 2047 bytes there adds 2048 and ends exactly at the new capacity; writing 2048
        // bytes adds 4096.
        if (WriteGrows(n)) cap += (n / 2048 + 1) * 2048;
        // A position beyond the end leaves a gap, which resize fills with zeros before the new
        // bytes are laid over the tail.
        if (pos + n > static_cast<int64_t>(data.size()))
            data.resize(static_cast<size_t>(pos + n), '\0');
        data.replace(static_cast<size_t>(pos), bytes.size(), bytes);
        pos += n;
    }
    // An unknown origin has no base, which Seek turns into an expected result of -1 on both
    // streams.
    std::optional<int64_t> Base(INT16 origin) const {
        switch (origin) {
            case 0:
                return 0;
            case 1:
                return pos;
            case 2:
                return static_cast<int64_t>(data.size());
            default:
                return std::nullopt;
        }
    }
    int Getc() {
        if (pos >= static_cast<int64_t>(data.size())) return -1;
        // The cast to unsigned char keeps byte 0xFF at 255, distinct from the -1 that marks the
        // end of the data.
        return static_cast<unsigned char>(data[static_cast<size_t>(pos++)]);
    }
    std::string Read(INT32 n) {
        // The position may lie past the end, which makes the difference negative; the clamp turns
        // that into a count of 0 and the position stays put. With 10 bytes, position 7 and n 5,
        // the count is 3.
        const int64_t count = std::clamp<int64_t>(static_cast<int64_t>(data.size()) - pos, 0, n);
        // substr throws when its start is beyond the string, so the start is capped at the size
        // even when nothing is to be read.
        std::string out = data.substr(static_cast<size_t>(std::min<int64_t>(pos, data.size())),
                                      static_cast<size_t>(count));
        pos += count;
        return out;
    }
    // At most size - 1 characters; stops after a stored carriage return;
    // line feeds are consumed but not stored.
    std::optional<std::string> Gets(INT32 size) {
        std::string out;
        // The limit counts characters consumed, not stored, so skipped line feeds use it up: size
        // 3 over "a\nb" yields just "a". With size 1 the loop never runs and the result is an
        // empty text, even at the end of the data.
        for (INT32 read = 0; read < size - 1; ++read) {
            const int c = Getc();
            if (c < 0) {
                // Only an end met on the very first character means no line. A lone line feed
                // followed by the end gives an empty text instead.
                if (read == 0) return std::nullopt;
                break;
            }
            if (c == '\n') continue;
            out += static_cast<char>(c);
            if (c == '\r') break;
        }
        return out;
    }
};

// A write session starts from empty files, a read session only reads existing data, and an update
// session keeps the data and both reads and writes it.
enum class Session { kNone, kWrite, kRead, kUpdate };

// Owns one RAM file and one disk file that hold the same bytes, together with the streams open on
// them. Operations act on both streams from the same position, and an operation that only one side
// could accept is not applied to the other, so a single model describes both.
class StreamRun {
public:
    // The pool is drawn from rng_, which works because rng_ is declared before pool_ and members
    // are initialised in declaration order.
    StreamRun(unsigned seed, std::string path)
        : rng_(seed), path_(std::move(path)), pool_(RandomBytes(rng_, 1 << 16)) {}
    // The session is closed first because the closing checks still read the RAM file and the disk
    // file that are disposed of next.
    ~StreamRun() {
        CloseSession();
        if (ram_) FreeRamFile(ram_);
        std::remove(path_.c_str());
    }

    void Run(int operations) {
        // The first session must be a write session: it creates the RAM file and the disk file
        // that the other kinds, and the host fill, expect to exist.
        OpenSession(Session::kWrite);
        // An ASSERT inside a helper only returns from that helper, so the loop itself looks for a
        // recorded failure before going on with a model that may no longer match.
        for (int i = 0; i < operations && !::testing::Test::HasFailure(); ++i) {
            SCOPED_TRACE(::testing::Message() << "operation " << i);
            Step();
            if (session_ != Session::kNone) CheckOpen();
        }
        CloseSession();
    }

private:
    Rng rng_;
    std::string path_;
    std::string pool_;  // written bytes are slices of it, which keeps the run quick
    RamFile *ram_ = nullptr;
    IOStream ramStream_{}, diskStream_{};
    Session session_ = Session::kNone;
    FileModel m_;
    std::string lastOp_;  // shown with a mismatch

    // Records the model's state before the operation changes it, so it has to be called ahead of
    // the model update.
    void Note(const char *op, int64_t a = 0, int64_t b = 0) {
        lastOp_ = std::string(op) + " " + std::to_string(a) + " " + std::to_string(b) +
                  " (size " + std::to_string(m_.data.size()) + ", pos " + std::to_string(m_.pos) +
                  ", capacity " + std::to_string(m_.cap) + ")";
    }

    // The start is limited to pool size minus n so that the slice always has its full length; n
    // must not exceed the pool's 65536 bytes.
    std::string Bytes(size_t n) {
        return pool_.substr(static_cast<size_t>(Pick(rng_, 0, static_cast<int>(pool_.size() - n))),
                            n);
    }

    // One roll selects the operation through cumulative limits, and limits that the session kind
    // forbids fall through to the next permitted one. In a read session rolls 35 to 75 all become
    // Getc, since both write branches are skipped; in a write session rolls from 66 up end in the
    // last Write.
    void Step() {
        const int roll = Pick(rng_, 0, 99);
        if (session_ == Session::kNone || roll < 3) {
            CloseSession();
            // The host fill happens only here, between sessions, when no stream is open on either
            // file. If a write session follows, the filled RAM file is simply replaced.
            if (Chance(rng_, 15)) FillFromHost();
            static const Session kKinds[] = {Session::kWrite, Session::kRead, Session::kUpdate};
            // Large files are started afresh so the run stays quick.
            OpenSession(m_.data.size() > 16000 ? Session::kWrite : PickOf(rng_, kKinds));
            return;
        }
        const bool canRead = session_ != Session::kWrite;
        const bool canWrite = session_ != Session::kRead;
        if (roll < 30)
            Seek();
        else if (roll < 35)
            Tell();
        else if (canWrite && roll < 62)
            Write();
        else if (canWrite && roll < 66)
            WriteWithoutMemory();
        else if (canRead && roll < 76)
            Getc();
        else if (canRead && roll < 88)
            Read();
        else if (canRead)
            Gets();
        else
            Write();
    }

    void OpenSession(Session kind) {
        session_ = kind;
        Note("open", static_cast<int>(kind));
        if (kind == Session::kWrite) {
            // A fresh RAM file, as every writer of the engine uses one; the
            // old name must no longer open anything.
            std::string oldName;
            if (ram_) {
                // The name is copied because it is used after the file it belongs to has been
                // freed.
                oldName = GetRamFileName(ram_);
                FreeRamFile(ram_);
            }
            static const INT32 kSizes[] = {0, 1, 2047, 2048, 2049, 6000};
            // The listed sizes sit on either side of the 2048-byte block limits used by
            // InitialCapacity; the rest are spread over 0 to 20000.
            const INT32 size = Chance(rng_, 70) ? PickOf(rng_, kSizes) : Pick(rng_, 0, 20000);
            ram_ = AllocRamFile(size);
            ASSERT_NE(ram_, nullptr);
            m_ = FileModel{};
            m_.cap = FileModel::InitialCapacity(size);
            // The old name is tried after the new file exists, so this also shows that the new
            // file did not take over the old name. On the very first session there is no old file
            // and the check is skipped.
            if (!oldName.empty()) {
                IOStream stale{};
                EXPECT_EQ(IOopen(&stale, oldName.c_str(), nullptr, 0), -1) << oldName;
            }
            ASSERT_EQ(IOopen(&diskStream_, path_.c_str(), nullptr, 1), 0);
        } else if (kind == Session::kRead) {
            ASSERT_EQ(IOopen(&diskStream_, path_.c_str(), nullptr, 0), 0);
        } else {
            // Mode r+b keeps the contents and permits both directions, but requires the file to
            // exist. Step then mixes reads and writes on this stream without putting a seek
            // between them.
            FILE *file = std::fopen(path_.c_str(), "r+b");
            ASSERT_NE(file, nullptr);
            IOconnect(&diskStream_, file);
        }
        // Opening a RAM file by name keeps its data and rewinds it, for
        // reading or writing alike.
        const std::string name = GetRamFileName(ram_);
        ASSERT_EQ(XlateRamFileName(name.c_str()), ram_);
        ASSERT_EQ(IOopen(&ramStream_, name.c_str(), nullptr, kind == Session::kRead ? 0 : 1), 0);
        EXPECT_EQ(ramStream_.bRamFile, 1);
        m_.pos = 0;
        CheckOpen();
    }

    // Clearing session_ before the checks makes a second call do nothing, which the destructor
    // depends on after Run has already closed. The disk file is read back only after IOclose,
    // since buffered output may not have reached it earlier.
    void CloseSession() {
        if (session_ == Session::kNone) return;
        session_ = Session::kNone;
        EXPECT_EQ(IOclose(&ramStream_), 0);
        EXPECT_EQ(IOclose(&diskStream_), 0);
        EXPECT_EQ(ReadWholeFile(path_), m_.data) << "disk file after close";
        ExpectRamHolds();
    }

    // A host fills the buffer itself and sets the data size; a size beyond
    // the capacity is refused and changes nothing.
    void FillFromHost() {
        // Needs closed streams: the bytes are changed behind the stream layer, in the RAM buffer
        // and in the disk file alike. The model position is left alone because the next
        // OpenSession rewinds it.
        Note("host fill");
        if (Chance(rng_, 20)) {
            const unsigned before = vzcore::DiagnosticCount();
            // One to 100 bytes above the capacity must produce exactly one diagnostic, and the
            // check at the end then shows that data and size are as before.
            SetRamFileSize(ram_, static_cast<INT32>(m_.cap + Pick(rng_, 1, 100)));
            EXPECT_EQ(vzcore::DiagnosticCount(), before + 1);
        } else {
            // The capacity bounds the memcpy, which writes straight into the RAM file's buffer and
            // cannot make it grow.
            const int most = static_cast<int>(std::min<int64_t>(m_.cap, 12000));
            const std::string bytes = Bytes(static_cast<size_t>(Pick(rng_, 0, most)));
            std::memcpy(GetRamFileBuffer(ram_), bytes.data(), bytes.size());
            SetRamFileSize(ram_, static_cast<INT32>(bytes.size()));
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before anything reopens the path.
            std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
            m_.data = bytes;
        }
        ExpectRamHolds();
    }

    // Gathers targets around the edges: below zero, at and just past the data end, near the
    // position, and at capacity, capacity + 1 (the last one a RAM file accepts) and capacity + 2
    // (the first it refuses).
    INT32 RandomTarget() {
        const int64_t size = static_cast<int64_t>(m_.data.size());
        const int64_t anywhere = Pick(rng_, 0, static_cast<int>(m_.cap) + 10);
        const int64_t targets[] = {-1,          -5,         0,         size,     size + 1,
                                   size + 7,    m_.pos,     m_.pos - 3, m_.pos + 100, m_.cap,
                                   m_.cap + 1,  m_.cap + 2, anywhere};
        return static_cast<INT32>(PickOf(rng_, targets));
    }

    void Seek() {
        const INT16 origin = static_cast<INT16>(Chance(rng_, 3) ? 3 : Pick(rng_, 0, 2));
        const INT32 target = RandomTarget();
        const auto base = m_.Base(origin);
        // The wanted absolute target is turned into an offset for the chosen origin: target 7 from
        // position 10 with origin 1 is -3. Origin 3 has no base, so the target itself is passed
        // and both streams must refuse it.
        const INT32 offset = static_cast<INT32>(target - base.value_or(0));
        Note("seek", offset, origin);
        SCOPED_TRACE(::testing::Message() << "seek " << offset << " from " << origin);
        const bool valid = base.has_value() && target >= 0;
        const bool withinRam = valid && target <= m_.cap + 1;
        EXPECT_EQ(IOseek(&ramStream_, offset, origin), withinRam ? target : -1);
        // A disk file may be positioned anywhere past its end; only the
        // targets both kinds accept are compared.
        if (withinRam || !valid) {
            // When only the RAM stream refuses, the disk stream is not moved at all; otherwise the
            // two positions would part and every later comparison would fail.
            EXPECT_EQ(IOseek(&diskStream_, offset, origin), valid ? target : -1);
        }
        if (withinRam) m_.pos = target;
    }

    void Tell() {
        EXPECT_EQ(IOtell(&ramStream_), m_.pos);
        EXPECT_EQ(IOtell(&diskStream_), m_.pos);
    }

    INT32 RandomWriteSize() {
        // Room can be -1 when the position stands at capacity + 1; the final max keeps the size
        // from going negative.
        const int64_t room =
            m_.cap - std::max<int64_t>(static_cast<int64_t>(m_.data.size()), m_.pos);
        // Filling the buffer exactly, or one byte beyond, when that is cheap.
        const int64_t edge = room < 5000 ? room + Pick(rng_, 0, 1) : 1;
        const int64_t sizes[] = {
            0, 1, 2047, 2048, 4096, edge, Pick(rng_, 1, 64), Pick(rng_, 1, 3000)};
        return static_cast<INT32>(std::max<int64_t>(0, PickOf(rng_, sizes)));
    }

    void Write() {
        const std::string bytes = Bytes(static_cast<size_t>(RandomWriteSize()));
        const INT32 n = static_cast<INT32>(bytes.size());
        Note("write", n);
        SCOPED_TRACE(::testing::Message() << "write " << n << " at " << m_.pos);
        EXPECT_EQ(IOwrite(&ramStream_, bytes.data(), n), n);
        EXPECT_EQ(IOwrite(&diskStream_, bytes.data(), n), n);
        m_.Write(bytes);
    }

    // A write that needs a larger buffer fails as a whole when the heap is
    // exhausted; the file keeps its data, size and position.
    void WriteWithoutMemory() {
        const INT32 n = Pick(rng_, 1, 5000);
        // A write that fits needs no new memory and would succeed in spite of the limit, so it is
        // left out.
        if (!m_.WriteGrows(n)) return;
        const std::string bytes = Bytes(static_cast<size_t>(n));
        vzcore::SetHeapGrantLimit(0);
        // Only the RAM stream is written. The disk file and the model stay untouched, so the check
        // after this step shows that the failed write changed nothing.
        const INT32 written = IOwrite(&ramStream_, bytes.data(), n);
        vzcore::SetHeapGrantLimit(-1);
        EXPECT_EQ(written, 0);
    }

    void Getc() {
        const int expected = m_.Getc();
        EXPECT_EQ(IOgetc(&ramStream_), expected);
        EXPECT_EQ(IOgetc(&diskStream_), expected);
    }

    void Read() {
        static const INT32 kCounts[] = {0, 1, 2048};
        const INT32 n = Chance(rng_, 30) ? PickOf(rng_, kCounts) : Pick(rng_, 1, 3000);
        // The model reads once and moves its position once; both streams are then held to that
        // same result.
        const std::string expected = m_.Read(n);
        for (IOStream *s : {&ramStream_, &diskStream_}) {
            std::string got(static_cast<size_t>(n) + 1, '\x5A');
            const INT32 count = IOread(s, got.data(), n);
            ASSERT_EQ(count, static_cast<INT32>(expected.size()))
                << (s == &ramStream_ ? "RAM" : "disk");
            EXPECT_EQ(got.substr(0, static_cast<size_t>(count)), expected);
        }
    }

    void Gets() {
        // Size 1 leaves room for the terminator alone, the case in which the model returns an
        // empty text without consuming anything.
        const INT32 size = Chance(rng_, 10) ? 1 : Pick(rng_, 2, 300);
        const auto expected = m_.Gets(size);
        for (IOStream *s : {&ramStream_, &diskStream_}) {
            std::vector<char> buffer(static_cast<size_t>(size), '\x5A');
            const char *got = IOgets(s, buffer.data(), size);
            if (!expected) {
                EXPECT_EQ(got, nullptr);
                continue;
            }
            ASSERT_EQ(got, buffer.data());
            // Stored NULs end the text as the caller sees it.
            EXPECT_EQ(std::string(got), expected->substr(0, expected->find('\0')));
        }
    }

    void ExpectRamHolds() {
        // The data size is learned by seeking to the end, which moves the file's position, so the
        // old position is fetched first and put back afterwards. It may be capacity + 1, which is
        // still a legal target.
        const INT32 pos = RFseek(ram_, 0, 1);
        ASSERT_EQ(RFseek(ram_, 0, 2), static_cast<INT32>(m_.data.size()))
            << "RAM data size after " << lastOp_;
        ASSERT_EQ(RFseek(ram_, pos, 0), pos);
        const BYTE *buffer = GetRamFileBuffer(ram_);
        // The quick comparison settles the usual case; the search for the first differing byte
        // runs only when there is something to report.
        if (std::memcmp(buffer, m_.data.data(), m_.data.size()) == 0) return;
        const auto diff = std::mismatch(m_.data.begin(), m_.data.end(), buffer,
                                        [](char a, BYTE b) { return static_cast<BYTE>(a) == b; });
        EXPECT_TRUE(diff.first == m_.data.end())
            << "RAM contents differ at " << (diff.first - m_.data.begin()) << " after " << lastOp_;
    }

    // Tell comes second on purpose: it also proves that the seeks in ExpectRamHolds left the open
    // stream's position where it was.
    void CheckOpen() {
        ExpectRamHolds();
        Tell();
    }
};

TEST_F(RuntimeModelTest, StreamsOverRamAndDiskFilesFollowTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // Process id and seed in the path keep parallel test processes and successive seeds from
        // sharing a disk file.
        StreamRun run(seed, ::testing::TempDir() + "vz_stream_model_" + std::to_string(getpid()) +
                                "_" + std::to_string(seed));
        run.Run(3000);
        if (HasFailure()) return;
    }
}

// Found by the run above: after a host set a smaller size, a write past the
// end left the old bytes in the gap instead of the zeros a disk file shows.
TEST_F(RuntimeModelTest, GapBeforeAWritePastTheEndReadsAsZeros) {
    RamFile *file = AllocRamFile(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(RFwrite(file, "ABCDEFGHIJ", 10), 0);
    // The shorter size hides "CDEFGHIJ" but the bytes may still be in the buffer. The write at 5
    // makes the size 6, and offsets 2 to 4 must then read as zeros rather than "CDE".
    SetRamFileSize(file, 2);
    ASSERT_EQ(RFseek(file, 5, 0), 5);
    ASSERT_EQ(RFwrite(file, "x", 1), 0);
    EXPECT_EQ(RFseek(file, 0, 2), 6);
    // Both strings are built with an explicit length because the expected text contains NULs.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(GetRamFileBuffer(file)), 6),
              std::string("AB\0\0\0x", 6));
    FreeRamFile(file);
}

// ---------------------------------------------------------------------------
// Memory handles and plain blocks against byte vectors whose bytes are either
// known or undefined (new, uncleared memory).

struct BlockModel {
    void *data = nullptr;
    bool isPtr = false;
    std::vector<int> bytes;  // -1: undefined

    // Four bytes are added to the request and the sum is rounded up to a multiple of 8: requests 0
    // and 4 store 8 bytes, 5 and 12 store 16, 13 stores 24.
    static INT32 Stored(INT32 n) { return (n + 11) & ~7; }
    // For a handle the reported size is four bytes less than what is stored; a plain block reports
    // all of it. A request of 5 gives 12 usable bytes as a handle and 16 as a plain block.
    INT32 Usable() const { return static_cast<INT32>(bytes.size()) - (isPtr ? 0 : 4); }
    // Bytes that remain keep their known or undefined state; only bytes added beyond the old
    // stored size become zero or undefined.
    void Resize(INT32 request, bool clear) {
        bytes.resize(static_cast<size_t>(Stored(request)), clear ? 0 : -1);
    }
};

// Keeps a set of live blocks and compares all of them after each operation, so a call that damages
// a neighbouring block is noticed as well as one that damages its own. The error list is held by
// reference and must outlive the run.
class MemoryRun {
public:
    MemoryRun(unsigned seed, const std::vector<ReportedError> &reported)
        : rng_(seed), reported_(reported) {}
    ~MemoryRun() {
        for (auto &b : blocks_) Free(b);
    }

    void Run(int operations) {
        for (int i = 0; i < operations && !::testing::Test::HasFailure(); ++i) {
            SCOPED_TRACE(::testing::Message() << "operation " << i);
            Step();
            for (const auto &b : blocks_) ExpectHolds(b);
        }
    }

private:
    Rng rng_;
    const std::vector<ReportedError> &reported_;
    std::vector<BlockModel> blocks_;

    INT32 RandomRequest() {
        static const INT32 kEdges[] = {0, 1, 4, 5, 7, 8, 9, 12, 13, 2048};
        return Chance(rng_, 30) ? PickOf(rng_, kEdges) : Pick(rng_, 0, 400);
    }

    BlockModel &AnyBlock() {
        return blocks_[static_cast<size_t>(Pick(rng_, 0, static_cast<int>(blocks_.size()) - 1))];
    }

    // The pointer leads into blocks_ and is valid only until that vector gains or loses an
    // element. Null means that no handle is alive.
    BlockModel *AnyHandle() {
        std::vector<BlockModel *> handles;
        for (auto &b : blocks_)
            if (!b.isPtr) handles.push_back(&b);
        return handles.empty() ? nullptr
                               : handles[static_cast<size_t>(
                                     Pick(rng_, 0, static_cast<int>(handles.size()) - 1))];
    }

    void Step() {
        const int roll = Pick(rng_, 0, 99);
        // This line guarantees a block for AnyBlock below. The limit of 10 applies to this branch
        // only; clones and converted pointers can take the count higher.
        if (blocks_.empty() || (roll < 20 && blocks_.size() < 10)) return Allocate();
        if (roll < 40) return Fill(AnyBlock());
        if (roll < 48) return FreeOne();
        if (roll < 52) return PtrToHandle();
        if (roll < 58) return Clone(AnyBlock());
        BlockModel *h = AnyHandle();
        if (!h) return Allocate();
        if (roll < 82) return Resize(*h);
        if (roll < 88) return ResizeWithoutMemory(*h);
        return PtrToExistingHandle(*h);
    }

    void Allocate() {
        const INT32 n = RandomRequest();
        const bool clear = Chance(rng_, 50);
        BlockModel b;
        b.isPtr = Chance(rng_, 40);
        if (b.isPtr)
            b.data = clear ? _AllocPtrClear(n, kMod, __LINE__) : _AllocPtr(n, kMod, __LINE__);
        else
            b.data = clear ? _AllocHandleClear(n, kMod, __LINE__) : _AllocHandle(n, kMod, __LINE__);
        ASSERT_NE(b.data, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 8, 0u);
        b.Resize(n, clear);
        blocks_.push_back(std::move(b));
    }

    // Callers may use every byte the size calls report.
    void Fill(BlockModel &b) {
        if (b.Usable() == 0) return;
        const int from = Pick(rng_, 0, b.Usable() - 1);
        const int to = Pick(rng_, from, b.Usable() - 1);
        auto *p = static_cast<BYTE *>(b.data);
        // One random value goes to the real block and to the model in a single assignment, which
        // also turns an undefined byte into a known one.
        for (int i = from; i <= to; ++i)
            b.bytes[static_cast<size_t>(i)] = p[i] = static_cast<BYTE>(Pick(rng_, 0, 255));
    }

    static void Free(BlockModel &b) {
        if (b.isPtr)
            _FreePtr(b.data, kMod, __LINE__);
        else
            _FreeHandle(static_cast<MEMHDL>(b.data), kMod, __LINE__);
    }

    void FreeOne() {
        const size_t i = static_cast<size_t>(Pick(rng_, 0, static_cast<int>(blocks_.size()) - 1));
        Free(blocks_[i]);
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Grow and shrink; the Clear variant zero-fills from the old stored size.
    void Resize(BlockModel &b) {
        const INT32 n = RandomRequest();
        const bool clear = Chance(rng_, 50);
        auto h = static_cast<MEMHDL>(b.data);
        const MEMHDL got = clear ? ReAllocHandleClear(&h, n) : ReAllocHandle(&h, n);
        // The resized block may sit at a new address, so the model takes over the updated
        // variable; the old pointer must not be used again.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got, h);
        b.data = h;
        b.Resize(n, clear);
    }

    // With no memory to be had, even a request smaller than the present size is expected to fail.
    // The model is not resized, so the comparison after the step confirms that the old contents
    // survived.
    void ResizeWithoutMemory(BlockModel &b) {
        auto h = static_cast<MEMHDL>(b.data);
        const size_t reportsBefore = reported_.size();
        vzcore::SetHeapGrantLimit(0);
        const MEMHDL got = ReAllocHandleClear(&h, RandomRequest());
        vzcore::SetHeapGrantLimit(-1);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(h, b.data) << "the caller's variable is left as it was";
        EXPECT_EQ(reported_.size(), reportsBefore + 1);
    }

    void PtrToHandle() {
        const std::string src = RandomBytes(rng_, static_cast<size_t>(RandomRequest()));
        BlockModel b;
        MEMHDL h = nullptr;
        ASSERT_EQ(Ptr2Handle(src.data(), &h, static_cast<INT32>(src.size())), 1);
        b.data = h;
        // Only the copied bytes are known afterwards. A source of 5 bytes is stored in 16, and the
        // other 11 stay undefined in the model.
        b.Resize(static_cast<INT32>(src.size()), false);
        for (size_t i = 0; i < src.size(); ++i) b.bytes[i] = static_cast<unsigned char>(src[i]);
        blocks_.push_back(std::move(b));
    }

    void PtrToExistingHandle(BlockModel &b) {
        const std::string src = RandomBytes(rng_, static_cast<size_t>(RandomRequest()));
        auto h = static_cast<MEMHDL>(b.data);
        ASSERT_EQ(Ptr2XHandle(src.data(), &h, static_cast<INT32>(src.size())), 1);
        b.data = h;
        // The old block is resized rather than replaced, so known bytes behind the new data are
        // still expected: copying 5 bytes into a 16-byte block must leave bytes 5 to 15 as they
        // were.
        b.Resize(static_cast<INT32>(src.size()), false);
        for (size_t i = 0; i < src.size(); ++i) b.bytes[i] = static_cast<unsigned char>(src[i]);
    }

    // A handle clone copies SizeOfHandle bytes, a pointer clone SizeOfPtr
    // bytes; the original stays with the caller, unchanged.
    void Clone(BlockModel &original) {
        BlockModel copy;
        copy.isPtr = original.isPtr;
        const INT32 copied = original.Usable();
        // The call takes the original through p and overwrites p with the copy, so the original
        // pointer is kept in the model and compared against afterwards.
        void *p = original.data;
        const INT16 ok =
            original.isPtr ? ClonePtr(&p) : CloneHandle(reinterpret_cast<MEMHDL *>(&p));
        ASSERT_EQ(ok, 1);
        ASSERT_NE(p, original.data);
        copy.data = p;
        // The usable size becomes the new request. A plain block requested with 5 stores 16 and
        // its clone stores 24, while a handle requested with 5 reports 12 and its clone again
        // stores 16.
        copy.Resize(copied, false);
        std::copy_n(original.bytes.begin(), copied, copy.bytes.begin());
        // This must stay the last step: original refers into blocks_, and push_back may move the
        // elements and leave that reference dangling.
        blocks_.push_back(std::move(copy));
    }

    static void ExpectHolds(const BlockModel &b) {
        const INT32 stored = static_cast<INT32>(b.bytes.size());
        if (b.isPtr) {
            EXPECT_EQ(SizeOfPtr(b.data), stored);
        } else {
            EXPECT_EQ(SizeOfHandle(static_cast<MEMHDL>(b.data)), stored - 4);
            EXPECT_EQ(LockHandle(static_cast<MEMHDL>(b.data)), b.data);
        }
        const auto *p = static_cast<const BYTE *>(b.data);
        const int *model = b.bytes.data();  // raw, so the check stays quick unoptimised
        // Undefined bytes are skipped, and the loop stops at the first mismatch so that one
        // damaged block gives one message. For a handle the four bytes beyond its reported size
        // are compared too.
        for (size_t i = 0, n = b.bytes.size(); i < n; ++i)
            if (model[i] >= 0 && p[i] != model[i]) {
                ADD_FAILURE() << "byte " << i << " of a " << stored << "-byte block";
                return;
            }
    }
};

TEST_F(RuntimeModelTest, MemoryBlocksFollowTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // The run is a temporary, so its blocks are freed at the end of this statement, before the
        // failure check and the diagnostic count.
        MemoryRun(seed, reported).Run(2000);
        if (HasFailure()) return;
    }
    // The refused reallocations are counted in the fixture's error list; none of them may show up
    // as a diagnostic.
    EXPECT_EQ(vzcore::DiagnosticCount(), 0u);
}

// Counted arrays: a 32-bit count, then the elements; whatever is added,
// even after an earlier shrink, is zero.
TEST_F(RuntimeModelTest, CountedArraysFollowTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Rng rng(seed);
        static const INT16 kElementSizes[] = {1, 3, 10, 16};
        const INT16 es = PickOf(rng, kElementSizes);
        // Four cleared bytes form a valid empty array, since the count word reads as 0.
        MEMHDL h = _AllocHandleClear(4, kMod, __LINE__);
        ASSERT_NE(h, nullptr);
        std::vector<BYTE> model;
        for (int i = 0; i < 1500; ++i) {
            if (Chance(rng, 60)) {
                static const INT16 kCounts[] = {0, 1, 2, 255};
                const INT16 count =
                    static_cast<INT16>(Chance(rng, 20) ? PickOf(rng, kCounts) : Pick(rng, 0, 300));
                void *elements = nullptr;
                ASSERT_EQ(SetvarHdlSize(&h, &elements, es, count), 0);
                EXPECT_EQ(elements, reinterpret_cast<BYTE *>(h) + 4);
                // Shrinking drops the tail and growing adds zeros, so going from 300 elements to 1
                // and back to 2 must show a zero second element.
                model.resize(static_cast<size_t>(count) * static_cast<size_t>(es), 0);
            } else if (!model.empty()) {
                const size_t at =
                    static_cast<size_t>(Pick(rng, 0, static_cast<int>(model.size()) - 1));
                // Zero is never written here, so a value left over from before a shrink cannot
                // pass for a cleared byte.
                model[at] = reinterpret_cast<BYTE *>(h)[4 + at] =
                    static_cast<BYTE>(Pick(rng, 1, 255));
            }
            INT32 count;
            std::memcpy(&count, h, sizeof count);
            ASSERT_EQ(static_cast<size_t>(count) * static_cast<size_t>(es), model.size())
                << "operation " << i;
            // The block can be larger than count and elements need, because stored sizes are
            // rounded up; only the lower bound is fixed.
            ASSERT_GE(SizeOfHandle(h), static_cast<INT32>(4 + model.size()));
            ASSERT_TRUE(std::equal(model.begin(), model.end(), reinterpret_cast<BYTE *>(h) + 4))
                << "operation " << i;
        }
        _FreeHandle(h, kMod, __LINE__);
    }
    EXPECT_EQ(vzcore::DiagnosticCount(), 0u);
}

// ---------------------------------------------------------------------------
// Linked lists against a deque in head-first order.

struct ListLog {
    std::vector<std::pair<LL_List *, void *>> inits, frees;
    INT16 initResult = 1;
    bool initSawZeroedItem = true;
    INT16 itemSize = 0;
};
ListLog gListLog;

// The whole item is scanned, link included, so it must still be all zero when the callback runs.
// itemSize has to be set before LL_AllocItem is called; an answer of 0 makes the allocation fail.
INT16 LogInit(LL_List *list, void *item) {
    const auto *p = static_cast<const BYTE *>(item);
    for (INT16 i = 0; i < gListLog.itemSize; ++i)
        if (p[i] != 0) gListLog.initSawZeroedItem = false;
    gListLog.inits.emplace_back(list, item);
    return gListLog.initResult;
}

void LogFree(LL_List *list, void *item) { gListLog.frees.emplace_back(list, item); }

struct ListModel {
    LL_List *list = nullptr;
    std::deque<std::pair<void *, uint32_t>> items;  // head first, with the tag kept in the item
};

// The first pointer-sized bytes of an item hold the link to the next one, so the caller's own data
// starts behind them.
constexpr INT16 kTagOffset = sizeof(void *);

// Follows the link at the start of each item until it is null. The 10000 limit ends the walk if
// the links form a loop; the 3000 operations of a run cannot build a list that long.
std::vector<void *> Walk(const LL_List *list) {
    std::vector<void *> order;
    for (void *item = list->pFirstItem; item && order.size() < 10000;) {
        order.push_back(item);
        std::memcpy(&item, item, sizeof item);
    }
    return order;
}

// The tags are checked before the order, so overwritten item data is reported separately from
// broken links.
void ExpectListHolds(const ListModel &m) {
    std::vector<void *> expected;
    for (const auto &[item, tag] : m.items) {
        expected.push_back(item);
        uint32_t stored;
        std::memcpy(&stored, static_cast<BYTE *>(item) + kTagOffset, sizeof stored);
        EXPECT_EQ(stored, tag) << "an item's own data changed";
    }
    EXPECT_EQ(Walk(m.list), expected);
    EXPECT_EQ(m.list->uItemCount, static_cast<INT16>(m.items.size()));
}

TEST_F(RuntimeModelTest, ListsFollowTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Rng rng(seed);
        gListLog = ListLog{};
        ListModel lists[2];
        uint32_t nextTag = 1;
        for (auto &m : lists)
            m.list = LL_AllocList(LogInit, LogFree, static_cast<INT16>(Pick(rng, 0, 64)));
        for (int i = 0; i < 3000; ++i) {
            SCOPED_TRACE(::testing::Message() << "operation " << i);
            ListModel &m = lists[Pick(rng, 0, 1)];
            ListModel &other = &m == &lists[0] ? lists[1] : lists[0];
            const int roll = Pick(rng, 0, 99);
            gListLog.inits.clear();
            gListLog.frees.clear();
            // A refused item must come back as null and must not appear in the list, so the model
            // gains an entry only on success. New items go to the front, matching the head-first
            // order.
            if (roll < 45) {
                // Room for the link and a tag; item sizes are the caller's.
                gListLog.itemSize = static_cast<INT16>(kTagOffset + 4 + Pick(rng, 0, 24));
                gListLog.initResult = Chance(rng, 15) ? 0 : 1;
                void *item = LL_AllocItem(m.list, gListLog.itemSize);
                ASSERT_EQ(gListLog.inits.size(), 1u);
                EXPECT_EQ(gListLog.inits[0].first, m.list);
                EXPECT_TRUE(gListLog.initSawZeroedItem);
                if (gListLog.initResult == 0) {
                    EXPECT_EQ(item, nullptr);
                } else {
                    ASSERT_EQ(item, gListLog.inits[0].second);
                    std::memcpy(static_cast<BYTE *>(item) + kTagOffset, &nextTag, sizeof nextTag);
                    m.items.emplace_front(item, nextTag++);
                }
            } else if (roll < 50) {
                vzcore::SetHeapGrantLimit(0);
                // Without memory the init callback must not be reached at all, as there is no item
                // to hand to it.
                EXPECT_EQ(LL_AllocItem(m.list, 16), nullptr);
                vzcore::SetHeapGrantLimit(-1);
                EXPECT_TRUE(gListLog.inits.empty());
            } else if (roll < 85 && !m.items.empty()) {
                const auto at =
                    m.items.begin() + Pick(rng, 0, static_cast<int>(m.items.size()) - 1);
                void *item = at->first;
                EXPECT_EQ(LL_FreeItem(m.list, item), m.list);
                const std::vector<std::pair<LL_List *, void *>> once{{m.list, item}};
                EXPECT_EQ(gListLog.frees, once);
                m.items.erase(at);
            } else if (roll < 95 && !other.items.empty()) {
                // An item of another list is not this list's to free.
                EXPECT_EQ(LL_FreeItem(m.list, other.items.front().first), nullptr);
                EXPECT_TRUE(gListLog.frees.empty());
            } else if (roll >= 95) {
                // The free callback must see every item, head first. The list is gone after this
                // call, so a new one takes its place for the remaining operations.
                LL_FreeList(m.list);
                ASSERT_EQ(gListLog.frees.size(), m.items.size());
                for (size_t k = 0; k < m.items.size(); ++k)
                    EXPECT_EQ(gListLog.frees[k].second, m.items[k].first);
                m.items.clear();
                m.list = LL_AllocList(LogInit, LogFree, 0);
                ASSERT_NE(m.list, nullptr);
            }
            ExpectListHolds(lists[0]);
            ExpectListHolds(lists[1]);
            if (HasFailure()) return;
        }
        for (auto &m : lists) LL_FreeList(m.list);
    }
    EXPECT_EQ(vzcore::DiagnosticCount(), 0u);
}

// ---------------------------------------------------------------------------
// Variable tables against a flat byte vector. The header words (entry size,
// growth step, capacity, count) and the zero entries beyond the count are
// read from the block itself.

INT32 HeaderWord(const VTAB_Table *table, int index) {
    INT32 v;
    std::memcpy(&v, reinterpret_cast<const BYTE *>(table) + 4 * index, sizeof v);
    return v;
}

// Entries are kept as one run of bytes, so the count follows from its length and entrySize must
// not be 0. The capacity is tracked separately because it stays when entries are removed.
struct TableModel {
    INT32 entrySize, step, capacity;
    std::vector<BYTE> entries;
    INT32 Count() const { return static_cast<INT32>(entries.size()) / entrySize; }
};

void ExpectTableHolds(VTAB_Table *table, const TableModel &m) {
    ASSERT_EQ(VTAB_GetEntryCount(table), m.Count());
    EXPECT_EQ(VTAB_GetEntrySize(table), m.entrySize);
    EXPECT_EQ(HeaderWord(table, 1), m.step);
    EXPECT_EQ(HeaderWord(table, 2), m.capacity);
    const BYTE *first = reinterpret_cast<const BYTE *>(table) + 16;
    EXPECT_TRUE(std::equal(m.entries.begin(), m.entries.end(), first));
    // Comparison runs to the full capacity: entries given up by a shrink or a delete must have
    // been cleared, not merely left out of the count.
    const size_t end = static_cast<size_t>(m.capacity) * static_cast<size_t>(m.entrySize);
    EXPECT_TRUE(std::all_of(first + m.entries.size(), first + end, [](BYTE b) { return b == 0; }))
        << "entries beyond the count are zero";
}

TEST_F(RuntimeModelTest, TablesFollowTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Rng rng(seed);
        TableModel m{Pick(rng, 1, 24), Pick(rng, 1, 16), Pick(rng, 0, 20), {}};
        // The argument order differs from the model's fields: capacity comes before the growth
        // step here and after it in TableModel.
        VTAB_Table *table = xVTAB_AllocTable(m.entrySize, m.capacity, m.step, kMod, __LINE__);
        ASSERT_NE(table, nullptr);
        auto grow = [&](INT32 count) {
            // Growth rounds the new count up to a multiple of the step. With step 7 and capacity
            // 10, a count of 12 gives 14; a count of 10 or less leaves the capacity at 10, so
            // shrinking never lowers it.
            if (count > m.capacity) m.capacity = (count + m.step - 1) / m.step * m.step;
            m.entries.resize(static_cast<size_t>(count) * static_cast<size_t>(m.entrySize), 0);
        };
        for (int i = 0; i < 3000; ++i) {
            SCOPED_TRACE(::testing::Message() << "operation " << i);
            const int roll = Pick(rng, 0, 99);
            const INT32 count = m.Count();
            if (roll < 30) {
                const INT32 n = Pick(rng, 1, 20);
                auto *first = static_cast<BYTE *>(VTAB_AppendEntries(&table, n));
                ASSERT_NE(first, nullptr);
                grow(count + n);
                // The expected address is computed from table after the call, because the append
                // may have moved the block and updated the variable.
                ASSERT_EQ(first, reinterpret_cast<BYTE *>(table) + 16 +
                                     static_cast<size_t>(count) * m.entrySize);
                for (size_t k = 0; k < static_cast<size_t>(n) * m.entrySize; ++k)
                    m.entries[count * static_cast<size_t>(m.entrySize) + k] = first[k] =
                        static_cast<BYTE>(Pick(rng, 0, 255));
            } else if (roll < 45) {
                const INT32 n = Pick(rng, 0, m.capacity + 30);
                ASSERT_EQ(VTAB_ReAllocTable(&table, n), 0);
                grow(n);
            } else if (roll < 50) {
                // A growth that cannot be had leaves the table as it was.
                vzcore::SetHeapGrantLimit(0);
                EXPECT_EQ(VTAB_ReAllocTable(&table, m.capacity + Pick(rng, 1, 30)), 8);
                // Capacity minus count plus one is the smallest append that no longer fits: with
                // capacity 10 and 8 entries it is 3, which would make 11.
                EXPECT_EQ(VTAB_AppendEntries(&table, m.capacity - count + 1), nullptr);
                vzcore::SetHeapGrantLimit(-1);
            } else if (roll < 75) {
                const INT32 index = Pick(rng, -1, count + 1);
                const INT32 n = Chance(rng, 10) ? 0 : Pick(rng, 1, 6);
                // A range that runs past the end is refused whole and not shortened: with 5
                // entries, index 3 and n 3 reach 6 and return 10. An n of 0 is refused too.
                const bool valid = index >= 0 && n > 0 && index + n <= count;
                EXPECT_EQ(VTAB_DeleteEntry(&table, index, n), valid ? 0 : 10);
                if (valid) {
                    const auto at =
                        m.entries.begin() + static_cast<std::ptrdiff_t>(index) * m.entrySize;
                    m.entries.erase(at, at + static_cast<std::ptrdiff_t>(n) * m.entrySize);
                }
            } else {
                const INT32 index = Pick(rng, -2, count + 2);
                void *entry = VTAB_GetEntryPtr(table, index);
                // The limit is the count, not the capacity, so a cleared entry that exists in
                // memory beyond the count still gives null.
                BYTE *const expected = index < 0 || index >= count
                                           ? nullptr
                                           : reinterpret_cast<BYTE *>(table) + 16 +
                                                 static_cast<size_t>(index) * m.entrySize;
                EXPECT_EQ(entry, expected);
            }
            ExpectTableHolds(table, m);
            // Leaves the loop instead of the test, so that the table is freed before the return
            // further down.
            if (HasFailure()) break;
        }
        VTAB_FreeTable(&table);
        EXPECT_EQ(table, nullptr);
        if (HasFailure()) return;
    }
    EXPECT_EQ(vzcore::DiagnosticCount(), 0u);
}

// ---------------------------------------------------------------------------
// Length-prefixed strings against std::string, truncated at 255 characters.

std::string PText(const unsigned char *p) {
    // The first byte is the length and the text follows it without needing a terminator, which is
    // why the string is built from pointer and length.
    return std::string(reinterpret_cast<const char *>(p + 1), p[0]);
}

// Comparison functions promise only the sign of their result, not its size, so both sides are
// reduced to -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

std::string Lowered(std::string s) {
    // tolower is undefined for negative values other than EOF, so a possibly signed char goes
    // through unsigned char first.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(RuntimeModelTest, LengthPrefixedStringsFollowTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Rng rng(seed);
        auto text = [&] {
            static const char kChars[] = "aAbBzZ09 ";
            // One text in five is 250 to 300 characters long, which falls on both sides of the 255
            // limit; short ones make equal strings and shared prefixes likely.
            std::string s(
                static_cast<size_t>(Chance(rng, 20) ? Pick(rng, 250, 300) : Pick(rng, 0, 12)), 'a');
            // The nine visible characters have indexes 0 to 8; the literal's terminator at index 9
            // is never picked.
            for (char &c : s) c = kChars[Pick(rng, 0, 8)];
            return s;
        };
        // One length byte and 255 characters fill 256 bytes exactly. Both are set to the empty
        // string before use because pstrcat reads the lengths already stored.
        unsigned char a[256], b[256];
        std::string ma, mb;
        c2pcpy(a, "");
        c2pcpy(b, "");
        for (int i = 0; i < 3000; ++i) {
            SCOPED_TRACE(::testing::Message() << "operation " << i);
            const int roll = Pick(rng, 0, 5);
            if (roll == 0) {
                const std::string t = text();
                EXPECT_EQ(c2pcpy(a, t.c_str()), a);
                ma = t.substr(0, 255);
            } else if (roll == 1) {
                EXPECT_EQ(pstrcat(a, b), a);
                // Joining 200 and 100 characters keeps 255 and drops the last 45 of b, while b
                // itself must come out unchanged.
                ma = (ma + mb).substr(0, 255);
            } else if (roll == 2) {
                EXPECT_EQ(pstrcpy(b, a), b);
                mb = ma;
            } else if (roll == 3) {
                char c[256];
                EXPECT_EQ(p2ccpy(c, a), c);
                EXPECT_EQ(std::string(c), ma.substr(0, ma.find('\0')));
            } else {
                // Both compare the common prefix, so a prefix compares equal.
                const size_t n = std::min(ma.size(), mb.size());
                EXPECT_EQ(Sign(pstrcmp(a, b)), Sign(ma.substr(0, n).compare(mb.substr(0, n))));
                EXPECT_EQ(Sign(pstrcmpi(a, b)),
                          Sign(Lowered(ma.substr(0, n)).compare(Lowered(mb.substr(0, n)))));
                // StrCmpI takes the full strings, so it tells "aA" from "aAb", whereas the two
                // length-prefixed comparisons above call them equal.
                EXPECT_EQ(Sign(StrCmpI(ma.c_str(), mb.c_str())),
                          Sign(Lowered(ma).compare(Lowered(mb))));
                // The exchange is done in the model and in the buffers together, so long texts
                // built in a also reach b and are compared from the other side.
                std::swap(ma, mb);
                unsigned char t[256];
                std::memcpy(t, a, 256);
                std::memcpy(a, b, 256);
                std::memcpy(b, t, 256);
            }
            ASSERT_EQ(PText(a), ma);
            ASSERT_EQ(PText(b), mb);
        }
    }
}

}  // namespace
