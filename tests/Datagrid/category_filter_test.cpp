// Category filters and value filters written as request byte code: every
// row of the filter tables, byte for byte, and the runs that send nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "CategoryFilter.h"
#include "ServerQuery.h"
#include "ValueFilter.h"
#include "cube/entity_testbed.h"
#include "zrds32_test.h"

using namespace entity_test;

namespace {

// Ids the tests expect to find in the fixture's model. The first group is looked up as categories,
// the second as levels.
constexpr DWORD kAllProducts = 1035, kBikes = 1036, kParts = 1037, kRoad = 1039, kRB100 = 1048, kAllYears = 1000,
                kRevenue = 1098;
constexpr DWORD kLevelLine = 110, kLevelType = 111;

// Expected bytes, written field by field little-endian.
struct Code {
  // Each call below appends here and returns the same object, so a chain reads in stream order.
  std::vector<BYTE> v;
  Code &b(BYTE x) {
    v.push_back(x);
    return *this;
  }
  Code &u(DWORD x) {
    // Low byte first whatever the host's byte order: 1035 is 0x040B and gives 11, 4, 0, 0.
    for (int i = 0; i < 4; ++i) v.push_back(BYTE(x >> (8 * i)));
    return *this;
  }
  Code &s(WORD x) {
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
    return *this;
  }
  Code &text(const char *t) {
    // The extra 1 copies the terminating zero, so "Road" takes five bytes.
    v.insert(v.end(), t, t + std::strlen(t) + 1);
    return *this;
  }
  // The 14-byte constants: status 1, a zero byte, kind, scale, 8 value bytes.
  Code &integer(int32_t x) {
    // Kind 1 and scale 0. The value fills the low four bytes and the high four are zero, so a
    // negative number would not be sign-extended here.
    b(1).b(0).s(1).s(0).u(DWORD(x)).u(0);
    return *this;
  }
  Code &real(double x) {
    uint64_t bits;
    // Copying the bits avoids any conversion. 1500.5 is 0x4097720000000000, so its low half is
    // written as four zero bytes and its high half as 0, 0x72, 0x97, 0x40, with kind 3 and scale 9
    // ahead of them.
    std::memcpy(&bits, &x, 8);
    b(1).b(0).s(3).s(9).u(DWORD(bits)).u(DWORD(bits >> 32));
    return *this;
  }
  Code &then(const Code &other) {
    // The other object must not be this one: inserting a vector's own range into itself is
    // undefined.
    v.insert(v.end(), other.v.begin(), other.v.end());
    return *this;
  }
};

class CategoryFilterTest : public EntityTest {
 protected:
  CFilterFactory &Filters() { return *model.loader.GetFilterFactory(); }
  CCategory *Cat(DWORD id) { return model.loader.GetCategory(id, FALSE); }
  CLevel *Level(DWORD id) { return model.loader.GetLevel(id, FALSE); }
  // Writes the element into a new stream; the bytes and the answer.
  static std::pair<std::vector<BYTE>, BOOL> Write(CFilterElement &element) {
    // The bytes are copied out before the stream goes, and they are returned on failure too, so a
    // test can check what a refused write leaves behind.
    CZRByteStream stream(20);
    BOOL ok = element.WriteByteCode(stream);
    return {Bytes(stream), ok};
  }

