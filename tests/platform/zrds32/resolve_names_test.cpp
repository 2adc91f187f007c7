// Name resolution at the server: saved dimension and category names found
// again in the sample cube, checked against ids that sqlite3 reads from the
// cube file itself, and blocks that are not well formed refused whole.
#include <sqlite3.h>

#include <cstring>

#include "ZrdsFixture.h"

namespace zrdstest {
namespace {

// A name block as the report's name pool writes it (type 3, version 1).
class NameBlock {
 public:
  // The first four bytes hold the place of the length word, which Bytes fills in. After them come
  // the start byte 200 with the block type 3, and the version as an item of its own, 210 followed
  // by 1.
  NameBlock() { b_ = {0, 0, 0, 0, 200, 3, 210, 1}; }
  // A dimension is tag 1 and its name. Its index is its place among the Dimension calls, counted
  // from 0, and Category refers to it by that index.
  NameBlock &Dimension(const std::string &name) {
    b_.push_back(1);
    Text(name);
    return *this;
  }
  // A category is tag 2, the index of its dimension as a 210 item, and its name. The index isn't
  // checked here, so a test can name a dimension that the block doesn't hold.
  NameBlock &Category(BYTE index, const std::string &name) {
    b_.insert(b_.end(), {2, 210, index});
    Text(name);
    return *this;
  }
  // Works on a copy, so the builder itself stays open and gets no end byte. The end byte goes in
  // before the size is taken, because the length word counts the whole block, itself included. It
  // is stored high byte first: a block without names has 8 + 1 = 9 bytes and begins 0, 0, 0, 9.
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> out = b_;
    out.push_back(201);
    DWORD n = static_cast<DWORD>(out.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(n >> (24 - 8 * i));
    return out;
  }

 private:
  // Texts shorter than 256 bytes take item 204 with a one-byte length, longer ones item 205 with
  // two length bytes, high byte first. A name of 300 bytes is written as 205, 1, 44, since 1 * 256
  // + 44 = 300. Two bytes hold lengths up to 65535.
  void Text(const std::string &t) {
    if (t.size() < 256) {
      b_.insert(b_.end(), {204, static_cast<BYTE>(t.size())});
    } else {
      b_.insert(b_.end(), {205, static_cast<BYTE>(t.size() >> 8), static_cast<BYTE>(t.size())});
    }
    b_.insert(b_.end(), t.begin(), t.end());
  }
  std::vector<BYTE> b_;
};

// The id sqlite3 finds for a kind-0 name inside a named dimension; 0 when none.
DWORD SqliteId(const std::string &dimension, const std::string &name) {
  sqlite3 *db = nullptr;
  std::string file = vqwin::ProgramDirectory() + "/data/cubes/sales.mdc";
  // EXPECT is used here because the ASSERT macros of googletest return without a value, which a
  // function returning DWORD can't do.
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  // The text is joined twice, once for the category and once for its dimension, so a name that
  // also occurs in another dimension doesn't match there.
  const char *sql =
      "SELECT c.id FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0"
      " JOIN texts d ON d.object = c.dimension AND d.kind = 0 WHERE t.text = ?1 AND d.text = ?2";
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK);
  sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, dimension.c_str(), -1, SQLITE_TRANSIENT);
  // Takes the first row alone. No row gives 0, the same id that an unresolved record holds.
  DWORD id = sqlite3_step(s) == SQLITE_ROW ? static_cast<DWORD>(sqlite3_column_int64(s, 0)) : 0;
  // The statement has to go before the connection: sqlite3_close refuses to close while a prepared
  // statement is still open.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return id;
}

// Opens the sample cube anew for each test, after the base fixture has set itself up. A handle of
// 0 means the open failed, and the fatal assert then keeps the test body from running.
class ResolveNames : public ZrdsTest {
 protected:
  void SetUp() override {
    ZrdsTest::SetUp();
    cube_ = OpenSales();
    ASSERT_NE(cube_, 0);
  }
  WORD cube_ = 0;
};

