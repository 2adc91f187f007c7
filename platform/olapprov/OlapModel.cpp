/*
 * Loads a cube's metadata into a CubeModel, answers name lookups on it, and finds and opens cube
 * files as catalogs. OpenCatalog locates the file, opens its source and builds the model, whose
 * constructor walks the dimensions once and fills flat lists of dimensions, hierarchies, members
 * and measures. These refer to each other by index, so the lists may grow during loading but must
 * not be reordered. The lookups afterwards report a miss as -1, a null pointer or an empty list
 * and leave the error to the caller.
 */
#include "OlapModel.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "CubePath.h"
#include "oledb.h"

namespace olapprov {
namespace {

// Kept in lower case because HasExtension lowers the file name's end before comparing.
constexpr char kCubeExtension[] = ".mdc";
// A hierarchy deeper than this is a cube fault (relations in a circle are
// walked once; this bounds a chain).
constexpr int kMaxDepth = 4096;

// The cast matters: tolower is undefined for negative values, which a plain char may hold for
// bytes above 127.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerText(std::string s) {
  for (char &c : s) c = Lower(c);
  return s;
}

std::string TextOf(zrds::CubeSource &source, DWORD id, WORD kind) { return source.Text(id, kind).value_or(""); }

// Recognises English level names only; any other name gives 0.
int TimeLevelType(const std::string &name) {
  std::string n = LowerText(name);
  if (n == "year" || n == "years") return 20;
  if (n == "quarter" || n == "quarters") return 68;
  if (n == "month" || n == "months") return 132;
  return 0;
}

// Measures' aggregation codes as the OLAP measures rowset numbers them.
int Aggregator(WORD code) {
  switch (code) {
    case ZRDS_AGG_SUM: return 1;
    case ZRDS_AGG_COUNT: return 2;
    case ZRDS_AGG_MIN: return 3;
    case ZRDS_AGG_MAX: return 4;
    case ZRDS_AGG_AVERAGE: return 5;
    case ZRDS_AGG_VARIANCE: return 6;
    case ZRDS_AGG_STDDEV: return 7;
    default: return 0;
  }
}

// The name must be longer than the extension, so a file called just ".mdc" is not a cube.
bool HasExtension(const std::string &name) {
  size_t n = sizeof kCubeExtension - 1;
  return name.size() > n && LowerText(name.substr(name.size() - n)) == kCubeExtension;
}

}  // namespace

