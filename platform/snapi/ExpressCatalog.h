// The Express view of a cube: the dimensions, relations, variables and
// formulas an attached cube file shows to Express commands.
//
// - One Express dimension per level of every dimension but the measures:
//   named by the level's name upper-cased, each run of characters other than
//   letters and digits turned into one "_" ("%" spelled PCT), at most 17
//   characters, made unique by a digit; its values are the level's category
//   names. Time levels are DATE dimensions with the period their name gives
//   (YEAR, QUARTER, MONTH, WEEK, DAY), the others TEXT.
// - One relation per pair of levels the cube's relations join, named
//   CHILD.PARENT and dimensioned by the child level; none between time
//   levels (Express relates them by period). A level whose categories have
//   parents in the same level has a relation onto itself, LEVEL.PARENT.
// - One variable per stored measure (INTEGER without decimals, else
//   DECIMAL), one formula per calculated measure, both dimensioned by the
//   deepest level of every dimension; and the text variable HALVORN.VORQUAY
//   holding directives derived from the cube.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CubeSource.h"

namespace snapi {

struct XDimension {
  std::string name;
  size_t hierarchy = 0;       // index of its cube dimension among the non-measure ones
  DWORD level = 0;
  bool date = false;
  std::string period;         // DATE dimensions
  std::string description;
  std::vector<DWORD> ids;     // category ids, in cube order
  std::vector<std::string> values;
  std::map<std::string, int> index;  // value -> position
  std::vector<std::vector<DWORD>> leaves;  // per value: its leaf ids, sorted
  size_t Width() const;
};

struct XRelation {
  std::string name;
  int child = -1;   // dimension of the relation
  int parent = -1;  // dimension it maps onto
  std::vector<int> parentOf;  // per child value: the parent value, -1 none
};

struct XVariable {
  std::string name;
  bool formula = false;
  bool integer = false;
  bool text = false;          // HALVORN.VORQUAY
  DWORD measure = 0;
  std::vector<int> dims;      // leaf dimension per hierarchy
  std::string description;
  std::string textValue;      // text variables
};

struct XHierarchy {
  DWORD dimension = 0;
  std::vector<DWORD> allLeaves;  // sorted
};

enum class ObjectKind { kDimension, kRelation, kVariable };

struct XObject {
  ObjectKind kind;
  int index;
};

class Catalog {
 public:
  // Builds the view of an open cube; SourceError when the cube cannot be read.
  explicit Catalog(zrds::CubeSource &cube);

  std::vector<XDimension> dimensions;
  std::vector<XRelation> relations;
  std::vector<XVariable> variables;
  std::vector<XHierarchy> hierarchies;  // cube order, the measures left out
  std::vector<std::string> objectNames;  // the NAME dimension
  std::vector<XObject> objects;

  // By name, any letter case; -1 when the name is none of that kind.
  int FindDimension(const std::string &name) const;
  int FindRelation(const std::string &name) const;
  int FindVariable(const std::string &name) const;
  int FindObject(const std::string &name) const;

 private:
  std::string UniqueName(const std::string &text);
  std::map<std::string, int> byName_;  // upper-case name -> object
};

// The Express spelling of a cube name: upper case, runs of other characters
// than letters and digits one "_", "%" spelled PCT, at most 17 characters.
std::string ExpressName(const std::string &text);

}  // namespace snapi
