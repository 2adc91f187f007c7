// The schema-rowset reader: the row layout every column is bound with, the
// records made from rows (null columns, number texts, member-type bits), the
// maximum count, chunked fetching, the accessor retry, and the MDX name
// helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MemoryRowset.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplSchema.h"

using namespace vqole;

namespace {

TEST(SchemaReader, ColumnRoomByTypeAndSize) {
  struct Case {
    DBTYPE type;
    DBLENGTH size;
    DBLENGTH room;
  };
  // An unknown size gets 5000 whatever the type. Bytes need two characters each, so 10 becomes 20,
  // and 9000 would be 18000 but stops at 10000. Strings keep their size up to 5000, and a variant
  // gets 5000 because its 16 bytes say nothing about the length of its text. Numbers get 32 and
  // timestamps and GUIDs 64, room for their text form.
  const Case cases[] = {
      {DBTYPE_WSTR, kUnknownColumnSize, 5000}, {DBTYPE_I4, kUnknownColumnSize, 5000},
      {DBTYPE_BYTES, 10, 20},                  {DBTYPE_BYTES, 9000, 10000},
      {DBTYPE_WSTR, 100, 100},                 {DBTYPE_STR, 9000, 5000},
      {DBTYPE_I4, 4, 32},                      {DBTYPE_UI8, 8, 32},
      {DBTYPE_DBTIMESTAMP, 16, 64},            {DBTYPE_GUID, 16, 64},
      {DBTYPE_VARIANT, 16, 5000},
  };
  for (const Case &c : cases) EXPECT_EQ(zrdsplColumnMaxLength(c.type, c.size), c.room) << c.type << " " << c.size;
}

TEST(SchemaReader, BlocksLieOneAfterTheOtherOnEightByteBounds) {
  DBCOLUMNINFO cols[3]{};
  cols[0] = {nullptr, nullptr, 1, 0, 4, DBTYPE_I4, 0, 0, {}};       // 32 bytes of text
  cols[1] = {nullptr, nullptr, 2, 0, 3, DBTYPE_WSTR, 0, 0, {}};     // 3
  // The ordinal jumps from 2 to 5 so that a binding numbered by its array index would be caught.
  cols[2] = {nullptr, nullptr, 5, 0, 10, DBTYPE_BYTES, 0, 0, {}};   // 20
  std::vector<DBBINDING> b;
  DBLENGTH size = zrdsplLayoutColumns(cols, 3, b);
  ASSERT_EQ(b.size(), 3u);
  const DBLENGTH starts[] = {0, 48, 64};  // 0+32+10 -> 48, 48+3+10 -> 64
  // A block holds the length at its start, the status at 4 and the text at 10. Each column is
  // bound as DBTYPE_STR whatever its own type, so the provider does the conversion and the reader
  // sees only text.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b[i].obLength, starts[i]);
    EXPECT_EQ(b[i].obStatus, starts[i] + 4);
    EXPECT_EQ(b[i].obValue, starts[i] + 10);
    EXPECT_EQ(b[i].wType, DBTYPE_STR);
    EXPECT_EQ(b[i].iOrdinal, cols[i].iOrdinal);
  }
  EXPECT_EQ(size, 96u);  // 64+20+10 -> 96
}

TEST(SchemaReader, BracketedNamesCannotEndTheBracket) {
  struct Case {
    const char *name;
    const char *mdx;
  };
  // Doubling each "]" keeps the name from closing its bracket early: "a]; DROP" stays one name. A
  // null name gives empty brackets.
  const Case cases[] = {{"Sales", "x[Sales]"}, {nullptr, "x[]"}, {"a]; DROP", "x[a]]; DROP]"}, {"]]", "x[]]]]]"}};
  for (const Case &c : cases) {
    // Starting from "x" shows that the helper appends and leaves the text before it alone.
    std::string mdx = "x";
    zrdsplAppendBracketed(mdx, c.name);
    EXPECT_EQ(mdx, c.mdx);
  }
}

TEST(SchemaReader, KindPrefixes) {
  std::string name = "[Time].[2024]";
  CZRDSPLDatabase::m_AddKindPrefix(6, name);
  EXPECT_EQ(name, "6[Time].[2024]");
  // The odd start value shows that the kind is written even when the name carries none, as in the
  // later calls.
  WORD kind = 99;
  CZRDSPLDatabase::m_SplitKindPrefix(&kind, name);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(name, "[Time].[2024]");
  CZRDSPLDatabase::m_SplitKindPrefix(&kind, name);  // a bracket carries no kind
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(name, "[Time].[2024]");
  // Whatever stands before the first bracket is removed, but only a number counts as a kind, so
  // "x" is lost and the kind is 0.
  std::string odd = "x[A]";
  CZRDSPLDatabase::m_SplitKindPrefix(&kind, odd);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(odd, "[A]");
}

