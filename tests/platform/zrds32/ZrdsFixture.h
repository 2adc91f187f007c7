// Shared helpers of the zrds32 tests: a started client, open requests built
// as the report session builds them, and lookups by name in the sample cube.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "progdir.h"
#include "zrds32.h"
#include "zrds32_test.h"

namespace zrdstest {

// A default Logon has mark 0, so user and password are left out of the request even when they are
// set.
struct Logon {
  uint16_t mark = 0;  // 21 or 31; 0 sends none
  std::string user, password;
};

// Writes mark 10 and the connection, then, if asked, the logon mark, the user and the password,
// and closes the stream. The write order is the order of the request. The caller owns the returned
// stream and must destroy it.
inline KSTSTREAM BuildRequest(const std::string &connection, const Logon &logon = {}) {
  KSTSTREAM s = nullptr;
  kstCreateStream(&s, 7, 1);
  kstWriteMark(s, 10);
  kstWriteString(s, connection.c_str());
  if (logon.mark) {
    kstWriteMark(s, logon.mark);
    kstWriteString(s, logon.user.c_str());
    kstWriteSafeString(s, logon.password.c_str());
  }
  kstCloseStream(s);
  return s;
}

// Text of the last error on a cube. Pass 0 after a failed open, since there is no handle to ask
// then. A failure of the call itself is recorded without ending the test, so this can be used
// inside a failure message.
inline std::string Explain(WORD cube) {
  char buf[1024];
  EXPECT_EQ(zrdsExplain(cube, buf, sizeof buf), 0);
  return buf;
}

// Each test starts from a reset library with a client of its own. Cubes opened through Open are
// closed at the end. A test that closes one itself must also take it out of opened_, or TearDown
// closes that handle a second time.
class ZrdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zrdsTestReset();
    client_ = zrdsInitialEx(0, nullptr);
    ASSERT_NE(client_, 0u);
  }

  // Cubes are closed while the library still knows them; the reset comes last.
  void TearDown() override {
    for (WORD h : opened_) zrdsClose(h);
    zrdsTestReset();
  }

  // Opens a cube; 0 and the error in `error` when the open fails.
  WORD Open(const std::string &connection, const Logon &logon = {}, WORD *error = nullptr,
            KSTSTREAM *reply = nullptr) {
    // The request is destroyed as soon as the open returns. The answer goes to the caller if
    // `reply` is given, who then has to destroy it; otherwise it is destroyed here.
    KSTSTREAM request = BuildRequest(connection, logon);
    KSTSTREAM answer = nullptr;
    WORD h = zrdsOpenEx2(client_, request, &answer);
    kstDestroyStream(request);
    if (reply)
      *reply = answer;
    else if (answer)
      kstDestroyStream(answer);
    // Read at once, before another call can replace the error.
    if (error) *error = h ? 0 : zrdsGetError(0);
    if (h) opened_.push_back(h);
    return h;
  }

  // Records a failure and returns 0 when the open fails; the test goes on, so callers that cannot
  // work with 0 must check.
  WORD OpenSales() {
    WORD h = Open("sales");
    EXPECT_NE(h, 0) << Explain(0);
    return h;
  }

  // The record starts zeroed, so the id has a defined value even if the lookup fails.
  DWORD Id(WORD cube, const std::string &name, DWORD dimension = 0) {
    ZRDS_CATEGORY rec{};
    EXPECT_EQ(zrdsFindCategory(cube, dimension, name.c_str(), &rec), 0) << name;
    return rec.id;
  }

  std::string Name(WORD cube, DWORD id, WORD kind = ZRDS_TEXT_NAME) {
    WORD length = 0;
    if (zrdsGetTextLength(cube, id, kind, &length) != 0) return "<none>";
    std::vector<char> buf(size_t{length} + 1);
    EXPECT_EQ(zrdsGetText(cube, id, kind, buf.data(), length), 0);
    return std::string(buf.data(), length);
  }

  // Keeps the order and any repeats of `ids`, so results can be compared by position.
  std::vector<std::string> Names(WORD cube, const std::vector<DWORD> &ids) {
    std::vector<std::string> out;
    for (DWORD id : ids) out.push_back(Name(cube, id));
    return out;
  }

  DWORD client_ = 0;
  std::vector<WORD> opened_;
};

