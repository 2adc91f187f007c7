// Member navigation against the OLAP provider over the sample cube: the
// hierarchies of a dimension with their root categories and child counts,
// the default hierarchy, the restrictions that select a member's relatives,
// child counts of members, and root categories found by unique name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelLoad.h"
#include "OpenFixture.h"

using driver_test::AddMember;
using driver_test::DimensionId;
using driver_test::kSales;
using driver_test::LoadDimensions;
using driver_test::OpenClose;
using namespace vqole;

namespace {

class Navigation : public OpenClose {
 protected:
  CZRDSPLDatabase *OpenModel(const std::string &name = kSales) {
    WORD c = Open(name);
    EXPECT_NE(c, 0) << Error();
    CZRDSPLDatabase *model = Model(c);
    if (model) LoadDimensions(model);
    return model;
  }

  // The unique names of the members the restrictions select.
  static std::vector<std::string> Members(CZRDSPLDatabase *model, CZRDSPLRestrictions &r, WORD maximum) {
    WORD n = 0;
    CZRDSPLDatabase::RecordList rows;
    EXPECT_EQ(model->m_GetMemberRowset(MDSCHEMA_MEMBERS, &r, maximum, &n, &rows), S_OK);
    std::vector<std::string> names;
    for (const auto &row : rows) names.push_back(dynamic_cast<CZRDSPLObject &>(*row).m_strUniqueName);
    return names;
  }

