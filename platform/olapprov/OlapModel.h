// The OLAP view of a cube file: the dimensions, hierarchies, levels, members
// and measures the schema rowsets list and MDX statements name.
//
// Decisions of this view:
// - the catalog is the cube file's base name, the cube the cube's name text;
// - a dimension is "[Name]"; its type is 1 for a time dimension, 2 for the
//   measures, 3 otherwise;
// - the default hierarchy shares the dimension's unique name; its All member
//   is the dimension's root category (the measures have none: their default
//   member is the first measure);
// - a non-roll-up child of a root that heads its own subtree makes a
//   hierarchy "[Dim.Name]" with that child as its All member; such a
//   hierarchy holds every descendant of its head, along any relation;
// - levels are "<hierarchy>.[Level]", the All level "<hierarchy>.[(All)]";
//   a level's number is its depth below the All member;
// - members are "<hierarchy>.[name]", "]" doubled inside the brackets; a name
//   that a hierarchy holds twice gives its later members the key form
//   "<hierarchy>.&[category id]";
// - MEMBER_CAPTION is the long label, else the name; the short label and the
//   description follow the twenty standard member columns as the member
//   properties "SHORT_LABEL" and "DESCRIPTION_TEXT";
// - stored measures are MEMBER_TYPE 3, calculated ones 4 with aggregator 127
//   and their formula as EXPRESSION; a measure of 0 decimals is DBTYPE_I4,
//   else DBTYPE_R8 with the decimals as NUMERIC_SCALE;
// - LEVEL_TYPE is 20, 68 and 132 for levels of a time dimension named Year,
//   Quarter and Month, 1 for an All level, 0 otherwise;
// - cardinalities count members: of a level, of a hierarchy, and for a
//   dimension every category it has (the measures: every measure).
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "CubeSource.h"
#include "wintypes.h"

namespace olapprov {

// A failure the provider reports through an error record.
class ProviderError : public std::runtime_error {
 public:
  ProviderError(HRESULT hr, const std::string &what) : std::runtime_error(what), hr_(hr) {}
  HRESULT Code() const { return hr_; }

 private:
  HRESULT hr_;
};

// "[" name "]" with every "]" doubled.
std::string Bracket(const std::string &name);
// Comparison of names without regard to ASCII letter case.
bool SameName(const std::string &a, const std::string &b);

enum : int { kMemberRegular = 1, kMemberAll = 2, kMemberMeasure = 3, kMemberFormula = 4 };
enum : int { kDimTime = 1, kDimMeasure = 2, kDimOther = 3 };

struct Member {
  DWORD category = 0;  // category id (a measure's id for the measures)
  int hierarchy = 0;
  int level = 0;  // level number
  int parent = -1;
  std::vector<int> children;
  int type = kMemberRegular;
  DWORD ordinal = 0;  // position in its hierarchy, depth first
  std::string name, uniqueName, caption, shortLabel, description, expression;
};

struct Level {
  std::string name, uniqueName, caption;
  int number = 0;
  int type = 0;
  DWORD cardinality = 0;
};

struct Hierarchy {
  int dimension = 0;
  std::string name, uniqueName, caption;
  std::vector<Level> levels;
  int allMember = -1;
  int defaultMember = -1;
  std::vector<int> members;  // depth first
  std::map<std::string, int> byName;  // name -> first member of that name
};

struct Dimension {
  DWORD id = 0;
  std::string name, uniqueName, caption, description;
  int type = kDimOther;
  DWORD cardinality = 0;
  std::vector<int> hierarchies;  // the default first
};

struct Measure {
  DWORD id = 0;
  int member = -1;
  std::string name, uniqueName, caption, description, format, expression;
  int aggregator = 0;
  bool calculated = false;
  int decimals = 0;
  bool integer = false;  // DATA_TYPE DBTYPE_I4
};

class CubeModel {
 public:
  // Reads the view of an open cube; a cube the view cannot be made of
  // (SourceError from the file) throws.
  CubeModel(zrds::CubeSource &source, std::string catalog);

  std::string catalog, cube, description;
  std::vector<Dimension> dimensions;
  std::vector<Hierarchy> hierarchies;
  std::vector<Member> members;
  std::vector<Measure> measures;
  int measuresDimension = -1;

  // By unique name without regard to letter case; -1 when none.
  int FindHierarchy(const std::string &inner) const;
  // A member of the hierarchy by its name (exactly, else without regard to
  // case), or by its category id; -1 when none.
  int FindMember(int hierarchy, const std::string &name) const;
  int FindMemberById(int hierarchy, DWORD category) const;
  int ChildNamed(int member, const std::string &name) const;
  // The members of that unique name without regard to case, in order.
  const std::vector<int> &MembersNamed(const std::string &uniqueName) const;
  int DimensionOf(int member) const { return hierarchies[members[member].hierarchy].dimension; }
  const Measure *MeasureOf(int member) const;

 private:
  void AddDimension(zrds::CubeSource &source, const ZRDS_DIMENSION &d);
  void AddMeasures(zrds::CubeSource &source, int dim);
  int AddHierarchy(zrds::CubeSource &source, int dim, DWORD head, const std::string &name, bool anyRelation);

  // Unique names in lower case: a member's relatives are asked for by its
  // name, once per member of a walk.
  std::unordered_map<std::string, std::vector<int>> byUniqueName_;
};

// A cube file opened for the provider, with its view.
struct OpenCube {
  std::string path;
  std::unique_ptr<zrds::CubeSource> source;
  std::unique_ptr<CubeModel> model;
};

// Whether a server name is this machine ("localhost" or the host name).
bool IsThisMachine(const std::string &server);
// Whether the cube accepts the user with the password.
bool AcceptsUser(zrds::CubeSource &source, const std::string &user, const std::string &password);

// The catalogs on the cube search path: the base names of the cube files,
// sorted, each once.
std::vector<std::string> ListCatalogs();
// Opens a catalog (a cube name on the search path) or a local cube file
// (a path, confined to the search path like any cube path).
OpenCube OpenCatalog(const std::string &nameOrPath);

}  // namespace olapprov