  EntityModel model;
};

TEST_F(CategoryFilterTest, HierarchyFiltersWriteTheirRowOfTheTable) {
  // Used only by the "17 hierarchy" row, which expects 0 for both operands: neither the 77 given
  // here nor a root category appears in the code.
  CHierarchy *pHierarchy = Datagrid::CPrivateHeapMemberFactory().MakeMember<CHierarchy>(77, nullptr);
  CZRDSEntityInterface hierarchy;
  hierarchy.SetEntity(pHierarchy);
  struct Case {
    const char *what;
    CCategoryFilter *filter;
    Code expected;
    BOOL ok;
  };
  // Rows built on a level or on the dimension expect this id where a category row expects the
  // category's own.
  const DWORD root = kAllProducts;
  // Operand order in the stream can differ from argument order. "8 depths" passes 1, 3 and expects
  // 3, 1; "8 bounds" passes the category before the level and expects the level first, with 0 for
  // a missing level. Modes 8 and 11 on a level expand to two selections joined by 113. The last
  // four rows are refused and must leave the stream empty.
  Case cases[] = {
      {"1 category", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 1), Code().b(105).u(kBikes).b(112), 1},
      {"1 level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 1),
       Code().b(101).u(root).u(kLevelType).b(112), 1},
      {"2", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 2), Code().b(100).u(kBikes), 1},
      {"3", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 3), Code().b(150).u(kBikes), 1},
      {"5", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 5), Code().b(103).u(kBikes), 1},
      {"6", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 6), Code().b(152).u(kBikes), 1},
      {"8 bounds", Filters().CreateHierarchyFilterWithBounds(Cat(kAllProducts), 8, Cat(kRoad), Level(112)),
       Code().b(105).u(kAllProducts).b(157).u(112).u(kRoad), 1},
      {"8 bounds, no level", Filters().CreateHierarchyFilterWithBounds(Cat(kAllProducts), 8, Cat(kRoad), nullptr),
       Code().b(105).u(kAllProducts).b(157).u(0).u(kRoad), 1},
      {"8 depths", Filters().CreateHierarchyFilterWithDepths(Cat(kBikes), 8, 1, 3), Code().b(154).u(kBikes).b(3).b(1),
       1},
      {"8 plain", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 8), Code().b(101).u(kBikes).u(0), 1},
      {"8 with level", Filters().CreateHierarchyFilter(Cat(kBikes), 8, Level(112)), Code().b(101).u(kBikes).u(112), 1},
      {"8 level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 8),
       Code().b(102).u(root).u(0).b(102).u(root).u(kLevelType).b(113), 1},
      {"10", Filters().CreateHierarchyFilter(Cat(kBikes), 10, Level(kLevelType)),
       Code().b(102).u(kBikes).u(kLevelType), 1},
      {"11 category", Filters().CreateHierarchyFilter(Cat(kRB100), 11, Level(kLevelLine)),
       Code().b(156).u(kRB100).u(kLevelLine), 1},
      {"11 level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 11),
       Code().b(102).u(root).u(kLevelType).b(101).u(root).u(kLevelType).b(113), 1},
      {"14", Filters().CreateHierarchyFilterOfLevel(Cat(kRoad), 14), Code().b(103).u(kRoad).b(115).u(kLevelType), 1},
      {"17 dimension", Filters().CreateHierarchyFilterOfLevel(model.loader.GetDimension(kProducts, FALSE), 17),
       Code().b(151).u(root).u(0), 1},
      {"17 category", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 17), Code().b(151).u(kBikes).u(0), 1},
      {"17 level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 17),
       Code().b(151).u(root).u(kLevelType), 1},
      {"17 hierarchy", Filters().CreateHierarchyFilterOfLevel(pHierarchy, 17), Code().b(151).u(0).u(0), 1},
      {"2 on a level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 2), Code(), 0},
      {"5 on a dimension", Filters().CreateHierarchyFilterOfLevel(model.loader.GetDimension(kProducts, FALSE), 5),
       Code(), 0},
      {"mode 4", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 4), Code(), 0},
      {"no entity", Filters().CreateHierarchyFilterOfLevel(nullptr, 2), Code(), 0},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Even a refused mode or a null entity must yield a filter object; the refusal shows only when
    // it is written.
    ASSERT_NE(c.filter, nullptr);
    EXPECT_EQ(c.filter->GetKind(), DWORD(FILTER_KIND_HIERARCHY));
    auto [bytes, ok] = Write(*c.filter);
    EXPECT_EQ(bytes, c.expected.v);
    EXPECT_EQ(ok, c.ok);
    // The test owns the filters the factory returns, and each row is freed once it is checked.
    delete c.filter;
  }
}