TEST_F(ResolveNames, NamesResolveInRequestOrderAsTheCubeFileSays) {
  // The category names below refer to these by position, so the order counts. The last one isn't
  // in the cube, which gives index 4 a dimension that is valid in the block but resolves to
  // nothing.
  const std::vector<std::string> dims = {"Years", "Products", "Regions", "Measures", "Nowhere"};
  struct Name {
    BYTE dim;
    std::string name;
    std::string expectDimension;  // empty: unresolved
  };
  const std::vector<Name> names = {
      {0, "2024", "Years"},          {1, "Road", "Products"},    {2, "Europe", "Regions"},
      {3, "Revenue", "Measures"},    {1, "2024", ""},            // right name, wrong dimension
      {1, "Ro%", ""},                {1, "R_ad", ""},            // never patterns
      {1, "road", ""},               {4, "2024", ""},            // unknown dimension
      {0, "No such year", ""},       {1, "", ""},               {0, "All years", "Years"},
  };
  NameBlock block;
  for (const auto &d : dims) block.Dimension(d);
  for (const auto &n : names) block.Category(n.dim, n.name);
  std::vector<BYTE> bytes = block.Bytes();

  // One record for each name asked, resolved or not, so position i of the answer belongs to
  // position i of the request.
  std::vector<ZRDS_DIMENSION> dimRecs(dims.size());
  std::vector<ZRDS_CATEGORY> catRecs(names.size());
  ASSERT_EQ(zrdsResolveNames(cube_, bytes.data(), WORD(dims.size()), dimRecs.data(), WORD(names.size()),
                             catRecs.data()),
            0)
      << Explain(cube_);

  for (size_t i = 0; i < dims.size(); ++i) {
    // An unresolved dimension is expected as an all-zero record. For the others the expected bytes
    // come from the lookup by name, so both calls have to fill the record alike.
    ZRDS_DIMENSION expect{};
    if (dims[i] != "Nowhere") {
      ASSERT_EQ(zrdsFindDimension(cube_, dims[i].c_str(), &expect), 0);
    }
    EXPECT_EQ(std::memcmp(&dimRecs[i], &expect, sizeof expect), 0) << dims[i];
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const Name &n = names[i];
    DWORD expect = n.expectDimension.empty() ? 0 : SqliteId(n.expectDimension, n.name);
    if (!n.expectDimension.empty()) {
      // Without this check a name missing from the cube file would give 0 on both sides and the
      // comparison would pass without proving anything.
      ASSERT_NE(expect, 0u) << n.name;
    }
    EXPECT_EQ(catRecs[i].id, expect) << i << " " << n.name;
    // The id alone was checked against SQL; the rest of the record is compared with what
    // zrdsGetCategory gives for that id. An unresolved name has to leave zeros in the whole
    // record, not just in the id.
    if (expect) {
      ZRDS_CATEGORY full{};
      ASSERT_EQ(zrdsGetCategory(cube_, expect, &full), 0);
      EXPECT_EQ(std::memcmp(&catRecs[i], &full, sizeof full), 0) << n.name;
    } else {
      ZRDS_CATEGORY zero{};
      EXPECT_EQ(std::memcmp(&catRecs[i], &zero, sizeof zero), 0) << n.name;
    }
  }

  // The library keeps the last name block it was given, and it has to be the request byte for
  // byte, length word included.
  const BYTE *captured = nullptr;
  DWORD length = 0;
  zrdsTestLastNameBlock(&captured, &length);
  ASSERT_EQ(length, bytes.size());
  EXPECT_EQ(std::memcmp(captured, bytes.data(), length), 0);
}

TEST_F(ResolveNames, LongNamesAndEmptyRequestsAnswer) {
  // 300 bytes force the two-byte length form. The name itself resolves to nothing, but "Road"
  // after it is found only if the reader steps over the long text by the right amount.
  std::string longName(300, 'x');
  std::vector<BYTE> bytes = NameBlock().Dimension("Products").Category(0, longName).Category(0, "Road").Bytes();
  ZRDS_DIMENSION d{};
  ZRDS_CATEGORY c[2] = {};
  ASSERT_EQ(zrdsResolveNames(cube_, bytes.data(), 1, &d, 2, c), 0) << Explain(cube_);
  EXPECT_EQ(c[0].id, 0u);
  EXPECT_EQ(c[1].id, SqliteId("Products", "Road"));

  // With both counts 0 the record buffers may be null. The block still has to be well formed:
  // length word, start, version and end.
  std::vector<BYTE> empty = NameBlock().Bytes();
  EXPECT_EQ(zrdsResolveNames(cube_, empty.data(), 0, nullptr, 0, nullptr), 0);
}