// Doubles a closing bracket inside the name so that the end stays clear: a]b becomes [a]]b].
std::string Bracket(const std::string &name) {
  std::string out = "[";
  for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
  return out + "]";
}

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one.
bool SameName(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// The read scope stays open until the whole model is built. The cube's own texts are stored under
// id 1. The index of unique names comes last, when all members exist, and keeps a list per name
// because names differing only in case share an entry.
CubeModel::CubeModel(zrds::CubeSource &source, std::string catalogName) : catalog(std::move(catalogName)) {
  auto scope = source.BeginRead();
  cube = TextOf(source, 1, ZRDS_TEXT_NAME);
  description = TextOf(source, 1, ZRDS_TEXT_DESCRIPTION);
  for (const ZRDS_DIMENSION &d : source.Meta().dimensions) AddDimension(source, d);
  for (size_t i = 0; i < members.size(); ++i) byUniqueName_[LowerText(members[i].uniqueName)].push_back(int(i));
}

// The static empty list lets a miss return a reference too.
const std::vector<int> &CubeModel::MembersNamed(const std::string &uniqueName) const {
  static const std::vector<int> none;
  auto it = byUniqueName_.find(LowerText(uniqueName));
  return it == byUniqueName_.end() ? none : it->second;
}

void CubeModel::AddDimension(zrds::CubeSource &source, const ZRDS_DIMENSION &d) {
  Dimension dim;
  dim.id = d.id;
  dim.name = TextOf(source, d.id, ZRDS_TEXT_NAME);
  dim.uniqueName = Bracket(dim.name);
  dim.caption = source.Text(d.id, ZRDS_TEXT_LONG_LABEL).value_or(dim.name);
  dim.description = TextOf(source, d.id, ZRDS_TEXT_DESCRIPTION);
  dim.type = (d.status & ZRDS_STATUS_MEASURE) ? kDimMeasure : (d.status & ZRDS_STATUS_TIME) ? kDimTime : kDimOther;
  // Stored before the hierarchies are added, because AddMeasures and AddHierarchy read and extend
  // dimensions[index]. The local dim is only a copy from here on, so later changes must go to the
  // stored one.
  dimensions.push_back(dim);
  int index = static_cast<int>(dimensions.size() - 1);
  if (dim.type == kDimMeasure) {
    measuresDimension = index;
    AddMeasures(source, index);
    return;
  }
  dimensions[index].cardinality = d.categoryCount;
  // The roll-up hierarchy must come first: RunMdx takes a dimension's default member from
  // hierarchies.front(). Each child of the root under another relation then heads a hierarchy of
  // its own, named like [Time.Fiscal].
  AddHierarchy(source, index, d.rootCategoryId, dim.name, false);
  for (DWORD head : source.Children(d.rootCategoryId, false, 0))
    AddHierarchy(source, index, head, dim.name + "." + TextOf(source, head, ZRDS_TEXT_NAME), true);
}

// Gives the measures dimension one flat hierarchy with a single level, and each measure both a
// Measure and a Member entry linked through ms.member.
void CubeModel::AddMeasures(zrds::CubeSource &source, int dim) {
  Hierarchy h;
  h.dimension = dim;
  h.name = dimensions[dim].name;
  h.uniqueName = dimensions[dim].uniqueName;
  h.caption = dimensions[dim].caption;
  Level level;
  level.name = "MeasuresLevel";
  // The dimension's first level record names the level; without one the fixed name stays.
  for (const ZRDS_LEVEL &l : source.Meta().levels)
    if (l.dimensionId == dimensions[dim].id) {
      level.name = TextOf(source, l.id, ZRDS_TEXT_NAME);
      break;
    }
  level.uniqueName = h.uniqueName + "." + Bracket(level.name);
  level.caption = level.name;
  int hi = static_cast<int>(hierarchies.size());
  for (const ZRDS_MEASURE &m : source.Meta().measures) {
    Measure ms;
    ms.id = m.id;
    ms.name = TextOf(source, m.id, ZRDS_TEXT_NAME);
    ms.uniqueName = h.uniqueName + "." + Bracket(ms.name);
    ms.caption = source.Text(m.id, ZRDS_TEXT_LONG_LABEL).value_or(ms.name);
    ms.description = TextOf(source, m.id, ZRDS_TEXT_DESCRIPTION);
    ms.format = TextOf(source, m.id, ZRDS_TEXT_FORMAT);
    ms.expression = source.MeasureFormula(m.id);
    ms.calculated = !ms.expression.empty() || (m.status & ZRDS_STATUS_CALCULATED);
    // A calculated measure gets 127 whatever its aggregation code says.
    ms.aggregator = ms.calculated ? 127 : Aggregator(m.aggregation);
    ms.decimals = m.decimals;
    // Decimals of 0 do not make a calculated measure an integer, since a formula may give
    // fractions.
    ms.integer = m.decimals == 0 && !ms.calculated;
    Member mb;
    mb.category = m.id;
    mb.hierarchy = hi;
    mb.type = ms.calculated ? kMemberFormula : kMemberMeasure;
    mb.ordinal = static_cast<DWORD>(h.members.size());
    mb.name = ms.name;
    mb.uniqueName = ms.uniqueName;
    mb.caption = ms.caption;
    mb.shortLabel = TextOf(source, m.id, ZRDS_TEXT_SHORT_LABEL);
    mb.description = ms.description;
    mb.expression = ms.expression;
    members.push_back(mb);
    ms.member = static_cast<int>(members.size() - 1);
    h.members.push_back(ms.member);
    h.byName.emplace(ms.name, ms.member);
    measures.push_back(ms);
  }
  level.cardinality = static_cast<DWORD>(h.members.size());
  h.levels.push_back(level);
  h.defaultMember = h.members.empty() ? -1 : h.members.front();
  hierarchies.push_back(std::move(h));
  dimensions[dim].hierarchies.push_back(hi);
  dimensions[dim].cardinality = static_cast<DWORD>(measures.size());
}

// Walks the categories from head with an explicit stack instead of recursion, so a deep hierarchy
// does not use up the call stack. Members are stored parent first, which makes head the first one,
// and the levels are made afterwards from the depths reached.
int CubeModel::AddHierarchy(zrds::CubeSource &source, int dim, DWORD head, const std::string &name, bool anyRelation) {
  int hi = static_cast<int>(hierarchies.size());
  hierarchies.emplace_back();
  {
    Hierarchy &h = hierarchies.back();
    h.dimension = dim;
    h.name = name;
    h.uniqueName = Bracket(name);
    h.caption = anyRelation ? source.Text(head, ZRDS_TEXT_LONG_LABEL).value_or(name) : dimensions[dim].caption;
  }
  std::vector<DWORD> levelIds;  // per depth, the level of its first member
  std::set<DWORD> seen;
  // Depth first, children in their order.
  struct Pending {
    DWORD id;
    int parent, depth;
  };
  std::vector<Pending> stack{{head, -1, 0}};
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    // A category reached twice stays where the walk met it first, which also ends circles. If A
    // has the children B and C, and B has C too, C is placed under B at depth 2 and its later turn
    // at depth 1 is skipped.
    if (!seen.insert(p.id).second || p.depth > kMaxDepth) continue;
    Hierarchy &h = hierarchies[hi];
    ZRDS_CATEGORY cat{};
    source.Category(p.id, 0, cat);
    Member m;
    m.category = p.id;
    m.hierarchy = hi;
    m.level = p.depth;
    m.parent = p.parent;
    m.type = p.depth == 0 ? kMemberAll : kMemberRegular;
    m.ordinal = static_cast<DWORD>(h.members.size());
    m.name = TextOf(source, p.id, ZRDS_TEXT_NAME);
    m.caption = source.Text(p.id, ZRDS_TEXT_LONG_LABEL).value_or(m.name);
    m.shortLabel = TextOf(source, p.id, ZRDS_TEXT_SHORT_LABEL);
    m.description = TextOf(source, p.id, ZRDS_TEXT_DESCRIPTION);
    // Only the first member of a name gets the plain unique name and the byName entry. A second
    // North with id 57 becomes [Region].&[57], the key form ResolveMember looks up by id.
    bool taken = h.byName.count(m.name) != 0;
    m.uniqueName = h.uniqueName + "." + (taken ? "&[" + std::to_string(p.id) + "]" : Bracket(m.name));
    members.push_back(m);
    int index = static_cast<int>(members.size() - 1);
    if (!taken) h.byName.emplace(m.name, index);
    h.members.push_back(index);
    // The parent is already in members, as children are pushed only after it is stored.
    if (p.parent >= 0) members[p.parent].children.push_back(index);
    // A depth is reached only through the one above it, so levelIds grows by one at a time and its
    // index is the depth.
    if (static_cast<int>(levelIds.size()) <= p.depth) levelIds.push_back(cat.levelId);
    std::vector<DWORD> kids = source.Children(p.id, true, 0);
    // The default hierarchy follows the roll-up only; another hierarchy
    // takes every child of its members.
    if (anyRelation) {
      std::vector<DWORD> others = source.Children(p.id, false, 0);
      kids.insert(kids.end(), others.begin(), others.end());
    }
    // Pushed in reverse, because the stack hands back the last one first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, index, p.depth + 1});
  }
  Hierarchy &h = hierarchies[hi];
  bool time = dimensions[dim].type == kDimTime;
  for (size_t depth = 0; depth < levelIds.size(); ++depth) {
    Level l;
    l.number = static_cast<int>(depth);
    l.name = depth == 0 ? "(All)" : TextOf(source, levelIds[depth], ZRDS_TEXT_NAME);
    // The depth stands in for a missing level name, so that the unique name is not left with empty
    // brackets.
    if (l.name.empty()) l.name = "Level " + std::to_string(depth);
    l.uniqueName = h.uniqueName + "." + Bracket(l.name);
    l.caption = l.name;
    l.type = depth == 0 ? 1 : time ? TimeLevelType(l.name) : 0;
    h.levels.push_back(l);
  }
  // Level numbers equal their index, and every member's depth has a level by now.
  for (int m : h.members) ++h.levels[members[m].level].cardinality;
  h.allMember = h.members.empty() ? -1 : h.members.front();
  h.defaultMember = h.allMember;
  dimensions[dim].hierarchies.push_back(hi);
  return hi;
}