// Validity is asked of the filter alone, with no stream and no query. The hierarchy rows show that
// it depends on mode and entity together: mode 2 is valid on a category but not on a level or a
// dimension, while 8 is valid on a level and 17 on a dimension.
TEST_F(CategoryFilterTest, ValidityOfEachKind) {
  // Shared as the base by the attribute, refine and name rows. Those filters do not take it over,
  // so it has to outlive them and is deleted once, after the loop.
  CCategoryFilter *children = Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 2);
  struct Case {
    const char *what;
    CCategoryFilter *filter;
    BOOL valid;
  };
  // The compound row makes an operand of its own instead of using the shared one, because a
  // compound filter takes its first operand over and the shared one would be freed twice.
  Case cases[] = {
      {"children of a category", Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 2), 1},
      {"children of a level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 2), 0},
      {"parents at level of a level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 14), 0},
      {"descendants of a level", Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 8), 1},
      {"under a dimension", Filters().CreateHierarchyFilterOfLevel(model.loader.GetDimension(kProducts, FALSE), 17), 1},
      {"children of a dimension", Filters().CreateHierarchyFilterOfLevel(model.loader.GetDimension(kProducts, FALSE), 2),
       0},
      {"attribute", Filters().CreateAttributeFilter(children, Cat(kRB100), 0), 1},
      {"attribute without one", Filters().CreateAttributeFilter(children, nullptr, 0), 0},
      {"compound", Filters().CreateCompoundFilter(Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 2), Cat(kParts), 0),
       1},
      {"compound with one side", Filters().CreateCompoundFilter(nullptr, Cat(kParts), 0), 0},
      {"refine", Filters().CreateRefineFilter(children, 2, nullptr), 1},
      {"refine without base", Filters().CreateRefineFilter(nullptr, 2, nullptr), 0},
      {"name", Filters().CreateNameFilter(children, CNameMatch{"R*"}), 1},
      {"name without text", Filters().CreateNameFilter(children, CNameMatch{}), 0},
      {"find with a scope", Filters().CreateFindFilter(CNameMatch{"R*"}, Cat(kBikes)), 1},
  };
  for (Case &c : cases) {
    EXPECT_EQ(c.filter->IsValid(), c.valid) << c.what;
    delete c.filter;
  }
  delete children;
}

TEST_F(CategoryFilterTest, CompoundAndRefineCodes) {
  // Makes a new filter at each call, since every compound filter below needs an operand it can
  // own.
  auto bikesChildren = [&] { return Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 2); };
  // The code is postfix: the first operand, then the category as 105 with its id, and the operator
  // after both.
  const Code operands = Code().b(100).u(kBikes).b(105).u(kParts);
  struct Op {
    LONG op;
    int code;  // -1: none
  };
  for (Op o : {Op{0, 112}, Op{1, 111}, Op{2, 113}, Op{5, 110}, Op{3, -1}}) {
    SCOPED_TRACE(o.op);
    CCompoundFilter *pCompound = Filters().CreateCompoundFilter(bikesChildren(), Cat(kParts), o.op);
    auto [bytes, ok] = Write(*pCompound);
    Code expected = operands;
    // An operator without a code, such as 3, fails only after both operands are in the stream, so
    // the caller must discard the stream on failure.
    if (o.code >= 0) expected.b(BYTE(o.code));
    EXPECT_EQ(bytes, expected.v) << "the operands' codes stay written";
    EXPECT_EQ(ok, o.code >= 0);
    delete pCompound;
  }
  // A missing operand is noticed before anything is written, unlike an unknown operator, so the
  // stream stays empty.
  CCompoundFilter *pHalf = Filters().CreateCompoundFilter(bikesChildren(), nullptr, 0);
  EXPECT_EQ(Write(*pHalf), std::make_pair(std::vector<BYTE>{}, BOOL(0)));
  delete pHalf;

  // Refine and attribute filters only borrow their base. This one serves both loops and is deleted
  // at the end of the test.
  CCategoryFilter *pBase = bikesChildren();
  struct Refine {
    LONG mode;
    CCategory *category;
    Code own;
    BOOL ok;
  };
  // A null category is no error: mode 1 writes 0 in place of its id. Mode 0 has no code and fails,
  // with the base's code already written.
  const Refine refines[] = {
      {1, Cat(kRoad), Code().b(114).u(kRoad), 1},
      {1, nullptr, Code().b(114).u(0), 1},
      {2, nullptr, Code().b(110), 1},
      {3, nullptr, Code().b(117).u(0).u(4), 1},
      {0, nullptr, Code(), 0},
  };
  for (const Refine &r : refines) {
    SCOPED_TRACE(r.mode);
    CRefineFilter *pRefine = Filters().CreateRefineFilter(pBase, r.mode, r.category);
    EXPECT_EQ(pRefine->GetKind(), DWORD(FILTER_KIND_REFINE));
    EXPECT_EQ(Write(*pRefine), std::make_pair(Code().b(100).u(kBikes).then(r.own).v, r.ok));
    delete pRefine;
  }
  CRefineFilter *pOrphan = Filters().CreateRefineFilter(nullptr, 2, nullptr);
  EXPECT_EQ(Write(*pOrphan), std::make_pair(std::vector<BYTE>{}, BOOL(0)));
  delete pOrphan;

  for (LONG mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    CAttributeFilter *pAttribute = Filters().CreateAttributeFilter(pBase, Cat(kRB100), mode);
    EXPECT_EQ(pAttribute->GetKind(), DWORD(FILTER_KIND_ATTRIBUTE));
    Code expected = Code().b(100).u(kBikes);
    // The attribute is pushed as a second selection, then joined to the base: mode 0 gives 111 and
    // mode 1 gives 113. Mode 2 is refused before the attribute is written, so only the base's code
    // remains.
    if (mode < 2) expected.b(102).u(kRB100).u(0).b(mode == 0 ? 111 : 113);
    EXPECT_EQ(Write(*pAttribute), std::make_pair(expected.v, BOOL(mode < 2)));
    delete pAttribute;
  }
  delete pBase;
}