// Every cube call with harmless arguments on ids of the sample cube, by
// name, ending with zrdsDestroyAllocatedObject and zrdsClose. The calls write
// into buffers of this object, which therefore stays where it is made.
class CubeCalls {
 public:
  using List = std::vector<std::pair<const char *, std::function<WORD()>>>;

  // Only builds the closures; no cube call runs until a caller invokes an entry.
  explicit CubeCalls(WORD cube) : calls_(Make(cube)) {}
  CubeCalls(const CubeCalls &) = delete;
  CubeCalls &operator=(const CubeCalls &) = delete;

  const List &Calls() const { return calls_; }

 private:
  // Order matters at both ends: the first entry fills result_, which the last but one releases,
  // and the close comes last because it ends the handle. In the cell format call, kContext + 5
  // points at the closing 0, an empty list of ids.
  List Make(WORD h) {
    return {
        {"zrdsGetOpenInfo", [=, this] { return zrdsGetOpenInfo(h, 0, &info_, &result_); }},
        {"zrdsGetStatus", [=, this] { return zrdsGetStatus(h, &status_); }},
        {"zrdsGetCategory", [=, this] { return zrdsGetCategory(h, 1000, &category_); }},
        {"zrdsGetLevel", [=, this] { return zrdsGetLevel(h, 100, &level_); }},
        {"zrdsGetDimension", [=, this] { return zrdsGetDimension(h, 10, &dimension_); }},
        {"zrdsGetMeasure", [=, this] { return zrdsGetMeasure(h, 1098, &measure_); }},
        {"zrdsGetChildren", [=, this] { return zrdsGetChildren(h, 1000, ids_, 8, 1, &count_); }},
        {"zrdsGetParents", [=, this] { return zrdsGetParents(h, 1001, ids_, 8, 1, &count_); }},
        {"zrdsGetAncestorsInPath", [=, this] { return zrdsGetAncestorsInPath(h, 1001, 0, 8, ids_, &count_); }},
        {"zrdsGetChildLevels", [=, this] { return zrdsGetChildLevels(h, kRoot, 1, ids_, 8, &count_); }},
        {"zrdsGetParentLevels", [=, this] { return zrdsGetParentLevels(h, kRoot, 1, ids_, 8, &count_); }},
        {"zrdsGetLevelList", [=, this] { return zrdsGetLevelList(h, ids_, 8, &count_); }},
        {"zrdsGetDimensionList", [=, this] { return zrdsGetDimensionList(h, ids_, 8, &count_); }},
        {"zrdsGetMeasureList", [=, this] { return zrdsGetMeasureList(h, ids_, 8, &count_); }},
        {"zrdsGetTextLength", [=, this] { return zrdsGetTextLength(h, 1, 0, &count_); }},
        {"zrdsGetText", [=, this] { return zrdsGetText(h, 1, 0, text_, 15); }},
        {"zrdsFindCategory", [=, this] { return zrdsFindCategory(h, 0, "2024", &category_); }},
        {"zrdsFindDimension", [=, this] { return zrdsFindDimension(h, "Years", &dimension_); }},
        {"zrdsGetDefaultCurrency", [=, this] { return zrdsGetDefaultCurrency(h, &out_); }},
        {"zrdsSetDisplayCurrency", [=] { return zrdsSetDisplayCurrency(h, 1098, 900); }},
        {"zrdsSetCategoryClass", [=] { return zrdsSetCategoryClass(h, 0xF3FF); }},
        {"zrdsQueryEx", [=, this] { return zrdsQueryEx(h, 0, kCategoryRequest, sizeof kCategoryRequest, 0x1B078008, 0, &object_); }},
        {"zrdsXQuery", [=, this] { return zrdsXQuery(h, kContext, kCell, 2, 1, 0, cells_, 0, 0); }},
        {"zrdsFilterQuery",
         [=, this] {
           // The same axis serves for both directions, which keeps the request minimal.
           return zrdsFilterQuery(h, 1, kRequest, nullptr, kContext, 0, nullptr, &kAxis, &kAxis, &filter_);
         }},
        {"zrdsResolveNames", [=, this] { return zrdsResolveNames(h, kNameBlock, 1, &dimension_, 1, &category_); }},
        {"zrdsGetCellFormatID", [=, this] { return zrdsGetCellFormatID(h, kContext, kContext + 5, &out_); }},
        {"zrdsDestroyAllocatedObject",
         [=, this] { return zrdsDestroyAllocatedObject(h, ZRDS_OBJECT_OPEN_RESULT, &result_); }},
        {"zrdsClose", [=] { return zrdsClose(h); }},
    };
  }