// A rowset over memory rows that counts GetNextRows calls and refuses
// accessors over more than `maxBindings` columns.
class ProbeRowset : public IRowset, public IAccessor, public IColumnsInfo {
 public:
  ProbeRowset(std::vector<MemoryRowset::Column> cols, size_t maxBindings)
      : inner_(new MemoryRowset(std::move(cols))), maxBindings_(maxBindings) {}
  // The probe owns one reference to the inner rowset, taken over from new, and gives it back here.
  ~ProbeRowset() { inner_->Release(); }
  void AddRow(std::vector<MemoryRowset::Value> row) { inner_->AddRow(std::move(row)); }

  // All three interfaces derive from IUnknown, so IUnknown is answered through IRowset: a direct
  // cast would be ambiguous, and COM expects the same pointer for it each time.
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (iid == IID_IRowset || iid == IID_IUnknown) *object = static_cast<IRowset *>(this);
    else if (iid == IID_IAccessor) *object = static_cast<IAccessor *>(this);
    else if (iid == IID_IColumnsInfo) *object = static_cast<IColumnsInfo *>(this);
    else return E_NOINTERFACE;
    return S_OK;
  }
  // The probe lives on the test's stack, so counts are fixed and Release never deletes; the reader
  // may release it as often as it likes.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetNextRows(HCHAPTER c, DBROWOFFSET s, DBROWCOUNT n, DBCOUNTITEM *o, HROW **h) override {
    // Calls that obtain no rows count too, as the expected numbers in MaximumAndChunks include the
    // last, empty one.
    ++fetches;
    return inner_->GetNextRows(c, s, n, o, h);
  }
  HRESULT GetData(HROW r, HACCESSOR a, void *d) override { return inner_->GetData(r, a, d); }
  HRESULT ReleaseRows(DBCOUNTITEM n, const HROW *r, DBROWOPTIONS *o, DBREFCOUNT *c, DBROWSTATUS *s) override {
    return inner_->ReleaseRows(n, r, o, c, s);
  }
  HRESULT RestartPosition(HCHAPTER c) override { return inner_->RestartPosition(c); }
  HRESULT CreateAccessor(DBACCESSORFLAGS f, DBCOUNTITEM n, const DBBINDING *b, DBLENGTH size, HACCESSOR *a,
                         DBBINDSTATUS *s) override {
    // The refusal comes before the inner rowset is asked, so the reader has to try again with
    // fewer bindings.
    if (n > maxBindings_) return DB_E_ERRORSOCCURRED;
    return inner_->CreateAccessor(f, n, b, size, a, s);
  }
  HRESULT ReleaseAccessor(HACCESSOR a, DBREFCOUNT *c) override { return inner_->ReleaseAccessor(a, c); }
  HRESULT GetColumnInfo(DBORDINAL *n, DBCOLUMNINFO **i, OLECHAR **s) override { return inner_->GetColumnInfo(n, i, s); }

  int fetches = 0;

 private:
  MemoryRowset *inner_;
  size_t maxBindings_;
};

// LEVEL_NUMBER is a string column so that odd number texts can be fed in. The lower-case
// member_caption must still find its field, and NOT_A_COLUMN must be passed over without
// disturbing the others.
std::vector<MemoryRowset::Column> MemberColumns() {
  return {{"MEMBER_UNIQUE_NAME", DBTYPE_WSTR, 200},
          {"HIERARCHY_UNIQUE_NAME", DBTYPE_WSTR, 200},
          {"LEVEL_NUMBER", DBTYPE_STR, 20},
          {"MEMBER_TYPE", DBTYPE_I4, 4},
          {"CHILDREN_CARDINALITY", DBTYPE_UI4, 4},
          {"member_caption", DBTYPE_WSTR, kUnknownColumnSize},
          {"NOT_A_COLUMN", DBTYPE_WSTR, 10}};
}

// A bad index or a record of another class throws, which fails the test instead of reading a wrong
// object.
const CZRDSPLObject &Member(const CZRDSPLDatabase::RecordList &list, size_t i) {
  return dynamic_cast<const CZRDSPLObject &>(*list.at(i));
}

