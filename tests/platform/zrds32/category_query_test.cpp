// Category queries at the server: hand-written requests over the sample cube,
// each answer checked against what plain SQL (or GLOB/LIKE for name matches)
// finds in the cube file itself; malformed requests refused whole.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

#include "CubeDb.h"
#include "ZrdsFixture.h"
#include "zrdsquery.h"

namespace zrdstest {
namespace {

// Builds request bytes by appending; each method returns the object, so a chain reads in the order
// of the request. Nothing is checked here: the malformed cases rely on being able to leave out,
// shorten or misplace any part.
class Request {
 public:
  Request &Op(BYTE b) { return Byte(b); }
  Request &Byte(BYTE b) {
    b_.push_back(b);
    return *this;
  }
  // Low byte first, and Id puts the low word first: 1000 is 0x3E8 and becomes E8 03 00 00.
  Request &Word(WORD w) { return Byte(BYTE(w)).Byte(BYTE(w >> 8)); }
  Request &Id(DWORD v) { return Word(WORD(v)).Word(WORD(v >> 16)); }
  // The 0 byte ends the text on the server's side, so a text must not hold one itself.
  Request &Text(const std::string &t) {
    b_.insert(b_.end(), t.begin(), t.end());
    return Byte(0);
  }
  // A complete name match on the set on top of the stack: the operands, the text, the flags and
  // the end code. The malformed cases spell these codes out by hand to break the sequence.
  Request &Match(WORD kind, const std::string &text, BYTE flags) {
    return Op(ZRDS_Q_MATCH).Id(0).Word(kind).Op(ZRDS_Q_MATCH_TEXT).Text(text).Op(ZRDS_Q_MATCH_FLAGS).Byte(flags).Op(
        ZRDS_Q_MATCH_END);
  }
  Request &End() { return Op(ZRDS_Q_END); }
  // A 14-byte value record: an integer (kind 1) or a double (kind 3).
  Request &Int(INT32 v) { return Byte(1).Byte(0).Word(1).Word(0).Id(DWORD(v)).Id(0); }
  // Header of 1 + 1 + 2 + 2 bytes, then the 8 bytes of the double, 14 in all. The bytes are copied
  // as they lie in memory, so this assumes a little-endian machine.
  Request &Real(double v) {
    BYTE bytes[8];
    std::memcpy(bytes, &v, 8);
    Byte(1).Byte(0).Word(3).Word(9);
    for (BYTE b : bytes) Byte(b);
    return *this;
  }
  // Sets the number that a later top or bottom code uses. It has to come before the set it applies
  // to, at the start of the request.
  Request &Count(INT32 n) { return Op(ZRDS_Q_VALUE_CONSTANT).Int(n).Op(ZRDS_Q_COUNT).Byte(1); }
  // `28 d 28 m (28 c)* 27`.
  Request &Clause(DWORD dimension, DWORD measure, std::vector<DWORD> with = {}) {
    // The dimension comes first, then the measure, then any members that narrow the value, such as
    // one channel.
    Op(ZRDS_Q_VALUE_TUPLE).Id(dimension).Op(ZRDS_Q_VALUE_TUPLE).Id(measure);
    for (DWORD c : with) Op(ZRDS_Q_VALUE_TUPLE).Id(c);
    return Op(ZRDS_Q_VALUE_TUPLE_END);
  }
  // Compares the clause's value with a constant. Going by the value filter cases, 12 is above, 13
  // at least, 14 equal, 16 at most and 17 below.
  Request &Compare(BYTE code, double c, BYTE op) {
    return Op(code).Op(ZRDS_Q_VALUE_CONSTANT).Real(c).Byte(op).Op(ZRDS_Q_MATCH_END);
  }
  const std::vector<BYTE> &Bytes() const { return b_; }

 private:
  std::vector<BYTE> b_;
};

// Asks for six arrays (records, second ids and four relation flags) and for the texts of kinds 0,
// 1 and 2.
constexpr DWORD kAllArrays = ZRDS_QR_RECORDS | ZRDS_QR_SECOND_IDS | ZRDS_QR_TEXT0 | ZRDS_QR_TEXT1 |
                             ZRDS_QR_TEXT2 | ZRDS_QR_HAS_CHILDREN | ZRDS_QR_HAS_ALT_CHILDREN |
                             ZRDS_QR_HAS_PARENTS | ZRDS_QR_HAS_ALT_PARENTS;

// The SQL helper returns numbers as doubles. An id of 32 bits fits a double exactly, so the cast
// loses nothing.
std::vector<DWORD> Ids(const std::vector<double> &column) {
  std::vector<DWORD> out;
  for (double v : column) out.push_back(static_cast<DWORD>(v));
  return out;
}

// Works on a copy and keeps repeats, so a category that comes twice on one side only still shows
// as a difference.
std::vector<DWORD> Sorted(std::vector<DWORD> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Holds two views of one cube file: the server's, through cube_, and plain SQL, through db_. Tests
// send a request through the first and work out the expected answer with the second, so an error
// in the server's walk does not repeat itself in the expectation.
class CategoryQuery : public ZrdsTest {
 protected:
  void SetUp() override {
    ZrdsTest::SetUp();
    cube_ = OpenSales();
    db_ = std::make_unique<CubeDb>(vqwin::ProgramDirectory() + "/data/cubes/sales.mdc");
  }

  // A category by its name (a dimension may share it).
  DWORD N(const std::string &name) {
    // The join leaves out texts that belong to levels or dimensions. The name is pasted into the
    // SQL unescaped, so it must not contain a quote.
    return static_cast<DWORD>(db_->Value("SELECT t.object FROM texts t JOIN categories c ON c.id = t.object"
                                         " WHERE t.kind = 0 AND t.text = '" + name + "'"));
  }

  // Runs the request; on success copies the ids and frees the block.
  WORD Run(const Request &r, std::vector<DWORD> &ids, DWORD code = 0) {
    void *result = nullptr;
    WORD rc = zrdsQueryEx(cube_, 0, r.Bytes().data(), DWORD(r.Bytes().size()), code, 0, &result);
    // A refused request must hand out no block. `ids` is left as it was, so a caller has to look
    // at the return code first.
    if (rc) {
      EXPECT_EQ(result, nullptr);
      return rc;
    }
    auto *block = static_cast<ZRDS_QUERY_RESULT *>(result);
    // Copied before the release, because the ids live inside the block.
    ids.assign(block->ids, block->ids + block->count);
    EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, block), 0);
    return rc;
  }
  // For requests that must succeed. A failure is recorded with the server's explanation and yields
  // an empty list.
  std::vector<DWORD> Set(const Request &r) {
    std::vector<DWORD> ids;
    EXPECT_EQ(Run(r, ids), 0) << Explain(cube_);
    return ids;
  }

  // Descendants by the server's rule: rollup children, or the non-rollup
  // ones where a category has no rollup child; with their step count.
  std::string Descendants(DWORD id) {
    // Ends in an open WHERE; the caller adds a condition on d.depth or c.level. The start category
    // is in the walk at depth 0. UNION drops only equal pairs of id and depth, so a category
    // reached at two depths gives two rows, and a cycle in the relations would never end.
    return "WITH RECURSIVE d(id, depth) AS (SELECT " + std::to_string(id) +
           ", 0 UNION SELECT r.child, d.depth + 1 FROM relations r JOIN d ON r.parent = d.id"
           " WHERE r.rollup = 1 OR NOT EXISTS (SELECT 1 FROM relations q WHERE q.parent = d.id AND q.rollup = 1))"
           " SELECT d.id FROM d JOIN categories c ON c.id = d.id WHERE ";
  }
  std::vector<DWORD> Sql(const std::string &sql) { return Ids(db_->Column(sql)); }

