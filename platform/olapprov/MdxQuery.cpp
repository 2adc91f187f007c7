/*
 * Answers a parsed MDX statement from a cube and turns cell values into display text. RunMdx
 * resolves each axis set to tuples of member indexes, allows a dimension at most one use across
 * axes and slicer, and builds one request grid of distinct categories for the cube layer. Each
 * result cell is mapped to a place in that grid and to one measure, so AxisValues runs once per
 * measure in use. NON EMPTY is applied last because it reads the finished cell statuses. Members,
 * hierarchies and dimensions travel as indexes into the CubeModel.
 */
#include "MdxQuery.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "oledb.h"

namespace olapprov {
namespace {

// Being noreturn lets callers use it as the last branch of a choice, as Properties does, without
// leaving a variable unset.
[[noreturn]] void Refuse(const std::string &what) { throw ProviderError(vqole::DB_E_ERRORSINCOMMAND, what); }

// Puts a name back into MDX form for error texts; a key part gets its ampersand, as in
// [Region].&[12].
std::string Written(const MdxName &n) {
  std::string out;
  for (const auto &p : n.parts) out += (out.empty() ? "" : ".") + std::string(p.key ? "&" : "") + Bracket(p.text);
  return out;
}

// Returns an index into model.members, never a negative one, since every failure ends in Refuse.
// The leading part or two choose the hierarchy, the next part is looked up anywhere in it, and
// each further part steps down to a child. A name that starts with a key has no hierarchy and is
// refused.
int ResolveMember(const CubeModel &model, const MdxName &name) {
  const auto &parts = name.parts;
  int hierarchy = -1;
  size_t next = 1;
  if (!parts[0].key) {
    hierarchy = model.FindHierarchy(parts[0].text);
    // "[Dim.Name]" may also be written as two parts, when [Dim] has no
    // member of the second name.
    if (parts.size() >= 2 && !parts[1].key) {
      int two = model.FindHierarchy(parts[0].text + "." + parts[1].text);
      // The two-part reading wins only when the one-part reading fails. [Time].[Fiscal] means
      // hierarchy [Time.Fiscal] unless [Time] itself has a member found as Fiscal; next then
      // becomes 2 so that both parts count as used.
      if (two >= 0 && (hierarchy < 0 || model.FindMember(hierarchy, parts[1].text) < 0)) {
        hierarchy = two;
        next = 2;
      }
    }
  }
  if (hierarchy < 0) Refuse("unknown member " + Written(name) + ": no hierarchy " + Bracket(parts[0].text));
  // A name that stops at the hierarchy stands for its default member.
  if (next == parts.size()) {
    int m = model.hierarchies[hierarchy].defaultMember;
    if (m < 0) Refuse("the hierarchy of " + Written(name) + " has no members");
    return m;
  }
  const MdxName::Part &first = parts[next];
  int member = -1;
  if (first.key) {
    char *end = nullptr;
    unsigned long id = std::strtoul(first.text.c_str(), &end, 10);
    // The whole text must be a decimal number that fits a DWORD; for "12x" the end pointer stops
    // at the x, member stays -1 and the name is refused below.
    if (!first.text.empty() && end && !*end && id <= 0xFFFFFFFFul)
      member = model.FindMemberById(hierarchy, static_cast<DWORD>(id));
  } else {
    member = model.FindMember(hierarchy, first.text);
  }
  // A key is accepted only directly after the hierarchy; in a later place it makes the name
  // unknown.
  for (size_t i = next + 1; member >= 0 && i < parts.size(); ++i)
    member = parts[i].key ? -1 : model.ChildNamed(member, parts[i].text);
  if (member < 0) Refuse("unknown member " + Written(name));
  return member;
}

// A set of tuples: every tuple names one member of each of the same
// dimensions, in the same order.
QueryAxis EvaluateTuples(const MdxSet &set, const CubeModel &model) {
  QueryAxis out;
  for (const auto &names : set.tuples) {
    std::vector<int> tuple, dims;
    for (const MdxName &n : names) {
      int m = ResolveMember(model, n);
      int d = model.DimensionOf(m);
      // Compared by dimension and not by hierarchy, so two hierarchies of one dimension cannot
      // meet in a tuple either.
      for (int e : dims)
        if (e == d) Refuse("a tuple names dimension " + model.dimensions[d].uniqueName + " twice");
      dims.push_back(d);
      tuple.push_back(m);
    }
    // The first tuple fixes the dimension list. Later tuples must match it in order too, because
    // the column position in a tuple is what tells its dimension.
    if (out.tuples.empty()) out.dimensions = dims;
    else if (dims != out.dimensions) Refuse("the tuples of a set differ in their dimensions");
    if (out.tuples.size() >= kMaxCells) Refuse("a set of more than " + std::to_string(kMaxCells) + " tuples");
    out.tuples.push_back(std::move(tuple));
  }
  return out;
}

// NON EMPTY: the tuples of a marked axis whose cells, over every other axis
// and the slicer, are all empty leave the result; the others keep their order.
void DropEmptyTuples(QueryResult &r, const std::vector<bool> &nonEmpty) {
  size_t n = r.axes.size();
  // A cell's ordinal is the sum of tuple number times stride, with axis 0 fastest. Axes of 3 and 2
  // tuples have strides 1 and 3, so cell 4 is tuple 1 on axis 0 (4 / 1 % 3) and tuple 1 on axis 1
  // (4 / 3 % 2).
  std::vector<size_t> size(n), stride(n);
  size_t s = 1;
  for (size_t a = 0; a < n; ++a) {
    size[a] = r.axes[a].tuples.size();
    stride[a] = s;
    s *= size[a];
  }
  std::vector<std::vector<size_t>> keep(n);
  bool dropped = false;
  for (size_t a = 0; a < n; ++a) {
    // Tuples of an unmarked axis start as held and so stay. On a marked axis a tuple needs one
    // cell that is not empty, and a cell with an error status counts as such. All axes are judged
    // on the full grid before anything is removed.
    std::vector<bool> held(size[a], !nonEmpty[a]);
    if (nonEmpty[a])
      for (size_t c = 0; c < r.cells.size(); ++c)
        if (r.cells[c].status != ZRDS_CELL_NOT_AVAILABLE) held[(c / stride[a]) % size[a]] = true;
    for (size_t t = 0; t < size[a]; ++t)
      if (held[t]) keep[a].push_back(t);
    dropped = dropped || keep[a].size() != size[a];
  }
  if (!dropped) return;
  size_t total = 1;
  for (const auto &k : keep) total *= k.size();
  std::vector<Cell> cells(total);
  for (size_t c = 0; c < total; ++c) {
    // Splits the new ordinal by the kept sizes and adds up the old ordinal with the old strides.
    // If an axis keeps nothing, total is 0 and the modulo is never reached.
    size_t rest = c, old = 0;
    for (size_t a = 0; a < n; ++a) {
      old += keep[a][rest % keep[a].size()] * stride[a];
      rest /= keep[a].size();
    }
    cells[c] = r.cells[old];
  }
  r.cells = std::move(cells);
  for (size_t a = 0; a < n; ++a) {
    std::vector<std::vector<int>> tuples;
    // Moving is possible because keep lists each tuple number once.
    for (size_t t : keep[a]) tuples.push_back(std::move(r.axes[a].tuples[t]));
    r.axes[a].tuples = std::move(tuples);
  }
}

// Handles the three kinds of set: tuples, CROSSJOIN by recursion, and plain members, which become
// tuples of one. Order and duplicates are kept as written. An empty member set gives neither
// tuples nor dimensions.
QueryAxis EvaluateSet(const MdxSet &set, const CubeModel &model) {
  if (set.kind == MdxSet::kTuples) return EvaluateTuples(set, model);
  QueryAxis out;
  if (set.kind == MdxSet::kCrossJoin) {
    QueryAxis a = EvaluateSet(set.operands[0], model), b = EvaluateSet(set.operands[1], model);
    for (int d : b.dimensions)
      for (int e : a.dimensions)
        if (d == e) Refuse("CROSSJOIN of two sets of dimension " + model.dimensions[d].uniqueName);
    out.dimensions = a.dimensions;
    out.dimensions.insert(out.dimensions.end(), b.dimensions.begin(), b.dimensions.end());
    // Dividing the limit instead of multiplying the sizes avoids overflow, and checking first
    // avoids building a huge set.
    if (!a.tuples.empty() && b.tuples.size() > kMaxCells / a.tuples.size())
      Refuse("a set of more than " + std::to_string(kMaxCells) + " tuples");
    // The second operand varies fastest: {a, b} with {x, y} gives ax, ay, bx, by, each in the
    // order of out.dimensions.
    for (const auto &x : a.tuples)
      for (const auto &y : b.tuples) {
        std::vector<int> t = x;
        t.insert(t.end(), y.begin(), y.end());
        out.tuples.push_back(std::move(t));
      }
    return out;
  }
  int hierarchy = -1;
  for (const MdxName &n : set.members) {
    int m = ResolveMember(model, n);
    int h = model.members[m].hierarchy;
    if (hierarchy >= 0 && h != hierarchy)
      Refuse("a set mixes " + model.hierarchies[hierarchy].uniqueName + " and " + model.hierarchies[h].uniqueName);
    hierarchy = h;
    out.tuples.push_back({m});
  }
  if (hierarchy >= 0) out.dimensions.push_back(model.hierarchies[hierarchy].dimension);
  return out;
}

// Names are compared in upper case exactly. The ordinal is always first, so CELL_ORDINAL in the
// list adds nothing, and a repeated name is taken once.
std::vector<CellProperty> Properties(const std::vector<std::string> &names) {
  std::vector<CellProperty> out{CellProperty::kOrdinal};
  if (names.empty()) {
    out.push_back(CellProperty::kValue);
    out.push_back(CellProperty::kFormattedValue);
    return out;
  }
  for (const std::string &n : names) {
    CellProperty p;
    if (n == "VALUE") p = CellProperty::kValue;
    else if (n == "FORMATTED_VALUE") p = CellProperty::kFormattedValue;
    else if (n == "FORMAT_STRING") p = CellProperty::kFormatString;
    else if (n == "CELL_ORDINAL") continue;
    else Refuse("unknown cell property " + n);
    bool dup = false;
    for (CellProperty q : out) dup = dup || q == p;
    if (!dup) out.push_back(p);
  }
  return out;
}

}  // namespace

const char *CellErrorText(BYTE status) {
  switch (status) {
    case ZRDS_CELL_DIVIDE_BY_ZERO: return "#DIV/0!";
    case ZRDS_CELL_OVERFLOW: return "#OVERFLOW";
    default: return "#ERROR";
  }
}

// Splits the format into prefix, number pattern and suffix, and formats the absolute value so that
// the sign can go before the prefix. With "#,##0.00", -1234.5 becomes "1234.50", then "1,234.50",
// then "-1,234.50".
std::string FormatValue(double value, const std::string &format) {
  if (!std::isfinite(value)) return CellErrorText(ZRDS_CELL_OVERFLOW);
  size_t start = format.find_first_of("#0");
  // Without a digit place in the format, the number is written with up to 15 significant digits
  // after the format's literal text.
  if (start == std::string::npos) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return format.empty() ? std::string(buf) : format + buf;
  }
  size_t end = format.find_first_not_of("#0,.", start);
  if (end == std::string::npos) end = format.size();
  std::string pattern = format.substr(start, end - start), prefix = format.substr(0, start), suffix = format.substr(end);
  // The percent sign scales the value and stays in the text as part of prefix or suffix: 0.256
  // with "0.0%" gives "25.6%".
  bool percent = format.find('%') != std::string::npos;
  size_t dot = pattern.find('.');
  int decimals = 0;
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < pattern.size(); ++i) decimals += pattern[i] == '0' || pattern[i] == '#';
  // Only a comma before the decimal point asks for grouping; without a point the whole pattern is
  // searched.
  bool group = pattern.substr(0, dot).find(',') != std::string::npos;
  double x = percent ? value * 100.0 : value;
  // The largest double has 309 digits before the point, which leaves room for the decimals of an
  // ordinary pattern; snprintf cuts anything longer.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(x));
  std::string digits(buf);
  std::string whole = digits.substr(0, digits.find('.')), frac = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.'));
  // Working from the right keeps the positions still to come valid, and stopping at 0 keeps a
  // comma from leading: "123456" gets one at 3 only.
  if (group)
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  // A value that rounds to zero loses its sign, so -0.001 with "0.00" shows "0.00".
  bool negative = x < 0 && digits.find_first_not_of("0.") != std::string::npos;
  return (negative ? "-" : "") + prefix + whole + frac + suffix;
}