// Compares in bracketed form without regard to case, so inner is the bare name, such as
// Time.Fiscal for [Time.Fiscal].
int CubeModel::FindHierarchy(const std::string &inner) const {
  std::string bracketed = Bracket(inner);
  for (size_t i = 0; i < hierarchies.size(); ++i)
    if (SameName(hierarchies[i].uniqueName, bracketed)) return static_cast<int>(i);
  return -1;
}

// An exact match wins; otherwise the name must fit just one entry without regard to case. With
// both North and NORTH present, "north" gives -1. Members that share an earlier member's exact
// name are not in byName and need FindMemberById or ChildNamed.
int CubeModel::FindMember(int hierarchy, const std::string &name) const {
  const Hierarchy &h = hierarchies[hierarchy];
  if (auto it = h.byName.find(name); it != h.byName.end()) return it->second;
  int found = -1;
  for (const auto &[n, m] : h.byName) {
    if (!SameName(n, name)) continue;
    if (found >= 0) return -1;  // ambiguous without regard to case
    found = m;
  }
  return found;
}

int CubeModel::FindMemberById(int hierarchy, DWORD category) const {
  for (int m : hierarchies[hierarchy].members)
    if (members[m].category == category) return m;
  return -1;
}

// Searches the children themselves and not byName, so it also finds a member whose name was
// already taken elsewhere in the hierarchy. An exact match goes before one that differs in case,
// and then the first child wins.
int CubeModel::ChildNamed(int member, const std::string &name) const {
  for (int c : members[member].children)
    if (members[c].name == name) return c;
  for (int c : members[member].children)
    if (SameName(members[c].name, name)) return c;
  return -1;
}