  WORD cube_ = 0;
  std::unique_ptr<CubeDb> db_;
};

TEST_F(CategoryQuery, EveryCodeAloneAndCombinedMatchesSql) {
  // Ids are looked up by name, while the level numbers 110, 111 and 112 are written out in the
  // cases; a change to the sample cube's levels means a change here.
  const DWORD all = N("All products"), bikes = N("Bikes"), parts = N("Parts"), road = N("Road"),
              brands = N("Brands"), norvik = N("Norvik"), rb100 = N("RB-100");
  auto s = [](DWORD v) { return std::to_string(v); };
  // Direct children in sequence order, the order in which codes 100 and 150 must list them.
  auto children = [&](DWORD id, int rollup) {
    return "SELECT child FROM relations WHERE parent = " + s(id) + " AND rollup = " + std::to_string(rollup) +
           " ORDER BY seq";
  };
  struct Case {
    const char *what;
    Request request;
    std::string sql;
    // True where the server promises an order, or where there is at most one member.
    bool ordered;  // else compared as sets
  };
  // Ordered SQL is wrapped as SELECT * FROM ( ... ) before it runs. The union case depends on
  // that: its text closes the wrapper's parenthesis after the first list and opens another before
  // the second, so each list keeps its own ORDER BY.
  const std::vector<Case> cases = {
      {"105 one category", Request().Op(105).Id(bikes).End(), "SELECT " + s(bikes), true},
      {"100 rollup children", Request().Op(100).Id(all).End(), children(all, 1), true},
      {"150 non-rollup children", Request().Op(150).Id(all).End(), children(all, 0), true},
      {"103 rollup parents", Request().Op(103).Id(rb100).End(),
       "SELECT parent FROM relations WHERE child = " + s(rb100) + " AND rollup = 1", true},
      {"152 non-rollup parents", Request().Op(152).Id(rb100).End(),
       "SELECT parent FROM relations WHERE child = " + s(rb100) + " AND rollup = 0", true},
      {"101 descendants at a level", Request().Op(101).Id(all).Id(112).End(),
       Descendants(all) + "c.level = 112", false},
      {"101 all descendants", Request().Op(101).Id(bikes).Id(0).End(), Descendants(bikes) + "d.depth > 0", false},
      {"151 the Brands path", Request().Op(151).Id(brands).Id(0).End(), Descendants(brands) + "d.depth > 0",
       false},
      {"102 subtree down to a level", Request().Op(102).Id(all).Id(111).End(),
       Descendants(all) + "c.level IN (0, 110, 111)", false},
      {"154 between depths", Request().Op(154).Id(all).Byte(2).Byte(1).End(),
       Descendants(all) + "d.depth BETWEEN 1 AND 2", false},
      {"154 depths either order", Request().Op(154).Id(all).Byte(1).Byte(2).End(),
       Descendants(all) + "d.depth BETWEEN 1 AND 2", false},
      {"154 depth 0 is the category", Request().Op(154).Id(bikes).Byte(0).Byte(0).End(), "SELECT " + s(bikes),
       true},
      {"156 ancestry below the root", Request().Op(156).Id(rb100).Id(0).End(),
       "SELECT " + s(rb100) + " UNION ALL SELECT " + s(road) + " UNION ALL SELECT " + s(bikes), true},
      {"156 ancestry at a level", Request().Op(156).Id(rb100).Id(110).End(), "SELECT " + s(bikes), true},
      {"115 keeps a level", Request().Op(101).Id(all).Id(0).Op(115).Id(111).End(),
       "SELECT id FROM categories WHERE level = 111", false},
      {"114 expands to a level", Request().Op(105).Id(bikes).Op(105).Id(parts).Op(112).Op(114).Id(112).End(),
       "SELECT * FROM (" + Descendants(bikes) + "c.level = 112) UNION SELECT * FROM (" + Descendants(parts) +
           "c.level = 112)",
       false},
      {"114 0 leaves the set", Request().Op(100).Id(all).Op(114).Id(0).End(), children(all, 1), true},
      {"157 down to a level", Request().Op(105).Id(all).Op(157).Id(112).Id(road).End(),
       Descendants(all) + "c.level = 112", false},
      {"112 union, first occurrence kept", Request().Op(100).Id(bikes).Op(100).Id(all).Op(112).End(),
       children(bikes, 1) + ") UNION ALL SELECT * FROM (" + children(all, 1), true},
      {"111 intersection", Request().Op(101).Id(all).Id(0).Op(151).Id(brands).Id(0).Op(111).End(),
       Descendants(all) + "c.level = 112", false},
      {"113 difference", Request().Op(101).Id(norvik).Id(0).Op(101).Id(bikes).Id(0).Op(113).End(),
       "SELECT child FROM relations WHERE parent = " + s(norvik) +
           " EXCEPT SELECT r.child FROM relations r JOIN relations p ON p.child = r.parent WHERE p.parent = " +
           s(bikes),
       false},
      {"110 joins every set", Request().Op(105).Id(road).Op(100).Id(bikes).Op(110).End(),
       children(bikes, 1), false},
      {"121 contains, case folded", Request().Op(101).Id(all).Id(112).Match(2, "road", 0).End(),
       Descendants(all) + "c.level = 112 INTERSECT SELECT object FROM texts WHERE kind = 2 AND text LIKE '%road%'",
       false},
      {"121 begins with, case-sensitive",
       Request().Op(101).Id(all).Id(112).Match(2, "Norvik", ZRDS_MATCH_CASE | ZRDS_MATCH_BEGINS).End(),
       Descendants(all) + "c.level = 112 INTERSECT SELECT object FROM texts WHERE kind = 2 AND text GLOB 'Norvik*'",
       false},
      {"121 ends with, wildcards", Request().Op(101).Id(all).Id(112).Match(0, "?B-*0", ZRDS_MATCH_ENDS).End(),
       Descendants(all) + "c.level = 112 INTERSECT SELECT object FROM texts WHERE kind = 0 AND text LIKE '%_B-%0'",
       false},
      {"121 whole text, literal", Request().Op(101).Id(all).Id(0).Match(1, "Rb-100", ZRDS_MATCH_LITERAL | 12).End(),
       "SELECT " + s(rb100), true},
      {"121 a literal star matches nothing here",
       Request().Op(101).Id(all).Id(0).Match(1, "RB*", ZRDS_MATCH_LITERAL).End(), "SELECT 0 WHERE 0", true},
  };
  for (const Case &c : cases) {
    std::vector<DWORD> got = Set(c.request), want = Sql(c.ordered ? "SELECT * FROM (" + c.sql + ")" : c.sql);
    // Checked apart from the comparison with SQL: a set holds a category once, whichever codes
    // built it.
    std::set<DWORD> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), got.size()) << c.what << ": a repeat";
    if (c.ordered)
      EXPECT_EQ(got, want) << c.what;
    else
      EXPECT_EQ(Sorted(got), Sorted(want)) << c.what;
  }
}

TEST_F(CategoryQuery, ResultArraysAnswerWhatTheCodeAsks) {
  const DWORD bikes = N("Bikes"), road = N("Road");
  void *result = nullptr;
  // Bikes and what lies below it down to level 112, so members with children and members without
  // both occur.
  Request r = Request().Op(102).Id(bikes).Id(112).End();
  ASSERT_EQ(zrdsQueryEx(cube_, 0, r.Bytes().data(), DWORD(r.Bytes().size()), kAllArrays, 0, &result), 0);
  auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
  ASSERT_GT(b->count, 1u);
  ASSERT_NE(b->arrays, nullptr);
  // The arrays come untyped and packed in a fixed order: records, second ids, then the four
  // relation flags. An array that was not asked for leaves no gap, as the second query below
  // shows.
  auto *records = static_cast<ZRDS_CATEGORY *>(b->arrays[0]);
  auto *seconds = static_cast<DWORD *>(b->arrays[1]);
  BYTE *relation[4];
  for (int i = 0; i < 4; ++i) relation[i] = static_cast<BYTE *>(b->arrays[2 + i]);
  // Same order as relation[]: rollup children, other children, rollup parents, other parents.
  const char *exists[4] = {"parent = c.id AND rollup = 1", "parent = c.id AND rollup = 0",
                           "child = c.id AND rollup = 1", "child = c.id AND rollup = 0"};
  for (DWORD i = 0; i < b->count; ++i) {
    DWORD id = b->ids[i];
    ZRDS_CATEGORY rec{};
    ASSERT_EQ(zrdsGetCategory(cube_, id, &rec), 0);
    // Compares all bytes of the record, so the block's record must be identical to the one the
    // single call gives, not just equal field by field.
    EXPECT_EQ(0, std::memcmp(&rec, &records[i], sizeof rec)) << id;
    // Reads a single value, so it counts on one rollup parent per member of this subtree.
    DWORD parent = static_cast<DWORD>(
        db_->Value("SELECT parent FROM relations WHERE child = " + std::to_string(id) + " AND rollup = 1"));
    EXPECT_EQ(seconds[i], parent) << id;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(relation[k][i], db_->Value("SELECT EXISTS (SELECT 1 FROM relations WHERE " +
                                           std::string(exists[k]) + ") FROM categories c WHERE c.id = " +
                                           std::to_string(id)))
          << id << " relation " << k;
  }
  EXPECT_EQ(b->ids[0], bikes);
  EXPECT_EQ(b->ids[1], road);
  // Three text records per member in kind order, then the end record.
  ASSERT_NE(b->texts, nullptr);
  // Runs on across members: the record for member i and kind k is at 3 * i + k. With 5 members the
  // texts take 0 to 14, and the end record with id 0 is at 15.
  DWORD t = 0;
  for (DWORD i = 0; i < b->count; ++i)
    for (WORD kind = 0; kind < 3; ++kind, ++t) {
      const ZRDS_TEXT_VAL &v = b->texts[t];
      EXPECT_EQ(v.id, b->ids[i]);
      EXPECT_EQ(v.kind, kind);
      EXPECT_EQ(std::string(v.text, v.length), Name(cube_, b->ids[i], kind));
    }
  EXPECT_EQ(b->texts[t].id, 0u);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, b), 0);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, b), ZRDS_E_UNKNOWN_OBJECT)
      << "a block is freed once";

  // Only asked arrays, in order: the second ids alone take the first entry;
  // a code without texts has none.
  ASSERT_EQ(zrdsQueryEx(cube_, 0, r.Bytes().data(), DWORD(r.Bytes().size()),
                        ZRDS_QR_SECOND_IDS | ZRDS_QR_TEXT1, 0, &result), 0);
  b = static_cast<ZRDS_QUERY_RESULT *>(result);
  // Entry 1 is Road, as checked above; only second ids were asked, so they are now array 0.
  EXPECT_EQ(static_cast<DWORD *>(b->arrays[0])[1], bikes) << "Road's partner is Bikes";
  EXPECT_EQ(b->texts[0].kind, 1);
  // One text kind was asked, so there is one record per member and record 1 already belongs to the
  // second member.
  EXPECT_EQ(b->texts[1].id, b->ids[1]);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, b), 0);
  ASSERT_EQ(zrdsQueryEx(cube_, 0, r.Bytes().data(), DWORD(r.Bytes().size()), 0, 0, &result), 0);
  b = static_cast<ZRDS_QUERY_RESULT *>(result);
  EXPECT_EQ(b->arrays, nullptr);
  EXPECT_EQ(b->texts, nullptr);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, b), 0);
}

