/*
 * Turns an open cube into the named objects that Express commands see, in a single pass in the
 * constructor, after which there are just name lookups. Each cube dimension other than the
 * measures is walked from its root, its categories are grouped by level, and the parent links met
 * on the way later give the leaves and the relations. Later steps read indexes handed out by
 * earlier ones, so dimensions must come first, then relations, then the variables and the
 * directive text. An object's number is its position in both objects and objectNames, and byName_
 * leads from a name to that number.
 */
#include "ExpressCatalog.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "ExpressLexer.h"

namespace snapi {
namespace {

// Limits the names made by ExpressName and UniqueName. A relation name joins two of them with a
// dot and can reach 35 characters.
constexpr size_t kMaxName = 17;
// The first two are bits tested in a cube dimension's status, kCalculated is a bit tested in a
// measure's status.
constexpr DWORD kTimeStatus = 1;
constexpr DWORD kMeasureStatus = 2;
constexpr DWORD kCalculated = 0x100;

// Null means no word for the code; the measure's directive is then written without one.
const char *RollupWord(WORD aggregation) {
  switch (aggregation) {
    case 1: return "TOTAL";
    case 2: return "COUNT";
    case 4: return "SMALLEST";
    case 5: return "LARGEST";
    case 6: return "ANY";
    case 7: return "ALL";
    case 10: return "AVERAGE";
    case 14: return "VARIANCE";
    case 15: return "STDDEV";
    default: return nullptr;
  }
}

// A text inside a directive's double quotes: quotes and line breaks dropped.
std::string DirectiveText(const std::string &text) {
  std::string out;
  // Directives are one per line with texts in double quotes, so a quote or line break kept here
  // would end the text or the directive early.
  for (char c : text)
    if (c != '"' && c != '\n' && c != '\r') out += c;
  return out;
}

}  // namespace

// An underscore is written just before a kept character that follows a gap, so leading and
// trailing gaps leave none: "Sales (%)" becomes SALES_PCT.
std::string ExpressName(const std::string &text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    // The character functions are undefined for negative values, which a plain char above 127 may
    // have.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '%') {
      if (gap && !out.empty()) out += '_';
      gap = false;
      out += c == '%' ? std::string("PCT") : std::string(1, static_cast<char>(std::toupper(u)));
    } else {
      gap = true;
    }
  }
  if (out.empty()) out = "X";
  // Cutting comes last, so it may fall inside PCT or right after an underscore.
  if (out.size() > kMaxName) out.resize(kMaxName);
  return out;
}

size_t XDimension::Width() const {
  size_t w = 0;
  for (const auto &v : values) w = std::max(w, v.size());
  return w;
}

// Only finds a free name and does not reserve it: the caller must add the object before asking for
// the next name. The digits replace the end of a long name, so a second PRODUCT_LINE_NAME (17
// characters) becomes PRODUCT_LINE_NAM2.
std::string Catalog::UniqueName(const std::string &text) {
  std::string name = ExpressName(text);
  for (int n = 2; byName_.count(name) != 0; ++n) {
    const std::string digits = std::to_string(n);
    std::string base = ExpressName(text);
    if (base.size() + digits.size() > kMaxName) base.resize(kMaxName - digits.size());
    name = base + digits;
  }
  return name;
}

