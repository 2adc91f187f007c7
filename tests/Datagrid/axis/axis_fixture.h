// Hand-built nesting groups over the sample cube's categories.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Datagrid/expression_fixture.h"
#include "EntityStore.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "TreeMember.h"
#include "ZRCategory.h"

namespace axis_test {

using expression_test::BoundReport;
using report_test::CategoryId;

class Cube : public BoundReport {
public:
  // A new category of a Products category (by its name), on the grid's heap.
  // The cube category of that name.
  void CubeCategory(CCategoryProxy &out, const std::string &name, const std::string &dimension = "Products") {
    out.SetEntity(Grid().GetEntityStore()->GetCategory(CategoryId(dimension, name), TRUE));
  }
  CZRCategory *Category(const std::string &name, const std::string &dimension = "Products") {
    CCategoryProxy cube;
    CubeCategory(cube, name, dimension);
    CCurrentHeapScope scope(Grid().GetHeap());
    return new CZRCategory(2, cube, Grid(), -1, nullptr, FALSE);
  }
  CTreeMember *Member(const std::string &name, int32_t summary = 0) {
    return NewTreeMember(Category(name), summary);
  }
  // A group bound to the grid, in reporter mode unless asked.
  CNestingGroup *Group(BOOL explorer = 0) {
    auto *group = new CNestingGroup(explorer);
    group->Bind(&Grid());
    return group;
  }
  // A child of parent made of a category name.
  CTreeMember *Child(CTreeMember *parent, const std::string &name, int32_t summary = 0) {
    CTreeMember *m = Member(name, summary);
    parent->AppendChild(m);
    return m;
  }
};

// Bikes > Road > RB-100, then Parts > Wheels, in a group of three levels;
// the group goes with the tree.
struct Tree {
  Cube &c;
  CNestingGroup *group;
  CTreeMember *bikes, *road, *rb100, *parts, *wheels;
  explicit Tree(Cube &cube, BOOL explorer = 0) : c(cube), group(cube.Group(explorer)) {
    group->AddInnerLevel();
    group->AddInnerLevel();
    bikes = c.Member("Bikes");
    parts = c.Member("Parts");
    group->AppendRoot(bikes);
    group->AppendRoot(parts);
    road = c.Child(bikes, "Road");
    rb100 = c.Child(road, "RB-100");
    wheels = c.Child(parts, "Wheels");
  }
  ~Tree() { delete group; }
};

}  // namespace axis_test