// Everything a result block hands out, as text: its ids, each array the code
// asks for, its texts up to the end record.
std::string Answer(WORD cube, const Request &r, DWORD code) {
  void *result = nullptr;
  // An error becomes text as well, so two cubes can be compared even where a request fails; there
  // is no block to release then.
  if (WORD rc = zrdsQueryEx(cube, 0, r.Bytes().data(), DWORD(r.Bytes().size()), code, 0, &result))
    return "error " + std::to_string(rc);
  auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
  std::string out = std::to_string(b->count) + " ids:";
  for (DWORD i = 0; i < b->count; ++i) out += " " + std::to_string(b->ids[i]);
  size_t array = 0;
  // Writes the next array byte by byte; 5 members with 4-byte ids give 20 numbers. Bytes between
  // the fields of a record are written too, so anything left over in them would show. `array`
  // moves on with each call, so the calls below must follow the block's packing order.
  auto bytes = [&](size_t size) {
    out += "\narray " + std::to_string(array) + ":";
    const auto *p = static_cast<const BYTE *>(b->arrays[array++]);
    for (size_t i = 0; i < b->count * size; ++i) out += " " + std::to_string(p[i]);
  };
  if (b->arrays == nullptr) out += "\nno arrays";
  else {
    if (code & ZRDS_QR_RECORDS) bytes(sizeof(ZRDS_CATEGORY));
    if (code & ZRDS_QR_SECOND_IDS) bytes(sizeof(DWORD));
    for (DWORD bit : {ZRDS_QR_HAS_CHILDREN, ZRDS_QR_HAS_ALT_CHILDREN, ZRDS_QR_HAS_PARENTS, ZRDS_QR_HAS_ALT_PARENTS})
      if (code & bit) bytes(1);
  }
  if (b->texts == nullptr) out += "\nno texts";
  // The end record is written too, then the loop stops; nothing may be read after it.
  for (const ZRDS_TEXT_VAL *t = b->texts; t != nullptr; ++t) {
    out += "\n" + std::to_string(t->id) + "/" + std::to_string(t->kind) + " " + std::string(t->text, t->length);
    if (t->id == 0) break;
  }
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, b), 0);
  return out;
}

TEST_F(CategoryQuery, AnAnswerHoldsNothingOfTheOnesReleasedBeforeIt) {
  // Answers of every size and code one after the other on one cube, each as
  // a cube opened for it alone answers it.
  const DWORD all = N("All products"), bikes = N("Bikes"), rb100 = N("RB-100");
  struct Case {
    Request request;
    DWORD code;
  };
  // Large and small answers alternate, with different arrays each time, so storage used again for
  // a smaller answer would show what the larger one left. The sixth case repeats the first, after
  // others have run in between.
  const std::vector<Case> cases = {
      {Request().Op(101).Id(all).Id(0).End(), kAllArrays},
      {Request().Op(100).Id(bikes).End(), ZRDS_QR_SECOND_IDS | ZRDS_QR_TEXT1},
      {Request().Op(101).Id(all).Id(112).End(), 0},
      {Request().Op(156).Id(rb100).Id(0).End(), ZRDS_QR_HAS_PARENTS | ZRDS_QR_TEXT0 | ZRDS_QR_TEXT2},
      {Request().Op(101).Id(all).Id(112).Match(2, "road", 0).End(), ZRDS_QR_RECORDS},
      {Request().Op(101).Id(all).Id(0).End(), kAllArrays},
      {Request().Op(105).Id(bikes).End(), ZRDS_QR_HAS_ALT_CHILDREN | ZRDS_QR_TEXT0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // A newly opened cube has answered nothing before, so its answer is the reference for this
    // case.
    WORD alone = Open("sales");
    ASSERT_NE(alone, 0);
    const std::string want = Answer(alone, cases[i].request, cases[i].code);
    zrdsClose(alone);
    // Already closed, so it must leave the list that TearDown closes. It is found by value because
    // the fixture's own cube is in the list too.
    opened_.erase(std::find(opened_.begin(), opened_.end(), alone));
    EXPECT_EQ(Answer(cube_, cases[i].request, cases[i].code), want) << "case " << i;
  }
}

TEST_F(CategoryQuery, SecondIdsOfThePartnerCodes) {
  const DWORD all = N("All products"), road = N("Road");
  void *result = nullptr;
  // The last operand of 157 decides the partner. With Road, a product's partner is its direct
  // parent, the type; in the long chain test the root is given, and the partner is the root.
  Request r = Request().Op(105).Id(all).Op(157).Id(112).Id(road).End();
  ASSERT_EQ(zrdsQueryEx(cube_, 0, r.Bytes().data(), DWORD(r.Bytes().size()), ZRDS_QR_SECOND_IDS, 0, &result), 0);
  auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
  // Second ids are the only array asked for, so they are array 0.
  auto *seconds = static_cast<DWORD *>(b->arrays[0]);
  for (DWORD i = 0; i < b->count; ++i)
    EXPECT_EQ(seconds[i], db_->Value("SELECT parent FROM relations WHERE rollup = 1 AND child = " +
                                     std::to_string(b->ids[i])))
        << "each product's partner is its type";
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, b), 0);
}

TEST_F(CategoryQuery, SeveralMembersAnswerTheUnionOfTheirOwnAnswers) {
  // Members that lie below one another, in either order: each category is
  // walked once for them all, and the answer is each member's own answer in
  // turn, a category kept where it first comes.
  const DWORD all = N("All products"), bikes = N("Bikes"), road = N("Road"), rb100 = N("RB-100");
  // Nested members in both orders, since a walk that visits each category once could easily give
  // its members to the wrong one. Three members also test a chain where each lies below the next.
  const std::vector<std::vector<DWORD>> memberLists = {{road, bikes}, {bikes, road}, {rb100, road, all}, {all, road}};
  struct Code {
    const char *what;
    // Takes the request by value and appends the code, so the same step can follow one member or a
    // joined set.
    std::function<Request(Request)> apply;
  } codes[] = {
      {"114 to a level", [](Request r) { return r.Op(114).Id(112); }},
      {"114 to a level above some", [](Request r) { return r.Op(114).Id(111); }},
      {"157 to every level", [&](Request r) { return r.Op(157).Id(0).Id(road); }},
  };
  for (const Code &code : codes)
    for (const std::vector<DWORD> &members : memberLists) {
      // Built from one query per member: their answers one after the other, each category kept at
      // its first place. For Road then Bikes, what Road gives comes first, then what only Bikes
      // adds.
      std::vector<DWORD> want;
      std::set<DWORD> seen;
      for (DWORD m : members)
        for (DWORD id : Set(code.apply(Request().Op(105).Id(m)).End()))
          if (seen.insert(id).second) want.push_back(id);
      Request joined;
      for (size_t i = 0; i < members.size(); ++i) {
        joined.Op(105).Id(members[i]);
        // From the second member on, each set is joined to the one before: 105 a, 105 b, 112, 105
        // c, 112. One set is left for the code to work on.
        if (i) joined.Op(112);
      }
      EXPECT_EQ(Set(code.apply(joined).End()), want) << code.what << ", " << members.size() << " members";
    }
}

// n rows of ids from 0 on, for INSERT ... SELECT.
std::string Numbers(int n) {
  // Numbers(4) gives i = 0, 1, 2, 3. There is at least one row, even for n = 0, because the first
  // SELECT stands outside the condition. The text is a prefix and needs a statement after it.
  return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) + ") ";
}

// SQL putting n categories of ids from `first` below `root` at the years'
// level, each with the name `nameSql` (an SQL expression of i) when given.
std::string Below(DWORD root, DWORD first, int n, const std::string &nameSql = "") {
  // Each INSERT repeats the number table, because a WITH clause belongs to a single statement. All
  // the new relations are rollup ones with the same sequence number, 9.
  std::string sql = Numbers(n) + "INSERT INTO categories (id, dimension, level) SELECT " + std::to_string(first) +
                    " + i, 10, 100 FROM n;" + Numbers(n) + "INSERT INTO relations SELECT " + std::to_string(root) +
                    ", " + std::to_string(first) + " + i, 1, 9 FROM n;";
  // Without a name expression the categories get no text row at all, which is not the same as an
  // empty name.
  if (!nameSql.empty())
    sql += Numbers(n) + "INSERT INTO texts SELECT " + std::to_string(first) + " + i, 0, " + nameSql + " FROM n;";
  return sql;
}