TEST_F(CategoryFilterTest, NameMatchFlagsAndCodes) {
  struct Case {
    LONG pattern, whole, wild, matchCase;
    BYTE flags;
  };
  // The rows fit a sum of bits: matchCase adds 1, wild at 0 adds 2, pattern 1 adds 4 and pattern 2
  // adds 8. With whole set, pattern 0 adds 12 and pattern 1 gives 16 instead of its 4. The first
  // row is thus 12 + 2 + 1 = 15.
  for (const Case &c : {Case{0, 1, 0, 1, 15}, Case{1, 0, 1, 0, 4}, Case{2, 0, 1, 0, 8}, Case{0, 0, 0, 0, 2},
                        Case{0, 0, 1, 1, 1}, Case{0, 0, 1, 0, 0}, Case{1, 1, 1, 0, 16}}) {
    CNameMatch match{"R*", 0, c.pattern, c.whole, c.wild, c.matchCase};
    EXPECT_EQ(match.Flags(), c.flags) << c.pattern << c.whole << c.wild << c.matchCase;
  }
  CCategoryFilter *pBase = Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 17);
  CNameFilter *pName = Filters().CreateNameFilter(pBase, CNameMatch{"Ro?d", 2, 1, 0, 1, 0});
  EXPECT_EQ(pName->GetKind(), DWORD(FILTER_KIND_NAME));
  // The base's code comes first. The 2 given after the text becomes the 16-bit field behind 121,
  // and pattern 1 with wild on makes the flags byte 4.
  Code expected = Code().b(151).u(kBikes).u(0).b(121).u(0).s(2).b(122).text("Ro?d").b(124).b(4).b(141);
  EXPECT_EQ(Write(*pName), std::make_pair(expected.v, BOOL(1)));
  delete pName;
  delete pBase;

  // Scoped to a dimension: the dimension's everything, then the match.
  CFindFilter *pScoped = Filters().CreateFindFilter(CNameMatch{"Road"}, model.loader.GetDimension(kProducts, FALSE));
  // With only the text given, the flags byte is 0. The flags table gives 2 when wild is 0, so wild
  // must be on by default.
  Code scoped = Code().b(151).u(kAllProducts).u(0).b(121).u(0).s(0).b(122).text("Road").b(124).b(0).b(141);
  EXPECT_EQ(Write(*pScoped), std::make_pair(scoped.v, BOOL(1)));
  delete pScoped;
}