QueryResult RunMdx(const MdxStatement &st, const CubeModel &model, zrds::CubeSource &source, int supportedAxes) {
  if (!SameName(st.cube.parts[0].text, model.cube))
    Refuse("the statement names cube " + Bracket(st.cube.parts[0].text) + "; this catalog holds " + Bracket(model.cube));
  QueryResult r;
  r.properties = Properties(st.cellProperties);
  // A limit of 0 or less means no limit on the number of axes.
  if (supportedAxes > 0 && static_cast<int>(st.axes.size()) > supportedAxes)
    Refuse("the statement has " + std::to_string(st.axes.size()) + " axes; the provider answers " +
           std::to_string(supportedAxes));
  r.axes.resize(st.axes.size());
  std::vector<bool> given(st.axes.size(), false);
  for (const MdxAxis &a : st.axes) {
    // With n axes, each number within 0 to n-1 and none given twice, every slot of r.axes is
    // filled, whatever order the statement writes them in.
    if (a.number < 0 || static_cast<size_t>(a.number) >= st.axes.size())
      Refuse("AXIS(" + std::to_string(a.number) + ") leaves a gap: the axes are numbered from 0 without one");
    if (given[a.number]) Refuse("AXIS(" + std::to_string(a.number) + ") is given twice");
    given[a.number] = true;
    r.axes[a.number] = EvaluateSet(a.set, model);
  }
  std::vector<int> used(model.dimensions.size(), -1);  // dimension -> axis, or -2 for the slicer
  // Shared by axes and slicer, so a dimension cannot be on two axes, or on an axis and in the
  // slicer. The search for k further down relies on this.
  auto claim = [&](int d, int where) {
    if (used[d] != -1) Refuse("dimension " + model.dimensions[d].uniqueName + " is used twice");
    used[d] = where;
  };
  for (size_t a = 0; a < r.axes.size(); ++a)
    for (int d : r.axes[a].dimensions) claim(d, static_cast<int>(a));
  std::vector<int> slicerTuple;
  for (const MdxName &n : st.slicer) {
    int m = ResolveMember(model, n);
    claim(model.DimensionOf(m), -2);
    slicerTuple.push_back(m);
  }
  // The slicer axis: every dimension on no axis, at its slicer member or its
  // default member.
  for (size_t d = 0; d < model.dimensions.size(); ++d) {
    if (used[d] >= 0) continue;
    int member = -1;
    for (int m : slicerTuple)
      if (model.DimensionOf(m) == static_cast<int>(d)) member = m;
    // AddDimension puts the roll-up hierarchy first, so front() exists for every dimension and
    // supplies its default. A dimension whose hierarchy has no members is left off the slicer
    // axis.
    if (member < 0) member = model.hierarchies[model.dimensions[d].hierarchies.front()].defaultMember;
    if (member < 0) continue;
    r.slicer.dimensions.push_back(static_cast<int>(d));
    if (r.slicer.tuples.empty()) r.slicer.tuples.emplace_back();
    r.slicer.tuples[0].push_back(member);
  }

  size_t cells = 1;
  for (const QueryAxis &a : r.axes) {
    // Counts the full grid, before NON EMPTY removes anything. With 2000 cells so far and an axis
    // of 501 tuples, 2000 exceeds 1000000 / 501 = 1996 and the statement is refused. An empty axis
    // makes the count 0.
    if (!a.tuples.empty() && cells > kMaxCells / a.tuples.size())
      Refuse("the statement asks for more than " + std::to_string(kMaxCells) + " cells");
    cells *= a.tuples.size();
  }

  // The cube layer's request: per dimension other than the measures, an axis
  // of the distinct categories the statement's axes hold, or a filter.
  std::vector<int> cubeDims;  // model dimensions in cube order, measures left out
  for (size_t d = 0; d < model.dimensions.size(); ++d)
    if (static_cast<int>(d) != model.measuresDimension) cubeDims.push_back(static_cast<int>(d));
  // Per dimension, the place of a category in the request's list. Tuples may repeat a category,
  // but it is requested once: 7, 9, 7 gives the list 7, 9 and the places 0 and 1.
  std::vector<std::map<DWORD, size_t>> position(model.dimensions.size());
  zrds::AxisRequest request;
  request.dimensions.resize(cubeDims.size());
  for (size_t i = 0; i < cubeDims.size(); ++i) {
    int d = cubeDims[i];
    zrds::AxisDimension &ad = request.dimensions[i];
    if (used[d] >= 0) {
      ad.axis = true;
      const QueryAxis &axis = r.axes[used[d]];
      // Finds the dimension's column in the axis tuples; the search ends because used[d] was set
      // from this very list.
      size_t k = 0;
      while (axis.dimensions[k] != d) ++k;
      for (const auto &t : axis.tuples) {
        DWORD category = model.members[t[k]].category;
        if (position[d].emplace(category, ad.categories.size()).second) ad.categories.push_back(category);
      }
    } else {
      // Only a member the slicer names becomes a filter; a dimension merely shown at its default
      // member adds no category here.
      for (int m : slicerTuple)
        if (model.DimensionOf(m) == d) ad.categories.push_back(model.members[m].category);
    }
  }
  // In the cube layer's grid the last axis dimension varies fastest, the reverse of the result's
  // order. Two axis dimensions of 3 and 4 categories get strides 4 and 1, so places 2 and 1 meet
  // at index 9.
  std::vector<size_t> stride(model.dimensions.size(), 0);
  size_t cubeCells = 1;
  for (size_t i = cubeDims.size(); i-- > 0;) {
    if (!request.dimensions[i].axis) continue;
    stride[cubeDims[i]] = cubeCells;
    cubeCells *= request.dimensions[i].categories.size();
  }

  // Per cell: its members on every axis, the measure among them.
  r.cells.resize(cells);
  int defaultMeasure = model.measuresDimension >= 0
                           ? model.hierarchies[model.dimensions[model.measuresDimension].hierarchies.front()].defaultMember
                           : -1;
  int slicerMeasure = -1;
  for (int m : slicerTuple)
    if (model.DimensionOf(m) == model.measuresDimension) slicerMeasure = m;
  std::vector<size_t> cubeIndex(cells, 0);
  std::map<int, std::vector<size_t>> cellsOfMeasure;  // measure member -> cells
  for (size_t c = 0; c < cells; ++c) {
    size_t rest = c, index = 0;
    // A measure on an axis replaces this choice below; otherwise the slicer's measure goes before
    // the default one.
    int measure = slicerMeasure >= 0 ? slicerMeasure : defaultMeasure;
    for (const QueryAxis &a : r.axes) {
      const std::vector<int> &tuple = a.tuples[rest % a.tuples.size()];
      rest /= a.tuples.size();
      for (size_t k = 0; k < tuple.size(); ++k) {
        int d = a.dimensions[k];
        if (d == model.measuresDimension) measure = tuple[k];
        else index += position[d].at(model.members[tuple[k]].category) * stride[d];
      }
    }
    cubeIndex[c] = index;
    cellsOfMeasure[measure].push_back(c);
  }
  for (const auto &[member, list] : cellsOfMeasure) {
    if (member < 0) continue;  // a cube without measures: every cell empty
    // Not null here, because AddMeasures records a Measure for every member of the measures
    // dimension.
    const Measure *measure = model.MeasureOf(member);
    request.measure = measure->id;
    std::vector<zrds::TupleValue> values;
    try {
      values = source.AxisValues(request, {});
    } catch (const zrds::SourceError &e) {
      // A failure of the cube layer is reported as E_FAIL, apart from the code used for a faulty
      // statement.
      throw ProviderError(vqole::E_FAIL, std::string("the cube cannot answer the statement: ") + e.what());
    }
    // MeasureOf returns a pointer into model.measures, so the difference is the index.
    int measureIndex = static_cast<int>(measure - model.measures.data());
    for (size_t c : list) {
      const zrds::TupleValue &v = values.at(cubeIndex[c]);
      Cell &cell = r.cells[c];
      cell.measure = measureIndex;
      // The cell keeps its initial status, the one DropEmptyTuples takes as empty.
      if (v.state == zrds::CellState::kNoFacts) continue;
      if (v.state == zrds::CellState::kDivideByZero) {
        cell.status = ZRDS_CELL_DIVIDE_BY_ZERO;
        continue;
      }
      if (!std::isfinite(v.value)) {
        cell.status = ZRDS_CELL_OVERFLOW;
        continue;
      }
      cell.status = ZRDS_CELL_VALUE;
      cell.value = v.value;
      // VALUE becomes a 32-bit integer only for a whole number within plus or minus 2147483647;
      // anything else stays a double, even for an integer measure.
      cell.integer = measure->integer && v.integral && std::fabs(v.value) <= 2147483647.0 &&
                     v.value == std::floor(v.value);
    }
  }
  std::vector<bool> nonEmpty(st.axes.size(), false);
  // Indexed by axis number, since the statement may list its axes in another order than r.axes.
  for (const MdxAxis &a : st.axes) nonEmpty[a.number] = a.nonEmpty;
  DropEmptyTuples(r, nonEmpty);
  return r;
}

}  // namespace olapprov