TEST_F(CategoryQuery, WalksOverALongChainReadEachRowOnce) {
  // A hierarchy of one long chain below the years' root, each category the
  // only child of the one before. The rows a walk reads grow with the
  // chain's length, never with its square: four times the chain, at most
  // about four times the rows.
  constexpr DWORD kTop = 200000;
  // Dimension 10 is the years; its root is the category that the added rows hang from.
  const DWORD root = static_cast<DWORD>(db_->Value("SELECT root FROM dimensions WHERE id = 10"));
  struct Case {
    const char *what;
    // Takes the last category of the chain, which is known only once the length is chosen.
    std::function<Request(DWORD bottom)> request;
    bool rootPartner;  // each category's partner is the root
    DWORD leftOut;     // of the chain
  } cases[] = {
      {"157 from the root", [&](DWORD) { return Request().Op(105).Id(root).Op(157).Id(0).Id(root).End(); }, true, 0},
      // The chain's top is the only member below which it does not lie.
      {"157 from every category",
       [&](DWORD) { return Request().Op(101).Id(root).Id(0).Op(157).Id(100).Id(root).End(); }, true, 1},
      {"114 from every category", [&](DWORD) { return Request().Op(101).Id(root).Id(0).Op(114).Id(100).End(); },
       false, 1},
      {"102 subtree", [&](DWORD) { return Request().Op(102).Id(root).Id(0).End(); }, false, 0},
      {"156 ancestry from the bottom", [](DWORD bottom) { return Request().Op(156).Id(bottom).Id(0).End(); }, false,
       0},
  };
  // Two readings per case, first for 4000 categories, then for 16000; the checks at the end rely
  // on that order.
  std::map<std::string, std::vector<DWORD>> reads;
  for (int length : {4000, 16000}) {
    // A copy of its own for each length, so the sample cube stays as it is. It must exist before
    // Open, which then finds the changed file.
    TempSearchPath search;
    // The first row hangs below the root and each later one below the row before: category 200001
    // has parent 200000. The temporary object is gone at the end of the statement, before the
    // server opens the file.
    CubeDb(search.Dir() + "/sales.mdc")
        .Exec(Numbers(length) + "INSERT INTO categories (id, dimension, level) SELECT " + std::to_string(kTop) +
              " + i, 10, 100 FROM n;" + Numbers(length) + "INSERT INTO relations SELECT CASE i WHEN 0 THEN " +
              std::to_string(root) + " ELSE " + std::to_string(kTop - 1) + " + i END, " + std::to_string(kTop) +
              " + i, 1, 9 FROM n;");
    WORD cube = Open("sales");
    ASSERT_NE(cube, 0) << Explain(0);
    for (const Case &c : cases) {
      // For 4000 categories the bottom is 200000 + 4000 - 1 = 203999.
      const Request r = c.request(kTop + DWORD(length) - 1);
      void *result = nullptr;
      ASSERT_EQ(zrdsQueryEx(cube, 0, r.Bytes().data(), DWORD(r.Bytes().size()), ZRDS_QR_SECOND_IDS, 0, &result), 0)
          << c.what << ": " << Explain(cube);
      // Taken straight after the query, since the counter holds the last query's reads.
      reads[c.what].push_back(zrdsTestLastQueryReads());
      auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
      auto *seconds = static_cast<DWORD *>(b->arrays[0]);
      DWORD chain = 0;
      for (DWORD i = 0; i < b->count; ++i) {
        // The sample's own years are in the answer too; only the added chain is counted.
        if (b->ids[i] < kTop) continue;
        ++chain;
        if (c.rootPartner) {
          EXPECT_EQ(seconds[i], root) << c.what << ": the partner of " << b->ids[i];
        }
      }
      // Checks that the walk was complete, so a low read count cannot come from stopping early.
      // With one left out, 4000 categories must give 3999.
      EXPECT_EQ(chain, DWORD(length) - c.leftOut) << c.what;
      EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, b), 0);
    }
    zrdsClose(cube);
    // Open put this cube last in the list, and it is closed now.
    opened_.pop_back();
  }
  for (const auto &[what, rows] : reads) {
    // Four times the chain may cost five times the rows, which leaves room for fixed costs; a walk
    // that grew with the square would cost about sixteen times as many.
    EXPECT_LE(rows[1], 5 * rows[0]) << what << ": " << rows[0] << " rows for 4000 categories, " << rows[1]
                                    << " for 16000";
    // A few rows a category: its record with its two relations, its lists
    // of relatives, its place in a set.
    EXPECT_LE(rows[1], 16u * 16000) << what;
  }
}

TEST_F(CategoryQuery, AQueryReadingPastItsBoundFailsNamingIt) {
  const DWORD all = N("All products");
  const Request r = Request().Op(105).Id(all).Op(157).Id(0).Id(all).End();
  std::vector<DWORD> ids;
  ASSERT_EQ(Run(r, ids), 0) << Explain(cube_);
  // Measures the request first instead of fixing a number, so the test stays valid when the walk's
  // cost changes.
  const DWORD needed = zrdsTestLastQueryReads();
  ASSERT_GT(needed, 10u);
  // One row below the need must fail and the exact need must pass: the bound itself is still
  // allowed.
  zrdsTestLimitQueryReads(needed - 1);
  EXPECT_EQ(Run(r, ids), ZRDS_E_NOT_SUPPORTED);
  EXPECT_NE(Explain(cube_).find("reads more than " + std::to_string(needed - 1) + " category rows"),
            std::string::npos)
      << Explain(cube_);
  zrdsTestLimitQueryReads(needed);
  EXPECT_EQ(Run(r, ids), 0) << Explain(cube_);
}

TEST_F(CategoryQuery, ShortRequestsOfLongWorkEndAtTheBound) {
  // A category with thousands of children below the years' root: a few
  // bytes that ask for its record again and again, or walk below it again
  // and again, read far more than their size says. Each ends with the
  // bound's error: the walks under the shipped bound, the records under a
  // lowered one.
  constexpr DWORD kTop = 200000;
  constexpr int kWide = 4000;
  const DWORD root = static_cast<DWORD>(db_->Value("SELECT root FROM dimensions WHERE id = 10"));
  TempSearchPath search;
  CubeDb(search.Dir() + "/sales.mdc").Exec(Below(root, kTop, kWide));
  WORD cube = Open("sales");
  ASSERT_NE(cube, 0) << Explain(0);
  // Repeats a step and joins each new set at once, so no more than two sets are on the stack.
  // Without the joins, 300 repeats would hit the limit of 64 sets before the bound on reads.
  auto repeated = [&](int times, std::function<void(Request &)> step) {
    Request r;
    for (int i = 0; i < times; ++i) {
      step(r);
      if (i) r.Op(112);
    }
    return r.End();
  };
  // The first request is 40 * 5 + 39 + 1 = 240 bytes, the second 300 * 9 + 299 + 1 = 3000. Forty
  // times 4000 children is 160,000, four times the lowered bound; 300 walks pass 1,200,000
  // categories.
  const struct {
    const char *what;
    Request request;
    DWORD limit;  // 0: the shipped bound
  } cases[] = {
      {"its record, 40 times", repeated(40, [&](Request &r) { r.Op(105).Id(root); }), 40000},
      {"a walk below it, 300 times", repeated(300, [&](Request &r) { r.Op(102).Id(root).Id(0); }), 0},
  };
  for (const auto &c : cases) {
    zrdsTestLimitQueryReads(c.limit);
    void *result = nullptr;
    EXPECT_EQ(zrdsQueryEx(cube, 0, c.request.Bytes().data(), DWORD(c.request.Bytes().size()), 0, 0, &result),
              ZRDS_E_NOT_SUPPORTED)
        << c.what << ", " << c.request.Bytes().size() << " bytes, " << zrdsTestLastQueryReads() << " rows";
    EXPECT_EQ(result, nullptr) << c.what;
    // Looks only for the part of the message that does not depend on the bound, as the two cases
    // run under different ones.
    EXPECT_NE(Explain(cube).find("category rows of the cube"), std::string::npos) << c.what;
  }
  // Back to the shipped bound, because the limit is set for the library and not for one cube.
  zrdsTestLimitQueryReads(0);
  zrdsClose(cube);
  opened_.pop_back();
}

// The name match by its definition: `*` any run of characters, `?` one,
// both plain characters under the literal flag; the search text found
// anywhere, at the start, at the end or as the whole text; ASCII letters
// folded unless the case counts.
bool Glob(const std::string &text, const std::string &pattern) {
  // row[j]: the text read so far matches the pattern's first j characters.
  std::vector<bool> row(pattern.size() + 1, false);
  // Before any character is read, the empty text matches the empty pattern.
  row[0] = true;
  // Leading stars match the empty text as well: for `**a` the first two entries become true.
  for (size_t j = 1; j <= pattern.size(); ++j) row[j] = row[j - 1] && pattern[j - 1] == '*';
  for (char c : text) {
    // Entry 0 stays false, because a text with characters never matches an empty pattern.
    std::vector<bool> next(pattern.size() + 1, false);
    for (size_t j = 1; j <= pattern.size(); ++j) {
      char p = pattern[j - 1];
      // A star either takes nothing (next[j - 1]) or takes this character too (row[j]); anything
      // else needs the shorter prefix to have matched before. For `a*` on "ab" the row goes from T
      // F F to F T T after `a` and F F T after `b`, so it matches.
      next[j] = p == '*' ? next[j - 1] || row[j] : row[j - 1] && (p == '?' || p == c);
    }
    row = std::move(next);
  }
  return row[pattern.size()];
}