TEST_F(CategoryFilterTest, FindOverAllDimensionsChainsOneScopedFindEach) {
  CFindFilter *pFind = Filters().CreateFindFilter(CNameMatch{"Road"}, nullptr);
  auto [bytes, ok] = Write(*pFind);
  EXPECT_TRUE(ok);
  Code expected;
  // Each dimension adds a complete find, and from the second on a 112 joins it to what is there.
  // Three dimensions give find, find, 112, find, 112, so one combined result is left at the end.
  for (int i = 0; i < model.dimensions.GetCount(); ++i) {
    DWORD root = static_cast<CDimension *>(model.dimensions.GetAt(i))->GetRootCategoryId();
    expected.b(151).u(root).u(0).b(121).u(0).s(0).b(122).text("Road").b(124).b(0).b(141);
    if (i > 0) expected.b(112);
  }
  EXPECT_EQ(bytes, expected.v);
  // The chain is made once: a second write gives the same bytes.
  EXPECT_EQ(Write(*pFind).first, expected.v);
  delete pFind;
}

// ---- value filters -----------------------------------------------------------------------

class ValueFilterCodeTest : public CategoryFilterTest {
 protected:
  // A value filter over Products by Revenue, with All years as context.
  CValueFilter *MakeValueFilter(LONG type, LONG op) {
    // The count is left at its default, which a later test relies on. The caller passes the object
    // to SetValueFilter, whose filter then frees it.
    auto *vf = new CValueFilter;
    vf->m_dimension.SetEntity(Cat(kAllProducts));
    vf->m_measure.SetEntity(Cat(kRevenue));
    CCategoryProxy years;
    years.SetEntity(Cat(kAllYears));
    vf->m_pSelected->Add(years, FALSE);
    vf->m_nType = type;
    vf->m_nOperator = op;
    // Both values are set whatever the type, so a row also shows which of them is left out: only
    // type 2 writes constants, and only operator 7 writes the second.
    vf->m_dValue = 1500.5;
    vf->m_dBetweenValue = -2.25;
    return vf;
  }
  // Dimension, measure, then the selected context, each as 28 with its id, closed by 27. Every row
  // of the table starts with these bytes, even the refused ones.
  Code Tuple() { return Code().b(28).u(kAllProducts).b(28).u(kRevenue).b(28).u(kAllYears).b(27); }
};

TEST_F(ValueFilterCodeTest, TypeAndOperatorTable) {
  struct Case {
    LONG type, op;
    Code after;
    BOOL ok;
  };
  // Type 2 writes a constant, a comparison code and 141. Operator 7 is two such comparisons: the
  // first value with the code of operator 3 (16), then the second value with the code of operator
  // 5 (13), led by 132 instead of 131. Refusals stop at different points: type 1 with operator 4
  // still writes 143 and 1, type 2 with operator 9 stops after the constant, and type 3 leaves
  // just the tuple.
  const Case cases[] = {
      {0, 0, Code().b(143).b(1), 1},
      {0, 1, Code().b(144).b(1), 1},
      {1, 0, Code().b(147).b(1), 1},
      {1, 1, Code().b(148).b(1), 1},
      {1, 4, Code().b(143).b(1), 0},
      {2, 2, Code().b(131).b(22).real(1500.5).b(17).b(141), 1},
      {2, 3, Code().b(131).b(22).real(1500.5).b(16).b(141), 1},
      {2, 4, Code().b(131).b(22).real(1500.5).b(12).b(141), 1},
      {2, 5, Code().b(131).b(22).real(1500.5).b(13).b(141), 1},
      {2, 6, Code().b(131).b(22).real(1500.5).b(14).b(141), 1},
      {2, 7, Code().b(131).b(22).real(1500.5).b(16).b(141).b(132).b(22).real(-2.25).b(13).b(141), 1},
      {2, 9, Code().b(131).b(22).real(1500.5), 0},
      {3, 0, Code(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.op));
    CCategoryFilter *pFilter = Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 2);
    pFilter->SetValueFilter(MakeValueFilter(c.type, c.op));
    CZRByteStream stream(20);
    // WriteFilterCode gives the value filter's part alone, so the hierarchy filter's own 100 and
    // id are not expected here.
    EXPECT_EQ(pFilter->WriteFilterCode(stream), c.ok);
    EXPECT_EQ(Bytes(stream), Tuple().then(c.after).v);
    delete pFilter;  // and its value filter
  }
}