  static std::string Text(const CZRDSPLRestrictions &r, ULONG number) {
    const VARIANT &v = r.pRgRestrictions[number - 1];
    return v.vt == VT_BSTR ? WideToAnsi(v.bstrVal, SysStringLen(v.bstrVal)) : "<not text>";
  }
};

TEST_F(Navigation, HierarchiesLoadOnceWithTheirRootCategories) {
  CZRDSPLDatabase *model = OpenModel();
  ASSERT_NE(model, nullptr);
  DWORD products = DimensionId(model, "[Products]");
  DWORD measures = DimensionId(model, "[Measures]");
  DWORD years = DimensionId(model, "[Years]");
  ASSERT_TRUE(products && measures && years);

  WORD n = 0;
  CZRDSPLDatabase::HierarchyList list;
  DWORD firstId = model->m_nNextObjectId;
  ASSERT_EQ(model->m_GetHierarchyList(products, 128, &n, &list), 0);
  ASSERT_EQ(n, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->HIERARCHY_UNIQUE_NAME, "[Products]");
  EXPECT_EQ(list[1]->HIERARCHY_UNIQUE_NAME, "[Products.Brands]");
  EXPECT_EQ(list[0]->m_bDefault, 1);
  EXPECT_EQ(list[1]->m_bDefault, 0);
  EXPECT_EQ(list[0]->m_nHierarchyId, firstId);
  EXPECT_EQ(list[1]->m_nHierarchyId, firstId + 1);
  EXPECT_EQ(list[1]->m_nDimensionId, products);
  EXPECT_NE(list[0]->m_pPropertyText.Get(), nullptr);

  // Root categories: the members under the All member are the children.
  struct Root {
    DWORD id;
    const char *name;
    WORD children;
  };
  for (const Root &r : {Root{firstId, "[Products]", 3}, Root{firstId + 1, "[Products.Brands]", 3}}) {
    SCOPED_TRACE(r.name);
    const CZRDSPLObject &root = *model->m_pMapCatId.at(r.id);
    EXPECT_EQ(root.m_nKind, ZRDSPL_KIND_HIERARCHY);
    EXPECT_EQ(DWORD{root.m_rec.dimensionId}, products);
    EXPECT_EQ(DWORD{root.m_rec.levelId}, 0u);
    EXPECT_EQ(WORD{root.m_rec.parentCount}, 1);
    EXPECT_EQ(WORD{root.m_rec.childCount}, r.children);
    EXPECT_EQ(DWORD{root.m_rec.status}, 0x70000u);  // no time bit, an All member
    EXPECT_EQ(root.m_strUniqueName, r.name);
    EXPECT_EQ(model->m_pMapUniqueName.at(r.name).id, r.id);
    EXPECT_EQ(model->m_pMapUniqueName.at(r.name).kind, ZRDSPL_KIND_HIERARCHY);
  }

  // A second call answers from the cache: no new ids, at most the maximum.
  DWORD next = model->m_nNextObjectId;
  ASSERT_EQ(model->m_GetHierarchyList(products, 1, &n, &list), 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->m_nHierarchyId, firstId);
  EXPECT_EQ(list[0]->m_bDefault, 1);
  EXPECT_EQ(model->m_nNextObjectId, next);

  // The measures have no All member: bit 0x200, and the top level counts.
  ASSERT_EQ(model->m_GetHierarchyList(measures, 128, &n, &list), 0);
  ASSERT_EQ(n, 1);
  const CZRDSPLObject &m = *model->m_pMapCatId.at(list[0]->m_nHierarchyId);
  EXPECT_EQ(DWORD{m.m_rec.status}, 0x70200u);
  EXPECT_EQ(WORD{m.m_rec.childCount}, 5);
  // A time dimension's root carries bit 0x1.
  ASSERT_EQ(model->m_GetHierarchyList(years, 128, &n, &list), 0);
  EXPECT_EQ(DWORD{model->m_pMapCatId.at(list[0]->m_nHierarchyId)->m_rec.status}, 0x70001u);

  // No such dimension, or a maximum of 0.
  EXPECT_EQ(model->m_GetHierarchyList(9999, 128, &n, &list), 3);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(model->m_GetHierarchyList(products, 0, &n, &list), 3);
  EXPECT_NE(Log().find("*E* Dimension #9999 is not in the cache"), std::string::npos);
  EXPECT_FALSE(model->m_pIRowset);
}

TEST_F(Navigation, SapBwRootsTakeTheHierarchyCardinality) {
  CZRDSPLDatabase *model = OpenModel("OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales");
  ASSERT_NE(model, nullptr);
  WORD n = 0;
  CZRDSPLDatabase::HierarchyList list;
  ASSERT_EQ(model->m_GetHierarchyList(DimensionId(model, "[Products]"), 128, &n, &list), 0);
  ASSERT_EQ(n, 2);
  // HIERARCHY_CARDINALITY counts every member, not the root's children.
  EXPECT_EQ(WORD{model->m_pMapCatId.at(list[0]->m_nHierarchyId)->m_rec.childCount}, 40);
  EXPECT_EQ(WORD{model->m_pMapCatId.at(list[1]->m_nHierarchyId)->m_rec.childCount}, 31);
}

TEST_F(Navigation, DefaultHierarchyByNameElseTheFirst) {
  struct Case {
    const char *named;
    const char *chosen;  // the default afterwards
  };
  const Case cases[] = {
      {"[products.brands]", "[Products.Brands]"},  // compared without regard to case
      {"", "[Products]"},                          // the provider named none
      {"[Nope]", "[Products]"},                    // named one the dimension lacks
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.named);
    CZRDSPLDatabase *model = OpenModel();
    ASSERT_NE(model, nullptr);
    DWORD products = DimensionId(model, "[Products]");
    CZRDSPLDimension &dim = *model->m_pMapDimId.at(products);
    dim.DEFAULT_HIERARCHY = c.named;
    WORD n = 0;
    CZRDSPLDatabase::HierarchyList list;
    ASSERT_EQ(model->m_GetHierarchyList(products, 128, &n, &list), 0);
    ASSERT_EQ(n, 2);
    for (const auto &h : list) {
      bool isDefault = h->HIERARCHY_UNIQUE_NAME == c.chosen;
      EXPECT_EQ(h->m_bDefault, isDefault ? 1 : 0) << h->HIERARCHY_UNIQUE_NAME;
      EXPECT_EQ(dim.m_pMapHierarchyId.at(h->m_nHierarchyId)->m_bDefault, isDefault ? 1 : 0);
    }
    if (std::string(c.named).empty() || std::string(c.named) == "[Nope]") {
      EXPECT_EQ(dim.DEFAULT_HIERARCHY, c.chosen);
    }
    // The children of the dimension root are the default hierarchy's top members.
    CZRDSPLRestrictions r;
    r.m_nTreeOp = 1;
    ASSERT_EQ(model->m_SetRestrictions(products, &r), 0);
    EXPECT_EQ(Text(r, 5), c.chosen);
    std::vector<std::string> top = Members(model, r, ZRDSPL_MAX_CHILD_RETRIEVE);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].rfind(std::string(c.chosen) + ".", 0), 0u) << top[0];
  }
}