bool NameMatchesByDefinition(std::string text, std::string search, BYTE flags) {
  // Folds both sides, the search text included, so "ABAB" finds "abab".
  if (!(flags & ZRDS_MATCH_CASE))
    for (std::string *s : {&text, &search})
      for (char &c : *s) c = char(std::tolower(static_cast<unsigned char>(c)));
  // What is left after the case and literal flags is a number, compared by size. Below BEGINS the
  // text may lie anywhere, from BEGINS it is tied to the start, ENDS ties it to the end only, and
  // anything larger ties it to both, which is why 16 acts like WHOLE.
  const BYTE form = flags & ~BYTE{ZRDS_MATCH_CASE | ZRDS_MATCH_LITERAL};
  const bool start = form >= ZRDS_MATCH_BEGINS && form != ZRDS_MATCH_ENDS, end = form >= ZRDS_MATCH_ENDS;
  // The form becomes stars around the search: "ab" turns into `*ab*` for anywhere, `ab*` for
  // begins, `*ab` for ends and stays `ab` for the whole text.
  if (!(flags & ZRDS_MATCH_LITERAL)) return Glob(text, (start ? "" : "*") + search + (end ? "" : "*"));
  // With the literal flag, wildcards are plain characters, so ordinary string comparisons define
  // the result.
  if (start && end) return text == search;
  if (start) return text.starts_with(search);
  if (end) return text.ends_with(search);
  return text.find(search) != std::string::npos;
}

TEST_F(CategoryQuery, NameMatchesFollowTheWildcardRules) {
  // Categories of these names below the years' root; the last has no name
  // at all, which matches as the empty text.
  const std::vector<std::string> names = {"abc", "ABC", "a*c", "a?c", "xabcx", "", "aXbXc", "abab", "ba", "c", "\x01"};
  // Name i belongs to category 200000 + i. That link is used in both directions: to write the rows
  // and to turn ids back into names.
  constexpr DWORD kFirst = 200000;
  const DWORD root = static_cast<DWORD>(db_->Value("SELECT root FROM dimensions WHERE id = 10"));
  TempSearchPath search;
  {
    // Closed at the end of its block, before the server opens the file.
    CubeDb db(search.Dir() + "/sales.mdc");
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string id = std::to_string(kFirst + i);
      db.Exec("INSERT INTO categories (id, dimension, level) VALUES (" + id + ", 10, 100);" +
              "INSERT INTO relations VALUES (" + std::to_string(root) + ", " + id + ", 1, 9);");
      // The last entry, "\x01", only fills a place in the list and is never written. The stored
      // empty name is a separate category, so a missing and an empty name are told apart in the
      // answers.
      if (i + 1 < names.size()) db.Exec("INSERT INTO texts VALUES (" + id + ", 0, '" + names[i] + "')");
    }
  }
  WORD cube = Open("sales");
  ASSERT_NE(cube, 0) << Explain(0);
  const std::string none = "(none)";
  // Returns the matching names as a set, so order plays no part. The sample's own years are
  // dropped, and the category without a text row is reported as "(none)".
  auto matched = [&](const std::string &text, BYTE flags) {
    Request r = Request().Op(101).Id(root).Id(0).Match(0, text, flags).End();
    void *result = nullptr;
    std::set<std::string> out;
    EXPECT_EQ(zrdsQueryEx(cube, 0, r.Bytes().data(), DWORD(r.Bytes().size()), 0, 0, &result), 0) << Explain(cube);
    if (!result) return out;
    auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
    for (DWORD i = 0; i < b->count; ++i)
      if (b->ids[i] >= kFirst) out.insert(b->ids[i] - kFirst + 1 == names.size() ? none : names[b->ids[i] - kFirst]);
    EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, b), 0);
    return out;
  };
  constexpr BYTE kCase = ZRDS_MATCH_CASE, kLiteral = ZRDS_MATCH_LITERAL, kBegins = ZRDS_MATCH_BEGINS,
                 kEnds = ZRDS_MATCH_ENDS, kWhole = ZRDS_MATCH_WHOLE;
  // Each row isolates one rule. Note that `a*c` without the literal flag still finds the name
  // "a*c", since a star also matches a star, and that only stars or an empty search can reach the
  // empty names.
  const struct {
    const char *search;
    BYTE flags;
    std::set<std::string> want;
  } table[] = {
      {"abc", 0, {"abc", "ABC", "xabcx"}},
      {"abc", kCase, {"abc", "xabcx"}},
      {"abc", kWhole, {"abc", "ABC"}},
      {"abc", 16, {"abc", "ABC"}},  // any form past 12 is the whole text
      {"a*c", 0, {"abc", "ABC", "a*c", "a?c", "xabcx", "aXbXc"}},
      {"a*c", kWhole | kCase, {"abc", "a*c", "a?c", "aXbXc"}},
      {"a*c", kLiteral, {"a*c"}},
      {"a?c", 0, {"abc", "ABC", "a*c", "a?c", "xabcx"}},
      {"a?c", kLiteral | kWhole, {"a?c"}},
      {"?", kLiteral | kWhole, {}},
      {"*", kLiteral, {"a*c"}},
      {"ab", kBegins, {"abc", "ABC", "abab"}},
      {"ab", kBegins | kCase, {"abc", "abab"}},
      {"c", kEnds, {"abc", "ABC", "a*c", "a?c", "aXbXc", "c"}},
      {"ABAB", kEnds, {"abab"}},
      {"X", 0, {"xabcx", "aXbXc"}},
      {"X", kCase, {"aXbXc"}},
      {"*", kWhole, {"abc", "ABC", "a*c", "a?c", "xabcx", "", "aXbXc", "abab", "ba", "c", none}},
      {"", 0, {"abc", "ABC", "a*c", "a?c", "xabcx", "", "aXbXc", "abab", "ba", "c", none}},
      {"", kWhole, {"", none}},
      {"", kLiteral | kBegins, {"abc", "ABC", "a*c", "a?c", "xabcx", "", "aXbXc", "abab", "ba", "c", none}},
      {"?", kWhole, {"c"}},
      {"?*", kWhole, {"abc", "ABC", "a*c", "a?c", "xabcx", "aXbXc", "abab", "ba", "c"}},
      {"a*b*", kWhole, {"abc", "ABC", "aXbXc", "abab"}},
      {"*b", kWhole, {"abab"}},
      {"b*a", kWhole, {"ba"}},
      {"*ab*ab*", kWhole, {"abab"}},
      {"**a**", 0, {"abc", "ABC", "a*c", "a?c", "xabcx", "aXbXc", "abab", "ba"}},
      {"a*b*c*d", kWhole, {}},
  };
  for (const auto &row : table)
    EXPECT_EQ(matched(row.search, row.flags), row.want) << "'" << row.search << "' flags " << int(row.flags);

  // Searches drawn from the names' characters and the wildcards, every flag
  // combination, against the definition.
  unsigned seed = 7;
  // A small generator with a fixed start, so each run tries the same 150 searches and a failure
  // can be repeated. The upper half is used because the low bits of such a generator repeat after
  // few steps.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const char alphabet[] = "abcXx*?";
  for (int round = 0; round < 150; ++round) {
    std::string text;
    // Lengths from 0 to 5. The 7 leaves out the terminating zero of the alphabet array.
    for (unsigned n = next() % 6; n > 0; --n) text += alphabet[next() % 7];
    // Values 0 to 15 reach every combination of the low four flag bits.
    const BYTE flags = BYTE(next() % 16);
    // The category without a name is tested as the empty text but expected under "(none)", the
    // same way `matched` reports it.
    std::set<std::string> want;
    for (size_t i = 0; i < names.size(); ++i)
      if (NameMatchesByDefinition(i + 1 == names.size() ? "" : names[i], text, flags))
        want.insert(i + 1 == names.size() ? none : names[i]);
    EXPECT_EQ(matched(text, flags), want) << "'" << text << "' flags " << int(flags);
  }
  zrdsClose(cube);
  opened_.pop_back();
}

