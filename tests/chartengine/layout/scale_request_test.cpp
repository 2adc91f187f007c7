// The host's request record of DetermineScale: its byte layout is pinned
// here and checked against Python's struct module, which builds a request
// from the documented offsets and reads the answer back from them.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "scale_fixture.h"
#include "scratch.h"

namespace {

// Fixes the request's byte layout twice: at compile time by size and offsets, and at run time by a
// round trip. Python writes five packed requests to a scratch file, the test runs DetermineScale
// on each record in place and writes the bytes back, and a second script unpacks and compares the
// answers.
static_assert(sizeof(ScaleRequest) == 42);
static_assert(offsetof(ScaleRequest, fDataMin) == 0);
static_assert(offsetof(ScaleRequest, fDataMax) == 8);
static_assert(offsetof(ScaleRequest, bLog) == 16);
static_assert(offsetof(ScaleRequest, bFixedDivs) == 18);
static_assert(offsetof(ScaleRequest, nDivisions) == 20);
static_assert(offsetof(ScaleRequest, nScaleMode) == 22);
static_assert(offsetof(ScaleRequest, nResultDivisions) == 24);
// Offset 26 is not a multiple of 8, so the record has to stay packed; natural alignment would move
// this field to 32 and grow the record to 48 bytes.
static_assert(offsetof(ScaleRequest, fAxisMin) == 26);
static_assert(offsetof(ScaleRequest, fAxisMax) == 34);

int RunPython(const std::string &script) {
    const std::string path = vqtest::ScratchPath("scale_request.py");
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(path) << script;
    return std::system(("python3 " + path).c_str());
}

// Python writes requests, the engine answers in the same bytes, Python checks.
TEST(ScaleRequestLayout, PythonStructAgrees) {
    const std::string in = vqtest::ScratchPath("scale_requests.bin");
    const std::string out = vqtest::ScratchPath("scale_answers.bin");
    ASSERT_EQ(RunPython("import struct\n"
                        "reqs = [(0.0, 87.0, 0, 0, 0, 0), (-37.0, 52.0, 0, 0, 0, 0),\n"
                        "        (3.0, 4500.0, 1, 0, 0, 0), (0.0, 87.0, 0, 1, 4, 0), (-3.0, 10.0, 1, 0, 0, 0)]\n"
                        "with open('" + in + "', 'wb') as f:\n"
                        "    for r in reqs:\n"
                        "        f.write(struct.pack('<ddhhhh', *r) + bytes(18))\n"),
              0);
    std::ifstream src(in, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
    // Python packs 24 bytes of input and 18 zero bytes, 42 in all. The check also keeps the loop
    // from reading a partial last record.
    ASSERT_EQ(bytes.size(), 5 * sizeof(ScaleRequest));
    for (size_t at = 0; at < bytes.size(); at += sizeof(ScaleRequest)) {
        ScaleRequest r;
        std::memcpy(&r, bytes.data() + at, sizeof r);
        DetermineScale(&r);
        std::memcpy(bytes.data() + at, &r, sizeof r);
    }
    std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The logarithmic 3..4500 must come back as exponents 0..4 with 3 divisions. The logarithmic
    // -3..10 cannot be scaled and returns its own bounds with 0 divisions. The check on ins shows
    // that the second request's input bytes survived the call.
    EXPECT_EQ(RunPython("import struct, sys\n"
                        "data = open('" + out + "', 'rb').read()\n"
                        "want = [(4, 0.0, 100.0), (4, -40.0, 60.0), (3, 0.0, 4.0), (4, 0.0, 100.0), (0, -3.0, 10.0)]\n"
                        "got = [struct.unpack_from('<ddhhhhhdd', data, 42 * i)[6:] for i in range(5)]\n"
                        "ins = [struct.unpack_from('<dd', data, 42 * i) for i in range(5)]\n"
                        "ok = got == want and ins[1] == (-37.0, 52.0) and struct.calcsize('<ddhhhhhdd') == 42\n"
                        "print(got)\n"
                        "sys.exit(0 if ok else 1)\n"),
              0);
}

}  // namespace