TEST_F(ValueFilterCodeTest, CountsLeadTheRequestAndOtherTypesWriteNoResult) {
  CCategoryFilter *pFilter = Filters().CreateHierarchyFilterOfLevel(Cat(kBikes), 2);
  // The pointer stays usable after the hand-over because the filter keeps this very object; the
  // loop below changes its type through it.
  CValueFilter *vf = MakeValueFilter(1, 0);
  EXPECT_EQ(vf->m_dwCount, 10u);
  pFilter->SetValueFilter(vf);
  auto [bytes, ok] = Write(*pFilter);
  EXPECT_TRUE(ok);
  // The whole request in order: the default count of 10 as a constant, 128 and 1, the hierarchy
  // filter's code, then the value filter's tuple and operator.
  EXPECT_EQ(bytes, Code().b(22).integer(10).b(128).b(1).b(100).u(kBikes).then(Tuple()).b(147).b(1).v);

  for (LONG type : {2, 3}) {
    vf->m_nType = type;
    CZRByteStream stream(20);
    // Having no count to write is a success with an empty stream, even for type 3, which
    // WriteFilterCode refuses.
    EXPECT_EQ(pFilter->WriteValueResult(stream), 1);
    EXPECT_EQ(stream.GetLength(), 0) << type;
  }
  delete pFilter;
}

// ---- runs ------------------------------------------------------------------------------------

TEST_F(CategoryFilterTest, AFilterThatWritesNothingIsNeverSent) {
  // Mode 2 on a level is a refused combination, so this filter adds no bytes to a request.
  CCategoryFilter *pNothing = Filters().CreateHierarchyFilterOfLevel(Level(kLevelType), 2);
  CCategoryCollectionProxy result;
  // Starts with one category, so the count at the end can tell an untouched proxy from a cleared
  // one.
  result.SetCollection(model.factory.MakeCategoryCollection(Cat(kBikes)));
  {
    CServerQuery query(QUERY_CODE_FILTER, &model.loader, pNothing);
    EXPECT_EQ(query.Run(result, TRUE), kQueryFailed);
    // The single 110 comes from the query itself, ahead of the filter's code, so a request that is
    // not empty can still have nothing to ask.
    EXPECT_EQ(Bytes(query.GetRequest()), std::vector<BYTE>{110});
  }
  EXPECT_EQ(Filters().RunFilter(pNothing, result), kQueryFailed);
  // Covers both attempts, the direct query and RunFilter: each must fail before it reaches the
  // server.
  EXPECT_EQ(Calls("zrdsQueryEx"), 0u);
  EXPECT_EQ(result.GetCount(), 1) << "left as it was";
  delete pNothing;
}

TEST_F(CategoryFilterTest, RunFilterFillsTheProxyFromTheServer) {
  // Operator 2 takes the second operand away from the first: the children of All products without
  // Parts leave Bikes and 1038.
  CCategoryFilter *pCompound =
      Filters().CreateCompoundFilter(Filters().CreateHierarchyFilterOfLevel(Cat(kAllProducts), 2), Cat(kParts), 2);
  CCategoryCollectionProxy result;
  // The run must put the caller's current heap back, or later allocations here would land in
  // another heap.
  CPrivateHeap *pBefore = CPrivateHeap::GetCurrent();
  ASSERT_EQ(Filters().RunFilter(pCompound, result), 0);
  EXPECT_EQ(CPrivateHeap::GetCurrent(), pBefore);
  std::vector<DWORD> ids;
  for (int i = 0; i < result.GetCount(); ++i) ids.push_back(result.GetCollection()->GetIdAt(i));
  EXPECT_EQ(ids, (std::vector<DWORD>{kBikes, 1038}));
  // The records and names came with the answer.
  zrdsTestReset();
  // Asked after the reset, so a call to the server for this name or its record would show in the
  // counts below.
  EXPECT_STREQ(Cat(kBikes)->GetText(0), "Bikes");
  EXPECT_EQ(Calls("zrdsGetText") + Calls("zrdsGetCategory"), 0u);
  delete pCompound;
}

}  // namespace