TEST_F(Navigation, RestrictionsSelectTheRelativesOfAMember) {
  CZRDSPLDatabase *model = OpenModel();
  ASSERT_NE(model, nullptr);
  DWORD products = DimensionId(model, "[Products]");
  DWORD measures = DimensionId(model, "[Measures]");

  // Children of a dimension root with an All member: level 1, no TREE_OP.
  CZRDSPLRestrictions top;
  top.m_nTreeOp = 1;
  ASSERT_EQ(model->m_SetRestrictions(products, &top), 0);
  EXPECT_EQ(top.cRestrictions, 12u);
  EXPECT_EQ(Text(top, 3), "Sales");
  EXPECT_EQ(Text(top, 4), "[Products]");
  EXPECT_EQ(Text(top, 5), "[Products]");
  EXPECT_EQ(top.pRgRestrictions[6].vt, VT_UI4);
  EXPECT_EQ(top.pRgRestrictions[6].ulVal, 1u);
  EXPECT_EQ(top.pRgRestrictions[8].vt, VT_EMPTY);
  EXPECT_EQ(top.pRgRestrictions[11].vt, VT_EMPTY);
  EXPECT_EQ(model->m_pMapDimId.at(products)->m_bHasAllMember, 1);
  EXPECT_EQ(model->m_pMapDimId.at(products)->m_strRootMember, "[Products].[All products]");
  EXPECT_EQ(Members(model, top, ZRDSPL_MAX_CHILD_RETRIEVE),
            (std::vector<std::string>{"[Products].[Bikes]", "[Products].[Parts]", "[Products].[Apparel]"}));

  // Without an All member: level 0, the default member as the root name,
  // and a warning.
  CZRDSPLRestrictions measureTop;
  measureTop.m_nTreeOp = 1;
  ASSERT_EQ(model->m_SetRestrictions(measures, &measureTop), 0);
  EXPECT_EQ(measureTop.pRgRestrictions[6].ulVal, 0u);
  EXPECT_EQ(model->m_pMapDimId.at(measures)->m_bHasAllMember, 0);
  EXPECT_EQ(model->m_pMapDimId.at(measures)->m_strRootMember, "[Measures].[Revenue]");
  EXPECT_EQ(Members(model, measureTop, ZRDSPL_MAX_CHILD_RETRIEVE).size(), 5u);
  EXPECT_NE(Log().find("*W* Empty all member name in hierarchy for object #" + std::to_string(measures)),
            std::string::npos);

  // Children, parent, siblings and self of a cached member: its name and
  // the tree operation.
  DWORD bikes = AddMember(model, products, "[Products].[Bikes]", 1);
  struct Case {
    WORD op;
    WORD maximum;
    std::vector<std::string> members;
  };
  const Case cases[] = {
      {1, ZRDSPL_MAX_CHILD_RETRIEVE, {"[Products].[Road]", "[Products].[Mountain]", "[Products].[City]"}},
      {1, 1, {"[Products].[Road]"}},
      {4, 1, {"[Products].[All products]"}},
      {8, ZRDSPL_MAX_CHILD_RETRIEVE, {"[Products].[Bikes]"}},
      {2, ZRDSPL_MAX_CHILD_RETRIEVE, {"[Products].[Bikes]", "[Products].[Parts]", "[Products].[Apparel]"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    CZRDSPLRestrictions r;
    r.m_nTreeOp = c.op;
    ASSERT_EQ(model->m_SetRestrictions(bikes, &r), 0);
    EXPECT_EQ(Text(r, 9), "[Products].[Bikes]");
    EXPECT_EQ(r.pRgRestrictions[11].vt, VT_I4);
    EXPECT_EQ(r.pRgRestrictions[11].lVal, c.op);
    EXPECT_EQ(r.pRgRestrictions[4].vt, VT_EMPTY);  // the hierarchy only for a dimension root
    EXPECT_EQ(Members(model, r, c.maximum), c.members);
  }

  // Refusals: an unknown member, a tree operation of none of the four, an
  // empty cube name.
  CZRDSPLRestrictions r;
  r.m_nTreeOp = 1;
  EXPECT_EQ(model->m_SetRestrictions(12345, &r), 3);
  r.m_nTreeOp = 16;
  EXPECT_EQ(model->m_SetRestrictions(bikes, &r), 0);
  EXPECT_EQ(r.cRestrictions, 0u);
  r.m_nTreeOp = 1;
  model->m_strCube.clear();
  EXPECT_EQ(model->m_SetRestrictions(bikes, &r), 3);
  EXPECT_NE(Log().find("*E* SetRestrictions:  Database name is empty"), std::string::npos);
}

TEST_F(Navigation, ChildCountsOfMembers) {
  CZRDSPLDatabase *model = OpenModel();
  ASSERT_NE(model, nullptr);
  DWORD products = DimensionId(model, "[Products]");
  struct Case {
    DWORD id;
    WORD status;
    WORD count;
  };
  const Case cases[] = {
      {AddMember(model, products, "[Products].[Bikes]", 1), 0, 3},
      {AddMember(model, products, "[Products].[Road]", 2), 0, 3},
      {AddMember(model, products, "[Products].[RB-100]", 3), 0, 0},
      {products, 0, 3},                                 // the dimension root: the top members
      {DimensionId(model, "[Measures]"), 0, 5},
      {AddMember(model, 4242, "[Products].[Bikes]", 1), 3, 0},  // its dimension is not cached
      {99999, 3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    WORD count = 77;
    EXPECT_EQ(model->m_CountMemberChildren(c.id, &count), c.status);
    EXPECT_EQ(count, c.count);
  }
  EXPECT_FALSE(model->m_pIRowset);
  EXPECT_NE(Log().find("*I* No. of Children for Member [" + std::to_string(products) + "] = 3"), std::string::npos);
}

TEST_F(Navigation, RootCategoriesByUniqueName) {
  CZRDSPLDatabase *model = OpenModel();
  ASSERT_NE(model, nullptr);
  DWORD products = DimensionId(model, "[Products]");
  WORD n = 0;
  CZRDSPLDatabase::HierarchyList list;
  ASSERT_EQ(model->m_GetHierarchyList(products, 128, &n, &list), 0);
  DWORD level = model->TakeObjectId();
  auto lv = std::make_unique<CZRDSPLLevel>();
  lv->LEVEL_UNIQUE_NAME = "[Products].[Group]";
  model->m_pMapLevelId[level] = std::move(lv);
  auto levelObject = std::make_unique<CZRDSPLObject>();
  levelObject->m_nKind = ZRDSPL_KIND_LEVEL;
  levelObject->m_rec.id = level;
  model->m_pMapCatId[level] = std::move(levelObject);

  ZRDS_CATEGORY cat{};
  EXPECT_EQ(model->m_FindDimensionRoot("[Products]", 0, &cat), 0);
  EXPECT_EQ(DWORD{cat.id}, products);
  EXPECT_EQ(model->m_FindDimensionRoot("[products]", 0, &cat), 2);  // exact comparison
  EXPECT_EQ(model->m_FindHierarchyRoot("[Products.Brands]", products, &cat), 0);
  EXPECT_EQ(DWORD{cat.id}, list[1]->m_nHierarchyId);
  EXPECT_EQ(model->m_FindHierarchyRoot("[Products.Brands]", DimensionId(model, "[Years]"), &cat), 2);
  EXPECT_EQ(model->m_FindLevelRoot("[Products].[Group]", products, &cat), 0);
  EXPECT_EQ(DWORD{cat.id}, level);
  model->m_pMapCatId.erase(level);
  EXPECT_EQ(model->m_FindLevelRoot("[Products].[Group]", products, &cat), 2);  // no object under the id
}

}  // namespace