// The pointer leads into the measures list, which RunMdx uses to work out the index; it is null
// for a member that is no measure.
const Measure *CubeModel::MeasureOf(int member) const {
  for (const Measure &m : measures)
    if (m.member == member) return &m;
  return nullptr;
}

bool IsThisMachine(const std::string &server) {
  if (SameName(server, "localhost")) return true;
  // Zeroed and passed one byte short, so the name ends in a null even if gethostname cuts it off.
  char host[256] = {};
  return gethostname(host, sizeof host - 1) == 0 && SameName(server, host);
}

// An empty user name and a user without a record are both turned down before the password is
// looked at.
bool AcceptsUser(zrds::CubeSource &source, const std::string &user, const std::string &password) {
  if (user.empty()) return false;
  auto record = source.UserRecord(user);
  return record && zrds::PasswordMatches(*record, password);
}

std::vector<std::string> ListCatalogs() {
  // The set sorts the names and lists a catalog once even if several directories hold it.
  std::set<std::string> names;
  for (const std::string &dir : zrds::CubeSearchPath()) {
    std::error_code ec;
    // The error code form keeps an unreadable or absent directory from throwing; the walk goes on
    // with the next one.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string file = it->path().filename().string();
      if (HasExtension(file) && it->is_regular_file(ec))
        names.insert(file.substr(0, file.size() - (sizeof kCubeExtension - 1)));
    }
  }
  return {names.begin(), names.end()};
}

// Takes a name or a path; either way the catalog is called after the file found, without its
// extension. A cube that is not found gives DB_E_NOTABLE, one that cannot be read gives E_FAIL.
OpenCube OpenCatalog(const std::string &nameOrPath) {
  zrds::CubeLocation where = zrds::LocateCube(nameOrPath);
  if (where.error)
    throw ProviderError(vqole::DB_E_NOTABLE, "the catalog '" + nameOrPath +
                                                 "' names no cube file on the cube search path");
  OpenCube cube;
  cube.path = where.path;
  std::string base = std::filesystem::path(where.path).filename().string();
  if (HasExtension(base)) base.resize(base.size() - (sizeof kCubeExtension - 1));
  try {
    // The source must be open first, since the model's constructor reads from it; a SourceError
    // from either step is caught below.
    cube.source = zrds::OpenCubeFile(where.path);
    cube.model = std::make_unique<CubeModel>(*cube.source, base);
  } catch (const zrds::SourceError &e) {
    throw ProviderError(vqole::E_FAIL, "the catalog '" + base + "' cannot be read: " + e.what());
  }
  return cube;
}

}  // namespace olapprov