TEST(SchemaReader, MemberRowsFillTheirRecords) {
  ProbeRowset rows(MemberColumns(), 99);
  // std::monostate stands for a null column, which must leave an empty text or a zero and not a
  // value from the row before.
  rows.AddRow({std::string("[A]"), std::monostate{}, std::string("12abc"), int64_t{3}, int64_t{70000}, std::string("A"),
               std::string("x")});
  rows.AddRow({std::string("[B]"), std::string("[H]"), std::monostate{}, int64_t{4}, std::monostate{},
               std::monostate{}, std::string("x")});
  rows.AddRow({std::string("[C]"), std::string("[H]"), std::string(" -2"), int64_t{1}, int64_t{5}, std::string("C"),
               std::string("x")});
  CZRDSPLDatabase model(nullptr);
  CZRDSPLDatabase::RecordList list;
  WORD count = 0;
  ASSERT_EQ(model.m_FetchObjList(&rows, ZRDSPL_TYPE_MEMBER, ZRDSPL_MAX_CHILD_RETRIEVE, &count, list), S_OK);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(list.size(), 3u);
  const CZRDSPLObject &a = Member(list, 0), &b = Member(list, 1), &c = Member(list, 2);
  EXPECT_EQ(a.m_strUniqueName, "[A]");
  EXPECT_EQ(a.m_strHierarchyUniqueName, "");  // null column
  EXPECT_EQ(a.m_nLevelNumber, 12);            // "12abc"
  EXPECT_EQ(DWORD{a.m_rec.status}, 0x2u);            // a measure
  // The child count is a 16-bit field and keeps the low bits: 70000 - 65536 = 4464.
  EXPECT_EQ(WORD{a.m_rec.childCount}, static_cast<WORD>(70000));
  EXPECT_EQ(a.m_strCaption, "A");
  EXPECT_EQ(b.m_nLevelNumber, 0);             // null number
  EXPECT_EQ(DWORD{b.m_rec.status}, 0x100u);          // a formula
  EXPECT_EQ(b.m_strCaption, "");
  // The leading blank in " -2" is skipped and the sign is kept.
  EXPECT_EQ(c.m_nLevelNumber, -2);
  EXPECT_EQ(DWORD{c.m_rec.status}, 0u);
  EXPECT_EQ(c.m_nKind, ZRDSPL_KIND_MEMBER);
}

TEST(SchemaReader, MaximumAndChunks) {
  struct Case {
    int rows;
    WORD maximum;
    WORD count;
    int fetches;
  };
  // Rows come in chunks of 64, and reading goes on until a call obtains none or the maximum is
  // reached. 65 rows therefore take three calls, obtaining 64, 1 and 0.
  const Case cases[] = {
      {5, 1, 1, 1},                              // stops inside the first chunk
      {5, ZRDSPL_MAX_CHILD_RETRIEVE, 5, 2},
      {64, ZRDSPL_MAX_CHILD_RETRIEVE, 64, 2},    // the second call obtains none
      {65, ZRDSPL_MAX_CHILD_RETRIEVE, 65, 3},
      {0, ZRDSPL_MAX_CHILD_RETRIEVE, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, maximum " << c.maximum);
    ProbeRowset rows({{"CUBE_NAME", DBTYPE_WSTR, 50}}, 99);
    for (int i = 0; i < c.rows; ++i) rows.AddRow({std::string("C") + std::to_string(i)});
    CZRDSPLDatabase model(nullptr);
    CZRDSPLDatabase::RecordList list;
    WORD count = 0;
    ASSERT_EQ(model.m_FetchObjList(&rows, ZRDSPL_TYPE_CUBE, c.maximum, &count, list), S_OK);
    EXPECT_EQ(count, c.count);
    ASSERT_EQ(list.size(), c.count);
    EXPECT_EQ(rows.fetches, c.fetches);
    if (c.count > 0) {
      // Names carry their row index, so the last one shows that no row was skipped or repeated
      // across chunks.
      EXPECT_EQ(dynamic_cast<CZRDSPLCube &>(*list.back()).CUBE_NAME, "C" + std::to_string(c.count - 1));
    }
  }
}

TEST(SchemaReader, AccessorRetryDropsTrailingColumns) {
  // Three columns meet a limit of two bindings, so the first accessor is refused and the reader
  // succeeds once the last column is left out.
  ProbeRowset rows({{"CUBE_NAME", DBTYPE_WSTR, 50}, {"CATALOG_NAME", DBTYPE_WSTR, 50}, {"CUBE_TYPE", DBTYPE_WSTR, 50}},
                   2);
  rows.AddRow({std::string("Sales"), std::string("sales"), std::string("CUBE")});
  CZRDSPLDatabase model(nullptr);
  CZRDSPLDatabase::RecordList list;
  WORD count = 0;
  // Losing a column is not an error: the call still returns S_OK, and the field left unbound stays
  // empty.
  ASSERT_EQ(model.m_FetchObjList(&rows, ZRDSPL_TYPE_CUBE, ZRDSPL_MAX_CHILD_RETRIEVE, &count, list), S_OK);
  ASSERT_EQ(count, 1);
  auto &cube = dynamic_cast<CZRDSPLCube &>(*list[0]);
  EXPECT_EQ(cube.CUBE_NAME, "Sales");
  EXPECT_EQ(cube.CATALOG_NAME, "sales");
  EXPECT_EQ(cube.CUBE_TYPE, "");  // the dropped column
}

}  // namespace