TEST_F(CategoryQuery, HostileSearchTextsEndQuickly) {
  // Long names below the years' root. A search text of a million `*`
  // matches every one of them as one `*` does; a piece of a thousand
  // characters that each name nearly holds at a thousand places is looked
  // for in one pass over each name, and found in none.
  constexpr DWORD kFirst = 200000;
  constexpr int kLong = 600;
  const DWORD root = static_cast<DWORD>(db_->Value("SELECT root FROM dimensions WHERE id = 10"));
  TempSearchPath search;
  // SQLite's printf repeats the character up to the precision, so each of the 600 names is 2000
  // times `a`.
  CubeDb(search.Dir() + "/sales.mdc").Exec(Below(root, kFirst, kLong, "printf('%.2000c', 'a')"));
  WORD cube = Open("sales");
  ASSERT_NE(cube, 0) << Explain(0);
  zrdsTestLimitQueryReads(0);
  auto run = [&](const std::string &text, void **result) {
    Request r = Request().Op(101).Id(root).Id(0).Match(0, text, 0).End();
    return zrdsQueryEx(cube, 0, r.Bytes().data(), DWORD(r.Bytes().size()), 0, 0, result);
  };
  void *result = nullptr;
  // 1,040,000 stars stay a little under the request size of 1 << 20 = 1,048,576 bytes, which the
  // malformed request test exceeds by one.
  ASSERT_EQ(run(std::string(1040000, '*'), &result), 0) << Explain(cube);
  auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
  // Ids from 200000 on are the added categories; all 600 must match, whatever else the sample
  // contributes.
  EXPECT_EQ(std::count_if(b->ids, b->ids + b->count, [](DWORD id) { return id >= kFirst; }), kLong);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, b), 0);

  result = nullptr;
  // A piece of 1001 characters: 999 times `a`, any character, then `b`. A name of 2000 times `a`
  // agrees with it up to the last character at 1000 positions and holds no `b`, so none may be
  // found.
  ASSERT_EQ(run(std::string(999, 'a') + "?b", &result), 0) << Explain(cube);
  b = static_cast<ZRDS_QUERY_RESULT *>(result);
  EXPECT_EQ(std::count_if(b->ids, b->ids + b->count, [](DWORD id) { return id >= kFirst; }), 0);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, b), 0);
  zrdsClose(cube);
  opened_.pop_back();
}

TEST_F(CategoryQuery, ANameMatchStopsAtTheBoundOfItsWork) {
  // Two names of 200,000 and 150,011 characters below the years' root: all
  // `a`, and `a` with one `b` at 150,000. A piece of 100,001 characters
  // that the names nearly hold everywhere is found (or not) in one pass
  // over each name; a piece of `?` is tried a word of its positions at a
  // time, more work than the bound allows, and the request is refused once
  // its count reaches the bound rather than after the whole match.
  constexpr DWORD kFirst = 200000;
  const DWORD root = static_cast<DWORD>(db_->Value("SELECT root FROM dimensions WHERE id = 10"));
  TempSearchPath search;
  // Category 200000 gets the name without a `b`, 200001 the one with it: 150,000 + 1 + 10
  // characters.
  CubeDb(search.Dir() + "/sales.mdc")
      .Exec(Below(root, kFirst, 2,
                  "CASE i WHEN 0 THEN printf('%.200000c', 'a') ELSE printf('%.150000cb%.10c', 'a', 'a') END"));
  WORD cube = Open("sales");
  ASSERT_NE(cube, 0) << Explain(0);
  // Low enough for the one costly search to reach it, high enough for the other six to finish.
  constexpr DWORD kLimit = 20000;
  zrdsTestLimitQueryReads(kLimit);
  std::string pieces;
  // 50,000 times `a*`; with the closing `b` these are 50,001 pieces to find one after the other.
  for (int i = 0; i < 50000; ++i) pieces += "a*";
  // Only the second name has a `b`, with 150,000 characters before it, so pieces of 71 or 100,001
  // that end in `b` fit there. As an end match the same piece fails, because ten more `a` follow.
  // The last search would match too, but must be refused for its cost.
  const struct {
    const char *what;
    std::string search;
    BYTE flags;
    WORD rc;
    std::vector<DWORD> found;  // of the two long names
  } cases[] = {
      {"a plain piece of 100,001", std::string(100000, 'a') + "b", 0, 0, {kFirst + 1}},
      {"the same, the case folded", std::string(100000, 'A') + "B", 0, 0, {kFirst + 1}},
      {"the same as the end", std::string(100000, 'a') + "b", ZRDS_MATCH_ENDS, 0, {}},
      {"a piece of 71 holding ?", std::string(69, 'a') + "?b", 0, 0, {kFirst + 1}},
      {"a piece of 71 holding ?, found nowhere", std::string(68, 'a') + "b?b", 0, 0, {}},
      {"50,001 pieces", pieces + "b", 0, 0, {kFirst + 1}},
      {"100,000 ? and b", std::string(100000, '?') + "b", 0, ZRDS_E_NOT_SUPPORTED, {}},
  };
  for (const auto &c : cases) {
    Request r = Request().Op(101).Id(root).Id(0).Match(0, c.search, c.flags).End();
    void *result = nullptr;
    EXPECT_EQ(zrdsQueryEx(cube, 0, r.Bytes().data(), DWORD(r.Bytes().size()), 0, 0, &result), c.rc)
        << c.what << ": " << Explain(cube);
    // Read before the calls below, so the count still belongs to this query.
    const DWORD reads = zrdsTestLastQueryReads();
    if (c.rc) {
      EXPECT_EQ(result, nullptr) << c.what;
      EXPECT_NE(Explain(cube).find("reads more than " + std::to_string(kLimit) + " category rows"), std::string::npos)
          << c.what << ": " << Explain(cube);
      // The count that passed the bound was the match's last few words.
      EXPECT_LE(reads, kLimit + 16) << c.what;
    }
    // A refused request has no block; the remaining checks need one.
    if (!result) continue;
    auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
    std::vector<DWORD> found;
    // Keeps the answer's order and drops the sample's own categories.
    std::copy_if(b->ids, b->ids + b->count, std::back_inserter(found), [](DWORD id) { return id >= kFirst; });
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, b), 0);
  }
  zrdsTestLimitQueryReads(0);
  zrdsClose(cube);
  opened_.pop_back();
}

TEST_F(CategoryQuery, MemberQueryWalksTheTreeInPreOrder) {
  const DWORD all = N("All products");
  void *result = nullptr;
  // The first byte after the category chooses rollup children, the second is the depth: here the
  // category, its children and its grandchildren.
  Request r = Request().Op(155).Id(all).Byte(1).Byte(2).End();
  ASSERT_EQ(zrdsQueryEx(cube_, 0, r.Bytes().data(), DWORD(r.Bytes().size()), 0x1B078020, 0, &result), 0);
  auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
  // The expected walk, child lists read by SQL.
  std::vector<std::pair<DWORD, DWORD>> want;
  // Pre-order: a category is noted before its children, and each child's whole branch comes before
  // the next child. A std::function is used because the lambda calls itself.
  std::function<void(DWORD, DWORD, int)> walk = [&](DWORD id, DWORD parent, int depth) {
    want.emplace_back(id, parent);
    if (depth == 2) return;
    for (DWORD c : Sql("SELECT child FROM relations WHERE rollup = 1 AND parent = " + std::to_string(id) +
                       " ORDER BY seq"))
      walk(c, id, depth + 1);
  };
  // The start of the walk has no parent in the answer, so its partner is 0.
  walk(all, 0, 0);
  // With the code passed above, the second ids are expected in the second array.
  auto *seconds = static_cast<DWORD *>(b->arrays[1]);
  std::vector<std::pair<DWORD, DWORD>> got;
  for (DWORD i = 0; i < b->count; ++i) got.emplace_back(b->ids[i], seconds[i]);
  EXPECT_EQ(got, want);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, b), 0);

  std::vector<DWORD> ids;
  // Flag 0 follows the non-rollup relations, and depth 1 stops right below the start: only Brands
  // hangs there.
  ASSERT_EQ(Run(Request().Op(155).Id(all).Byte(0).Byte(1).End(), ids), 0);
  EXPECT_EQ(ids, (std::vector<DWORD>{all, N("Brands")})) << "the non-rollup flag follows the other children";
  // Depth 0 leaves the category alone.
  ASSERT_EQ(Run(Request().Op(155).Id(all).Byte(1).Byte(0).End(), ids), 0);
  EXPECT_EQ(ids, std::vector<DWORD>{all});
}

TEST_F(CategoryQuery, HiddenClassesNeverAppear) {
  const DWORD measures = N("Measures");
  // Status bit 256 marks the categories that class mask 0 hides; the SQL leaves out the same ones.
  const std::string sql = "SELECT child FROM relations r JOIN categories c ON c.id = r.child WHERE r.parent = " +
                          std::to_string(measures) + " AND (c.status & 256) = 0 ORDER BY r.seq";
  ASSERT_EQ(zrdsSetCategoryClass(cube_, 0), 0);
  EXPECT_EQ(Set(Request().Op(100).Id(measures).End()), Sql(sql));
  // A hidden category named directly gives an empty set and not an error.
  EXPECT_EQ(Set(Request().Op(105).Id(N("Margin")).End()), std::vector<DWORD>{});
  ASSERT_EQ(zrdsSetCategoryClass(cube_, ZRDS_CLASS_ALL), 0);
  // With all classes visible, exactly the two hidden measures come back in addition to the list
  // above.
  EXPECT_EQ(Set(Request().Op(100).Id(measures).End()).size(), Sql(sql).size() + 2);
}