// Every malformed block is refused with ZRDS_E_BAD_BLOCK and no record is
// written.
TEST_F(ResolveNames, MalformedBlocksAreRefusedWhole) {
  // The offsets changed below count from the start of this block: 0 to 3 length, 4 start byte, 5
  // type, 6 and 7 version, 8 the dimension tag, 9 the text item, 10 the name's length, 11 to 15
  // "Years", 16 the category tag. The last byte is the end byte.
  const std::vector<BYTE> good = NameBlock().Dimension("Years").Category(0, "2024").Bytes();
  // Changes the length word alone and leaves the bytes as they are, so that the claimed and the
  // real size differ.
  auto withLength = [](std::vector<BYTE> b, DWORD n) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(n >> (24 - 8 * i));
    return b;
  };
  auto changed = [&](size_t at, BYTE value) {
    std::vector<BYTE> b = good;
    b[at] = value;
    return b;
  };
  std::vector<BYTE> longString = good;
  longString[10] = 200;  // the dimension name claims more bytes than the block holds
  std::vector<BYTE> hugeWord = withLength(good, (1u << 20) + 1);
  hugeWord.resize(64, 201);  // the claimed length lies beyond the cap, so no byte past these is read
  struct Case {
    const char *what;
    std::vector<BYTE> bytes;
    WORD dims, names;
  };
  // The two counts are those passed to the call. Where the bytes are sound, as in "fewer
  // dimensions than passed", the mismatch between counts and block is the error. In the last case
  // tag 2 is followed by item 213 and then directly by the end byte, so the item's operand would
  // have to come from beyond the end.
  const std::vector<Case> cases = {
      {"length word above the cap", hugeWord, 1, 1},
      {"length word below the frame", withLength(good, 4), 1, 1},
      {"length word zero", withLength(good, 0), 1, 1},
      {"no end byte", changed(good.size() - 1, 0), 1, 1},
      {"no start byte", changed(4, 0), 1, 1},
      {"wrong block type", changed(5, 6), 1, 1},
      {"no version item", changed(6, 0), 1, 1},
      {"string past the block", longString, 1, 1},
      {"unknown tag", changed(8, 7), 1, 1},
      {"value item where a tag belongs", changed(8, 210), 1, 1},
      {"fewer dimensions than passed", good, 2, 1},
      {"more names than passed", good, 1, 0},
      {"dimension index beyond the block", NameBlock().Dimension("Years").Category(1, "2024").Bytes(), 1, 1},
      {"unsigned item cut by the end", withLength(std::vector<BYTE>{0, 0, 0, 11, 200, 3, 210, 1, 2, 213, 201}, 11), 0, 1},
  };
  for (const Case &c : cases) {
    // Two entries each, since one case passes a count of 2. The 0xAB fill makes a write of any
    // other value show, zeros included, so a record cleared before the refusal would fail the
    // test.
    ZRDS_DIMENSION d[2];
    ZRDS_CATEGORY k[2];
    std::memset(d, 0xAB, sizeof d);
    std::memset(k, 0xAB, sizeof k);
    EXPECT_EQ(zrdsResolveNames(cube_, c.bytes.data(), c.dims, d, c.names, k), ZRDS_E_BAD_BLOCK) << c.what;
    EXPECT_EQ(zrdsGetError(cube_), ZRDS_E_BAD_BLOCK) << c.what;
    // Compared byte by byte over the whole arrays, so a partly written record is caught as well.
    for (size_t i = 0; i < sizeof d; ++i) ASSERT_EQ(reinterpret_cast<BYTE *>(d)[i], 0xAB) << c.what;
    for (size_t i = 0; i < sizeof k; ++i) ASSERT_EQ(reinterpret_cast<BYTE *>(k)[i], 0xAB) << c.what;
  }
  // A null block counts as a bad block, even with both counts 0. A missing record buffer for a
  // sound block, below, is an argument error instead.
  EXPECT_EQ(zrdsResolveNames(cube_, nullptr, 0, nullptr, 0, nullptr), ZRDS_E_BAD_BLOCK);
  ZRDS_CATEGORY k{};
  EXPECT_EQ(zrdsResolveNames(cube_, good.data(), 1, nullptr, 1, &k), ZRDS_E_ARGUMENT) << "no dimension buffer";
}

}  // namespace
}  // namespace zrdstest