  static constexpr DWORD kRoot[2] = {1000, 0};
  static constexpr BYTE kRequest[1] = {1};
  // {category 1000}; the block stays with the cube until it closes.
  static constexpr BYTE kCategoryRequest[6] = {105, 0xE8, 0x03, 0, 0, 1};
  // The sample cube's roots and its first measure; a cell of that context.
  static constexpr DWORD kContext[6] = {1000, 1035, 1079, 1093, 1098, 0};
  static constexpr BYTE kCell[2] = {27, 1};
  // One entry per axis, the context's cell, tested for zeros.
  static constexpr ZRDS_FILTER_ENTRY kEntry[1] = {{1, 0}};
  static constexpr ZRDS_FILTER_REQUEST kAxis = {1, 1, 2, kEntry, kCell, nullptr};
  // Years and its category 2024.
  static constexpr BYTE kNameBlock[] = {0,   0,   0,   26,  200, 3,   210, 1,   1,   204, 5,   'Y', 'e',
                                        'a', 'r', 's', 2,   210, 0,   204, 4,   '2', '0', '2', '4', 201};
  ZRDS_CATEGORY category_{};
  ZRDS_LEVEL level_{};
  ZRDS_DIMENSION dimension_{};
  ZRDS_MEASURE measure_{};
  ZRDS_INFO info_{};
  ZRDS_OPEN_RESULT result_{};
  ZRDS_CUBE_STATUS status_{};
  ZRDS_RESULT cells_[1]{};
  // Eight entries, the capacity passed in the calls above; change them together.
  DWORD ids_[8]{};
  DWORD out_ = 0;
  WORD count_ = 0;
  // One byte more than the 15 passed to zrdsGetText.
  char text_[16]{};
  void *object_ = nullptr;
  ZRDS_FILTER_RESULT *filter_ = nullptr;
  List calls_;
};

// A search directory of its own holding a copy of the sample cube, made the
// cube search path for the life of the object.
class TempSearchPath {
 public:
  TempSearchPath() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/zrds_test_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    // Kept before "/cubes" is appended, so the destructor can remove the whole tree.
    root_ = dir_;
    std::filesystem::create_directories(dir_ + "/cubes/sub");
    dir_ += "/cubes";
    std::filesystem::copy_file(vqwin::ProgramDirectory() + "/data/cubes/sales.mdc", dir_ + "/sales.mdc");
    // The second copy sits in a subdirectory under a mixed-case name.
    std::filesystem::copy_file(dir_ + "/sales.mdc", dir_ + "/sub/Regional.mdc");
    ::setenv("ZRDS_CUBE_PATH", dir_.c_str(), 1);
  }
  // Leaves the variable unset instead of going back to an earlier value, so two of these objects
  // must not overlap.
  ~TempSearchPath() {
    ::unsetenv("ZRDS_CUBE_PATH");
    std::filesystem::remove_all(root_);
  }
  const std::string &Dir() const { return dir_; }
  const std::string &Root() const { return root_; }

 private:
  std::string root_, dir_;
};

}  // namespace zrdstest