TEST_F(CategoryQuery, ValueFiltersMatchSqlAggregates) {
  // The countries, each valued by its revenue (every other dimension at its
  // root, or the channel given), as GROUP BY over the facts finds them.
  const DWORD regions = N("All regions"), revenue = N("Revenue"), online = N("Online");
  // The level's id is looked up by its name; the join through kind 0 texts keeps other kinds of
  // text out.
  const DWORD country = DWORD(db_->Value("SELECT id FROM levels l JOIN texts t ON t.object = l.id AND t.kind = 0"
                                          " WHERE t.text = 'Country'"));
  // Makes a new request each time, because the builder's methods change the object they are called
  // on.
  auto countries = [&] { return Request().Op(ZRDS_Q_DESCENDANTS).Id(regions).Id(country); };
  std::vector<DWORD> order = Set(countries().End());
  ASSERT_GT(order.size(), 4u);
  // Per country: its value, none where no fact row holds it.
  auto values = [&](const std::string &where) {
    // Two queries with the same condition, grouping and order, so row i of the ids belongs to row
    // i of the sums. A country without fact rows gets no entry, which is how the helpers below
    // know a missing value.
    std::map<DWORD, double> out;
    std::vector<DWORD> ids = Sql("SELECT country FROM facts WHERE " + where + " GROUP BY country ORDER BY country");
    std::vector<double> sums = db_->Column("SELECT SUM(revenue) FROM facts WHERE " + where +
                                           " GROUP BY country ORDER BY country");
    for (size_t i = 0; i < ids.size(); ++i) out[ids[i]] = sums[i];
    return out;
  };
  // The condition "1" is true for each row, so the first map covers all channels.
  std::map<DWORD, double> all = values("1"), onlineOnly = values("channel = " + std::to_string(online));
  ASSERT_LT(onlineOnly.size(), order.size()) << "a country without online sales has no value there";
  // The expected members, in the set's order.
  auto pick = [&](const std::map<DWORD, double> &v, auto keep) {
    // Walks the unfiltered set, so the result keeps the set's order and not the order of the
    // values: a top filter selects members but does not sort them. Countries without a value are
    // skipped.
    std::vector<DWORD> out;
    for (DWORD id : order)
      if (v.count(id) && keep(id, v.at(id))) out.push_back(id);
    return out;
  };
  auto ranked = [&](const std::map<DWORD, double> &v, bool highest) {
    std::vector<std::pair<double, DWORD>> r;
    for (DWORD id : order)
      if (v.count(id)) r.push_back({v.at(id), id});
    // A stable sort, so countries with equal values stay in the set's order and the earlier one
    // wins a place.
    std::stable_sort(r.begin(), r.end(), [&](auto &a, auto &b) { return highest ? a.first > b.first : a.first < b.first; });
    return r;
  };
  auto top = [&](const std::map<DWORD, double> &v, size_t n, bool highest) {
    auto r = ranked(v, highest);
    std::set<DWORD> chosen;
    // With fewer valued countries than n, all of them are chosen.
    for (size_t i = 0; i < std::min(n, r.size()); ++i) chosen.insert(r[i].second);
    return pick(v, [&](DWORD id, double) { return chosen.count(id) != 0; });
  };
  auto share = [&](const std::map<DWORD, double> &v, double percent, bool highest) {
    double total = 0, sum = 0;
    for (auto &[id, value] : v) total += value;
    std::set<DWORD> chosen;
    // Adds up values from the chosen end until the share is reached, and the member that reaches
    // it still belongs. With 50, 30 and 20 at 60 per cent, 50 is not enough and 80 is, so two are
    // chosen.
    for (auto &[value, id] : ranked(v, highest)) {
      chosen.insert(id);
      sum += value;
      if (sum >= total * percent / 100) break;
    }
    return pick(v, [&](DWORD id, double) { return chosen.count(id) != 0; });
  };
  // A value that really occurs, so the equal case has at least one match. The index comes from the
  // number of countries, so more than half of them must have revenue.
  double middle = ranked(all, true)[order.size() / 2].first;
  struct Case {
    const char *what;
    Request request;
    std::vector<DWORD> expected;
  };
  // The filter codes carry no number themselves; how many or how much is in `counts`, in the same
  // order. The range case gives an upper limit first and then a lower one, both inclusive.
  const Case cases[] = {
      {"top 3", countries().Clause(regions, revenue).Op(ZRDS_Q_TOP).Byte(1).End(), top(all, 3, true)},
      {"bottom 2", countries().Clause(regions, revenue).Op(ZRDS_Q_BOTTOM).Byte(1).End(), top(all, 2, false)},
      {"top 50 per cent", countries().Clause(regions, revenue).Op(ZRDS_Q_TOP_SHARE).Byte(1).End(),
       share(all, 50, true)},
      {"bottom 30 per cent", countries().Clause(regions, revenue).Op(ZRDS_Q_BOTTOM_SHARE).Byte(1).End(),
       share(all, 30, false)},
      {"above", countries().Clause(regions, revenue).Compare(ZRDS_Q_VALUE_RANK, middle, 12).End(),
       pick(all, [&](DWORD, double v) { return v > middle; })},
      {"at most", countries().Clause(regions, revenue).Compare(ZRDS_Q_VALUE_RANK, middle, 16).End(),
       pick(all, [&](DWORD, double v) { return v <= middle; })},
      {"equal", countries().Clause(regions, revenue).Compare(ZRDS_Q_VALUE_RANK, middle, 14).End(),
       pick(all, [&](DWORD, double v) { return v == middle; })},
      {"between", countries().Clause(regions, revenue).Compare(ZRDS_Q_VALUE_RANK, middle * 2, 16)
                      .Compare(ZRDS_Q_VALUE_RANGE, middle / 2, 13).End(),
       pick(all, [&](DWORD, double v) { return v <= middle * 2 && v >= middle / 2; })},
      // A missing value is never among the lowest and passes no comparison.
      {"bottom 2 online", countries().Clause(regions, revenue, {online}).Op(ZRDS_Q_BOTTOM).Byte(1).End(),
       top(onlineOnly, 2, false)},
      {"online below anything", countries().Clause(regions, revenue, {online}).Compare(ZRDS_Q_VALUE_RANK, 1e15, 17).End(),
       pick(onlineOnly, [](DWORD, double) { return true; })},
  };
  // One entry per case, by position: members for top and bottom, per cent for the shares, 0 where
  // a comparison needs no count. Adding or moving a case means doing the same here.
  const INT32 counts[] = {3, 2, 50, 30, 0, 0, 0, 0, 2, 0};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The count opens the request, as the converter writes it.
    Request request = Request().Count(counts[i]);
    std::vector<BYTE> bytes = cases[i].request.Bytes();
    // The case's own bytes follow the count, including its end code, so no End is added.
    for (BYTE b : bytes) request.Byte(b);
    EXPECT_EQ(Set(request), cases[i].expected) << cases[i].what;
  }
  EXPECT_EQ(Set(countries().End()), order) << "a request without a clause is not filtered";
}

TEST_F(CategoryQuery, MalformedRequestsFailWholeNamingTheByte) {
  const DWORD bikes = N("Bikes");
  struct Case {
    const char *what;
    Request request;
    WORD error;
    const char *detail;
  };
  // Byte positions count from 0. Code 105 with its category takes bytes 0 to 4, so what follows
  // starts at 5. In the match case, 121 is at 5, its id at 6 to 9 and its kind at 10 and 11, hence
  // 12. The clause case has two tuples at 5 and 10 and their end at 15, so its missing filter code
  // is noticed at 16.
  const std::vector<Case> cases = {
      {"unknown code", Request().Op(105).Id(bikes).Op(99).End(), ZRDS_E_BAD_REQUEST, "unknown code 99 at byte 5"},
      {"truncated operand", Request().Op(105).Byte(1).Byte(2), ZRDS_E_BAD_REQUEST, "truncated operand"},
      {"underflow", Request().Op(105).Id(bikes).Op(111).End(), ZRDS_E_BAD_REQUEST, "no set on the stack at byte 5"},
      {"leftover sets", Request().Op(105).Id(bikes).Op(105).Id(bikes).End(), ZRDS_E_BAD_REQUEST,
       "2 sets left at the end at byte 10"},
      {"no set at the end", Request().End(), ZRDS_E_BAD_REQUEST, "0 sets left"},
      {"no end", Request().Op(105).Id(bikes), ZRDS_E_BAD_REQUEST, "the request has no end at byte 5"},
      {"bytes after the end", Request().Op(105).Id(bikes).End().Byte(0), ZRDS_E_BAD_REQUEST, "bytes follow"},
      {"nested reference", Request().Op(105).Id(bikes).Op(29).End(), ZRDS_E_BAD_REQUEST, "nested"},
      {"match without its text", Request().Op(105).Id(bikes).Op(121).Id(0).Word(0).Op(124).Byte(0).Op(141).End(),
       ZRDS_E_BAD_REQUEST, "code 122 expected at byte 12"},
      {"text without its end", Request().Op(105).Id(bikes).Op(121).Id(0).Word(0).Op(122).Byte('a'),
       ZRDS_E_BAD_REQUEST, "the search text has no end"},
      {"unknown category", Request().Op(100).Id(77777).End(), ZRDS_E_UNKNOWN_ID, "category 77777 at byte 0"},
      {"unknown level", Request().Op(101).Id(bikes).Id(7).End(), ZRDS_E_UNKNOWN_ID, "level 7 at byte 0"},
      {"open value clause", Request().Op(105).Id(bikes).Op(28).End(), ZRDS_E_BAD_REQUEST, "truncated operand"},
      {"comparison alone", Request().Op(105).Id(bikes).Op(132).End(), ZRDS_E_BAD_REQUEST,
       "code 132 outside a value clause at byte 5"},
      {"clause without its code", Request().Op(105).Id(bikes).Clause(bikes, N("Revenue")).End(), ZRDS_E_BAD_REQUEST,
       "a value clause without its filter code at byte 16"},
      {"top without a count", Request().Op(105).Id(bikes).Clause(bikes, N("Revenue")).Op(143).Byte(1).End(),
       ZRDS_E_BAD_REQUEST, "code 143 without a count"},
      {"fractional count", Request().Op(22).Real(2.5).Op(128).Byte(1).Op(105).Id(bikes).End(), ZRDS_E_BAD_REQUEST,
       "the count is no whole number"},
      {"count without 128", Request().Op(22).Int(3).Op(105).End(), ZRDS_E_BAD_REQUEST, "code 128 expected"},
      {"unknown comparison", Request().Op(105).Id(bikes).Clause(bikes, N("Revenue")).Compare(131, 1, 99).End(),
       ZRDS_E_BAD_REQUEST, "unknown comparison 99"},
      {"not a measure", Request().Op(105).Id(bikes).Clause(bikes, bikes).Op(143).Byte(1).End(), ZRDS_E_UNKNOWN_ID,
       "measure"},
      {"refine mode 3", Request().Op(105).Id(bikes).Op(117).Id(0).Id(4).End(), ZRDS_E_NOT_SUPPORTED, "117"},
  };
  for (const Case &c : cases) {
    std::vector<DWORD> ids;
    EXPECT_EQ(Run(c.request, ids), c.error) << c.what;
    // Only a part of the message is compared, so its wording around that part may change.
    EXPECT_NE(Explain(cube_).find(c.detail), std::string::npos) << c.what << ": " << Explain(cube_);
  }
  Request deep;
  // Sixty-five sets pushed without a join, one more than the stack takes. The message must name
  // the stack limit and not the sets left at the end.
  for (int i = 0; i < 65; ++i) deep.Op(105).Id(bikes);
  std::vector<DWORD> ids;
  EXPECT_EQ(Run(deep.End(), ids), ZRDS_E_BAD_REQUEST);
  EXPECT_NE(Explain(cube_).find("more than 64 sets"), std::string::npos);

  // One byte more than 1 << 20.
  std::vector<BYTE> huge((1u << 20) + 1, 110);
  void *result = nullptr;
  EXPECT_EQ(zrdsQueryEx(cube_, 0, huge.data(), DWORD(huge.size()), 0, 0, &result), ZRDS_E_BAD_REQUEST);
  EXPECT_EQ(zrdsQueryEx(cube_, 0, nullptr, 4, 0, 0, &result), ZRDS_E_ARGUMENT);
  // The address of a local variable was never handed out as a block; the call has to answer with
  // an error and must not try to free it.
  int local = 0;
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, &local), ZRDS_E_UNKNOWN_OBJECT);
}