Catalog::Catalog(zrds::CubeSource &cube) {
  // Held until the constructor returns, so that the cube reads below all fall inside it.
  auto scope = cube.BeginRead();
  const zrds::CubeMeta &meta = cube.Meta();
  auto text = [&](DWORD id) { return cube.Text(id, 0).value_or(""); };
  // The index is a position in the vector of that kind. Callers pass the vector's size and push
  // the element right after, so the two steps must stay together.
  auto add = [&](const std::string &name, ObjectKind kind, int index) {
    byName_[name] = static_cast<int>(objects.size());
    objects.push_back({kind, index});
    objectNames.push_back(name);
  };

  // Categories of each level, in the order a walk from the root meets them.
  std::map<DWORD, int> dimOfLevel;
  std::map<DWORD, std::pair<int, int>> where;  // category -> (dimension, position)
  std::vector<std::pair<DWORD, DWORD>> links;  // child, parent
  for (const ZRDS_DIMENSION &d : meta.dimensions) {
    if ((d.status & kMeasureStatus) != 0) continue;
    const size_t h = hierarchies.size();
    hierarchies.push_back({d.id, {}});
    std::vector<DWORD> order{d.rootCategoryId};
    std::set<DWORD> seen{d.rootCategoryId};
    // Loops by index because order grows during the walk, which would invalidate iterators.
    for (size_t i = 0; i < order.size(); ++i)
      for (bool rollup : {true, false})
        for (DWORD c : cube.Children(order[i], rollup, 0)) {
          // The link is kept even for a category already seen, so one with two parents keeps both.
          // The seen set stops it from being queued twice, which also ends the walk on a cycle.
          links.emplace_back(c, order[i]);
          if (seen.insert(c).second) order.push_back(c);
        }
    std::map<DWORD, std::vector<DWORD>> byLevel;
    for (DWORD c : order) {
      ZRDS_CATEGORY rec{};
      // A category without a level becomes no value, but its links stay, so leaves below it still
      // count for the values above.
      if (!cube.Category(c, 0, rec) || rec.levelId == 0) continue;
      byLevel[rec.levelId].push_back(c);
    }
    for (const ZRDS_LEVEL &l : meta.levels) {
      if (l.dimensionId != d.id || byLevel.count(l.id) == 0) continue;
      XDimension x;
      x.name = UniqueName(text(l.id));
      x.hierarchy = h;
      x.level = l.id;
      x.description = cube.Text(l.id, 2).value_or(text(l.id));
      if ((d.status & kTimeStatus) != 0) {
        // Compares the finished name, so a second level called Year, renamed YEAR2, becomes a TEXT
        // dimension.
        for (const char *p : {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY"})
          if (x.name == p) x.period = p;
        x.date = !x.period.empty();
      }
      x.ids = byLevel[l.id];
      for (DWORD c : x.ids) {
        // Both positions are read before the value is pushed. When two categories share a text,
        // emplace keeps the first position, and the second stays in values without being found by
        // name.
        x.index.emplace(text(c), static_cast<int>(x.values.size()));
        where[c] = {static_cast<int>(dimensions.size()), static_cast<int>(x.values.size())};
        x.values.push_back(text(c));
      }
      dimOfLevel[l.id] = static_cast<int>(dimensions.size());
      add(x.name, ObjectKind::kDimension, static_cast<int>(dimensions.size()));
      dimensions.push_back(std::move(x));
    }
  }

  // Leaves: categories without children; each value's leaves below it.
  std::map<DWORD, std::vector<DWORD>> children;
  for (auto [child, parent] : links) children[parent].push_back(child);
  std::map<DWORD, std::vector<DWORD>> leafMemo;
  // Results are remembered per category. The returned reference stays valid while the recursion
  // adds entries, because a std::map does not move its elements.
  std::function<const std::vector<DWORD> &(DWORD, int)> leavesOf = [&](DWORD c, int depth) -> const std::vector<DWORD> & {
    auto it = leafMemo.find(c);
    if (it != leafMemo.end()) return it->second;
    std::vector<DWORD> out;
    auto kids = children.find(c);
    // Past 64 steps a category counts as its own leaf, which ends the recursion on a cycle of
    // links.
    if (kids == children.end() || depth > 64) {
      out.push_back(c);
    } else {
      for (DWORD k : kids->second) {
        const auto &sub = leavesOf(k, depth + 1);
        out.insert(out.end(), sub.begin(), sub.end());
      }
      // A leaf reached by two paths must count once, and the intersections done on these lists
      // need them sorted.
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return leafMemo.emplace(c, std::move(out)).first->second;
  };
  for (auto &x : dimensions) {
    for (DWORD c : x.ids) x.leaves.push_back(leavesOf(c, 0));
    auto &all = hierarchies[x.hierarchy].allLeaves;
    for (const auto &l : x.leaves) all.insert(all.end(), l.begin(), l.end());
  }
  for (auto &h : hierarchies) {
    std::sort(h.allLeaves.begin(), h.allLeaves.end());
    h.allLeaves.erase(std::unique(h.allLeaves.begin(), h.allLeaves.end()), h.allLeaves.end());
  }

  // Relations between the levels the cube's relations join.
  std::map<std::pair<int, int>, int> relationOf;
  for (auto [child, parent] : links) {
    auto c = where.find(child), p = where.find(parent);
    if (c == where.end() || p == where.end()) continue;
    const int cd = c->second.first, pd = p->second.first;
    // Skips links between two different time levels; a time level linked to itself still gets its
    // relation.
    if (cd != pd && dimensions[static_cast<size_t>(cd)].date && dimensions[static_cast<size_t>(pd)].date) continue;
    // The index is provisional and becomes true when the fresh relation is pushed below.
    auto [it, fresh] = relationOf.emplace(std::make_pair(cd, pd), static_cast<int>(relations.size()));
    if (fresh) {
      XRelation r;
      const auto &cdim = dimensions[static_cast<size_t>(cd)];
      r.name = cdim.name + "." + (cd == pd ? std::string("PARENT") : dimensions[static_cast<size_t>(pd)].name);
      r.child = cd;
      r.parent = pd;
      r.parentOf.assign(cdim.values.size(), -1);
      add(Upper(r.name), ObjectKind::kRelation, static_cast<int>(relations.size()));
      relations.push_back(std::move(r));
    }
    int &slot = relations[static_cast<size_t>(it->second)].parentOf[static_cast<size_t>(c->second.second)];
    // The first parent met in the walk wins; further parents of the same level are ignored.
    if (slot < 0) slot = p->second.second;
  }

  // The level whose values are the leaves themselves dimensions the
  // variables; a dimension without one takes its last level.
  std::vector<int> leafDims(hierarchies.size(), -1);
  std::vector<bool> leafFound(hierarchies.size(), false);
  for (size_t i = 0; i < dimensions.size(); ++i) {
    const XDimension &x = dimensions[i];
    bool leaves = true;
    // A level qualifies when each value is its own single leaf. Until one does, each later level
    // overwrites the choice, which leaves the last as fallback.
    for (size_t j = 0; j < x.ids.size() && leaves; ++j)
      leaves = x.leaves[j].size() == 1 && x.leaves[j][0] == x.ids[j];
    if (leafFound[x.hierarchy]) continue;
    leafDims[x.hierarchy] = static_cast<int>(i);
    leafFound[x.hierarchy] = leaves;
  }

  std::string directives;
  for (const ZRDS_MEASURE &m : meta.measures) {
    XVariable v;
    v.name = UniqueName(text(m.id));
    v.formula = (m.status & kCalculated) != 0;
    v.integer = !v.formula && m.decimals == 0;
    v.measure = m.id;
    // Entries of -1 are kept, so that a position in dims is also a hierarchy number.
    v.dims = leafDims;
    v.description = cube.Text(m.id, 2).value_or(text(m.id));
    add(v.name, ObjectKind::kVariable, static_cast<int>(variables.size()));
    // A measure Sales with 2 decimals, aggregation 1 and no other texts gives: MEASURE SALES LABEL
    // "Sales" DECIMALS 2 TOTAL.
    directives += "MEASURE " + v.name + " LABEL \"" + DirectiveText(v.description) + "\" DECIMALS " +
                  std::to_string(std::max<int>(m.decimals, 0));
    if (auto format = cube.Text(m.id, 5)) directives += " FORMAT \"" + DirectiveText(*format) + "\"";
    if (const char *r = RollupWord(m.aggregation)) directives += std::string(" ") + r;
    directives += "\n";
    variables.push_back(std::move(v));
  }

  // Per non-time dimension: its top level, and the top of each alternate path.
  std::string dimensionLines;
  for (size_t h = 0; h < hierarchies.size(); ++h) {
    const ZRDS_DIMENSION *d = nullptr;
    for (const auto &x : meta.dimensions)
      if (x.id == hierarchies[h].dimension) d = &x;
    if (d == nullptr || (d->status & kTimeStatus) != 0) continue;
    // A cube dimension is no Express object, so its name is not made unique and may equal that of
    // a level.
    std::string line = "DIMENSION " + ExpressName(text(d->id)) + " LABEL \"" +
                       DirectiveText(cube.Text(d->id, 2).value_or(text(d->id))) + "\"";
    std::vector<int> tops;
    for (bool rollup : {true, false})
      for (DWORD c : cube.Children(d->rootCategoryId, rollup, 0)) {
        auto w = where.find(c);
        if (w != where.end() && std::find(tops.begin(), tops.end(), w->second.first) == tops.end())
          tops.push_back(w->second.first);
      }
    if (tops.empty()) continue;
    for (int t : tops) line += " " + dimensions[static_cast<size_t>(t)].name;
    dimensionLines += line + "\n";
    // With alternate paths the main one is named: from the first top down
    // its first child levels.
    if (tops.size() < 2) continue;
    std::string path = "DRILLPATH " + ExpressName(text(d->id));
    std::vector<int> seen;
    // Stepping takes the first relation that leads to another level; the seen list stops the path
    // if levels lead back to one already named.
    for (int at = tops[0]; at >= 0 && std::find(seen.begin(), seen.end(), at) == seen.end();) {
      seen.push_back(at);
      path += " " + dimensions[static_cast<size_t>(at)].name;
      int next = -1;
      for (const XRelation &r : relations)
        if (r.parent == at && r.child != at) {
          next = r.child;
          break;
        }
      at = next;
    }
    dimensionLines += path + "\n";
  }
  XVariable meta_;
  meta_.name = "HALVORN.VORQUAY";
  meta_.text = true;
  meta_.textValue = dimensionLines + directives;
  add(meta_.name, ObjectKind::kVariable, static_cast<int>(variables.size()));
  variables.push_back(std::move(meta_));
}

int Catalog::FindObject(const std::string &name) const {
  auto it = byName_.find(Upper(name));
  return it == byName_.end() ? -1 : it->second;
}

// This and the next two lookups return a position in the vector of their kind, not the object
// number that FindObject gives.
int Catalog::FindDimension(const std::string &name) const {
  int o = FindObject(name);
  return o >= 0 && objects[static_cast<size_t>(o)].kind == ObjectKind::kDimension ? objects[static_cast<size_t>(o)].index : -1;
}

int Catalog::FindRelation(const std::string &name) const {
  int o = FindObject(name);
  return o >= 0 && objects[static_cast<size_t>(o)].kind == ObjectKind::kRelation ? objects[static_cast<size_t>(o)].index : -1;
}

int Catalog::FindVariable(const std::string &name) const {
  int o = FindObject(name);
  return o >= 0 && objects[static_cast<size_t>(o)].kind == ObjectKind::kVariable ? objects[static_cast<size_t>(o)].index : -1;
}

}  // namespace snapi