// Everything a cube answers about a category by the single calls, under
// both class masks.
std::string Answers(WORD cube, DWORD id) {
  // Return codes are part of the text and the outputs start at zero, so unknown ids compare as
  // well as known ones. The loop ends with all classes visible, and the cube keeps that mask
  // afterwards.
  std::string out;
  for (DWORD mask : {DWORD{0}, DWORD{ZRDS_CLASS_ALL}}) {
    EXPECT_EQ(zrdsSetCategoryClass(cube, mask), 0);
    ZRDS_CATEGORY rec{};
    WORD rc = zrdsGetCategory(cube, id, &rec);
    out += "rc " + std::to_string(rc) + " level " + std::to_string(rec.levelId) + " status " +
           std::to_string(rec.status) + " counts " + std::to_string(rec.childCount) + "/" +
           std::to_string(rec.stepchildCount) + "/" + std::to_string(rec.parentCount) + "/" +
           std::to_string(rec.stepparentCount);
    for (BYTE rollup : {0, 1})
      for (auto call : {zrdsGetChildren, zrdsGetParents}) {
        // Room for 64 relatives, the capacity passed to the call.
        DWORD ids[64];
        WORD count = 0;
        out += "; rc " + std::to_string(call(cube, id, ids, 64, rollup, &count)) + ":";
        for (WORD i = 0; i < count; ++i) out += " " + std::to_string(ids[i]);
      }
    // Kinds 0 to 2 are the ones a query can return; 3 goes beyond them.
    for (WORD kind : {0, 1, 2, 3}) {
      WORD length = 0;
      out += "; text " + std::to_string(zrdsGetTextLength(cube, id, kind, &length)) + " " + std::to_string(length);
    }
    out += " | ";
  }
  return out;
}

TEST_F(CategoryQuery, TheHeldHierarchyAnswersAsTheFile) {
  // Rows a plain walk must get right: a sequence tie, a calculated child, a
  // status beyond 32 bits, relations to and from ids that are no category,
  // a relation neither rollup nor other, texts of kinds with and without bits.
  TempSearchPath search;
  const DWORD all = N("All products"), road = N("Road");
  const std::string a = std::to_string(all);
  {
    CubeDb file(search.Dir() + "/sales.mdc");
    // Ties: 500001 and 500003 share sequence number 2 below 500000. The status 4294967552 is 2^32
    // + 256, so its low 32 bits are 256, the hidden bit. 999999 appears only as a child and 888888
    // only as a parent. The relation to 500002 carries 2 where others have 0 or 1.
    file.Exec("INSERT INTO categories (id, dimension, level, status) VALUES (500000, 11, 110, 0),"
              " (500001, 11, 111, 256), (500002, 11, 111, 0), (500003, 11, 111, 4294967552);"
              "INSERT INTO relations VALUES (" + a + ", 500000, 1, 1), (500000, 500001, 1, 2),"
              " (500000, 500003, 1, 2), (500000, 500002, 2, 1), (500000, 999999, 1, 1), (888888, 500000, 1, 1),"
              " (500002, 500000, 0, 0), (" + a + ", 500002, 0, 7);"
              "INSERT INTO texts VALUES (500000, 0, 'Odd'), (500000, 3, 'x'), (500000, 10, 'y'), (500001, 2, 'z');");
  }
  std::vector<DWORD> ids = Ids(CubeDb(search.Dir() + "/sales.mdc").Column("SELECT id FROM categories"));
  // Also asks for ids that the query above does not have to return: 10 is the years dimension, and
  // 888888 and 999999 occur only in relations.
  for (DWORD other : {1u, 10u, 888888u, 999999u}) ids.push_back(other);

  // Two handles on the same file. Only `held` runs a category query before the comparison, so any
  // difference between the two comes from what that query made the cube keep.
  WORD fromFile = Open("sales"), held = Open("sales");
  ASSERT_NE(fromFile, 0);
  ASSERT_NE(held, 0);
  void *result = nullptr;
  // Walks the whole product tree and matches names, with all arrays asked for, to touch records,
  // relations and texts alike. "Odd" contains the letter, so 500000 must be found.
  Request r = Request().Op(101).Id(all).Id(0).Match(0, "O", 0).End();
  ASSERT_EQ(zrdsQueryEx(held, 0, r.Bytes().data(), DWORD(r.Bytes().size()), kAllArrays, 0, &result), 0);
  auto *b = static_cast<ZRDS_QUERY_RESULT *>(result);
  EXPECT_NE(std::find(b->ids, b->ids + b->count, 500000u), b->ids + b->count);
  EXPECT_EQ(zrdsDestroyAllocatedObject(held, ZRDS_OBJECT_QUERY_RESULT, b), 0);
  // Stops at the first difference, since one wrong row could otherwise repeat for hundreds of ids.
  for (DWORD id : ids) ASSERT_EQ(Answers(held, id), Answers(fromFile, id)) << id;

  // A cube opened again reads the file as it is now.
  zrdsClose(held);
  opened_.erase(std::find(opened_.begin(), opened_.end(), held));
  // Written while `held` is closed, so the next open has to see it. Sequence number 0 is meant to
  // place the new product first among Road's children, which the check on ids[0] relies on.
  CubeDb(search.Dir() + "/sales.mdc")
      .Exec("INSERT INTO categories (id, dimension, level) VALUES (500010, 11, 112);"
            "INSERT INTO relations VALUES (" + std::to_string(road) + ", 500010, 1, 0);");
  held = Open("sales");
  ASSERT_NE(held, 0);
  r = Request().Op(100).Id(road).End();
  ASSERT_EQ(zrdsQueryEx(held, 0, r.Bytes().data(), DWORD(r.Bytes().size()), 0, 0, &result), 0);
  b = static_cast<ZRDS_QUERY_RESULT *>(result);
  ASSERT_GT(b->count, 0u);
  EXPECT_EQ(b->ids[0], 500010u);
  EXPECT_EQ(zrdsDestroyAllocatedObject(held, ZRDS_OBJECT_QUERY_RESULT, b), 0);
}

TEST_F(CategoryQuery, BlocksLeftOpenGoWithTheCube) {
  void *result = nullptr;
  Request r = Request().Op(105).Id(N("Bikes")).End();
  // Deliberately not released here: closing the cube in TearDown must free the block with all its
  // arrays and texts.
  ASSERT_EQ(zrdsQueryEx(cube_, 0, r.Bytes().data(), DWORD(r.Bytes().size()), kAllArrays, 0, &result), 0);
  // Freed by the close of the fixture; LeakSanitizer would report otherwise.
  EXPECT_EQ(static_cast<ZRDS_QUERY_RESULT *>(result)->count, 1u);
}

}  // namespace
}  // namespace zrdstest
