// Calculated members through the switch to explorer mode and back, twice,
// on reports made from a fixed seed: calculations in rows and columns, in
// groups of their own and beside categories, in nested groups, over
// operands on their axis and off it, and referring to one another. A switch
// keeps every calculation the report showed or names it in a warning, keeps
// those alone in their group, and the next round trip keeps what the first
// kept. The switched document, the file it writes and that file converted
// back show the same cells. Reporter reports holding a custom set go the
// same way: what of the set a switch does not show is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AxisMember.h"
#include "AxisNest.h"
#include "DataManager.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "QGTranslator.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "CustomSets.h"
#include "StandardReporting.h"
#include "TreeMember.h"
#include "CategoryExpression.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"
#include "ZRValue.h"
#include "Datagrid/expression_fixture.h"
#include "Datagrid/loaded_report.h"
#include "scratch.h"

namespace switch_calculations_test {
namespace {

using report_test::CategoryId;

// The sample cube's dimensions in the order the reports' line lists them,
// and the categories the reports use of each.
struct Dimension {
  const char *code;
  std::vector<const char *> names;
};
const std::vector<Dimension> &Dimensions() {
  static const std::vector<Dimension> kDimensions = {
      {"Years", {"2024", "2025", "2024 Q1", "2025 Q1"}},
      {"Products", {"Road", "Mountain", "City", "Wheels", "Brakes", "Bikes", "Parts"}},
      {"Regions", {"Europe", "France", "Americas", "United States"}},
      {"Channels", {"Retail", "Online"}},
      {"Measures", {"Revenue", "Cost", "Quantity", "Margin"}},
  };
  return kDimensions;
}

std::string Id(int dimension, int name) {
  static std::map<std::pair<int, int>, std::string> ids;
  auto found = ids.find({dimension, name});
  if (found != ids.end()) return found->second;
  const Dimension &d = Dimensions()[size_t(dimension)];
  return ids[{dimension, name}] = std::to_string(CategoryId(d.code, d.names[size_t(name)]));
}

// ---- the reports -------------------------------------------------------------------------

// One group of an axis: its dimension and what it shows in order, each a
// category ("<dimension>:<index>") or a calculation ("T<n>").
struct Group {
  int dimension = 0;
  std::vector<std::string> members;
};

struct Report {
  std::vector<std::string> expressions;  // the CatExp children of T1, T2, ...
  std::vector<Group> axes[2];            // rows, columns; outer group first
  std::string settings;                  // the ReportSettings element, if any
  std::string Text() const;
};

std::string Report::Text() const {
  std::string pool = "<DataPool>";
  for (size_t i = 0; i < expressions.size(); ++i)
    pool += "<CatExp ExpId=\"T" + std::to_string(i + 1) + "\">" + expressions[i] + "</CatExp>";
  const auto &dimensions = Dimensions();
  for (size_t d = 0; d < dimensions.size(); ++d)
    pool += "<Dimension DimIdx=\"" + std::to_string(d) + "\" Code=\"" + dimensions[d].code + "\"/>";
  for (size_t d = 0; d < dimensions.size(); ++d)
    for (size_t n = 0; n < dimensions[d].names.size(); ++n)
      pool += "<ZRDSID CatId=\"" + Id(int(d), int(n)) + "\" DimIdx=\"" + std::to_string(d) + "\" Code=\"" +
              dimensions[d].names[n] + "\"/>";
  std::string layout;
  static const char *const kAxes[] = {"row", "col"};
  for (int axis = 0; axis < 2; ++axis) {
    if (axes[axis].empty()) continue;
    layout += "<ReportAxis Identifier=\"" + std::string(kAxes[axis]) + "\">";
    for (const Group &g : axes[axis]) {
      layout += "<NestGroup>";
      for (const std::string &m : g.members)
        layout += m[0] == 'Q' ? "<Category QueryKey=\"" + m.substr(1) + "\"/>" : "<Category RefId=\"" + m + "\"/>";
      layout += "</NestGroup>";
    }
    layout += "</ReportAxis>";
  }
  layout += settings;
  return "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" +
         pool + "</DataPool></ZRDSConnection>" + report_test::InLayout(layout) + "</VorquayReport></Document>";
}

std::string Ref(const std::string &id) { return "<Ref RefId=\"" + id + "\"/>"; }
std::string Op(const std::string &code, const std::string &children) {
  return "<Op Code=\"" + code + "\">" + children + "</Op>";
}

// Reports made from a seed: one or two nested groups of rows, one or two
// of columns, each of a dimension of its own (now and then one an outer
// group shows already), holding categories, categories and calculations,
// or calculations alone. A calculation's operands are categories of its
// group's dimension the group shows or does not, categories of other
// dimensions, constants, calculations before it (placed or not) and Ops
// nested in it.
class Generator {
public:
  explicit Generator(unsigned seed) : m_rng(seed) {}

  Report Next() {
    Report r;
    m_report = &r;
    std::vector<int> order(Dimensions().size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::shuffle(order.begin(), order.end(), m_rng);
    size_t next = 0;
    // Grids of tens of cells: the cells of every step are read.
    const int counts[2] = {1 + Pick(2), 1 + int(Pick(3) == 0)};
    bool anyCalculation = false;
    for (int axis = 0; axis < 2; ++axis)
      for (int k = 0; k < counts[axis]; ++k) {
        Group g;
        // Now and then a dimension an outer group of the axis shows.
        g.dimension = k > 0 && Pick(8) == 0 ? r.axes[axis][size_t(Pick(k))].dimension : order[next++];
        const int kind = Pick(3);  // 0 categories, 1 both, 2 calculations alone
        std::vector<int> shown;
        if (kind != 2) shown = Some(g.dimension, 1 + Pick(3));
        for (int n : shown) g.members.push_back(Id(g.dimension, n));
        if (kind != 0) {
          for (int c = 1 + Pick(kind == 2 ? 3 : 2); c > 0; --c) {
            const std::string id = Calculation(g.dimension, shown);
            g.members.insert(g.members.begin() + Pick(int(g.members.size()) + 1), id);
          }
          anyCalculation = true;
        }
        r.axes[axis].push_back(g);
      }
    if (!anyCalculation) {
      Group &g = r.axes[0].back();
      g.members.push_back(Calculation(g.dimension, {}));
    }
    m_report = nullptr;
    return r;
  }

private:
  int Pick(int n) { return int(m_rng() % unsigned(n)); }

  // `count` distinct categories of the dimension, in a random order.
  std::vector<int> Some(int dimension, int count) {
    std::vector<int> all(Dimensions()[size_t(dimension)].names.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    std::shuffle(all.begin(), all.end(), m_rng);
    all.resize(std::min(all.size(), size_t(count)));
    return all;
  }

  // A new calculation for a group of the dimension showing `shown`; its id.
  // Before it, now and then, one the rows and columns do not show.
  std::string Calculation(int dimension, const std::vector<int> &shown) {
    if (Pick(4) == 0) Define(Expression(dimension, shown, 2));
    for (int attempt = 0;; ++attempt) {
      std::string e = Expression(dimension, shown, 2);
      // Each calculation different, so that its label names it.
      if (attempt < 20 && std::find(m_report->expressions.begin(), m_report->expressions.end(), e) !=
                              m_report->expressions.end())
        continue;
      return Define(e);
    }
  }

  std::string Define(const std::string &expression) {
    m_report->expressions.push_back(expression);
    return "T" + std::to_string(m_report->expressions.size());
  }

  std::string Operand(int dimension, const std::vector<int> &shown, int depth) {
    const int defined = int(m_report->expressions.size());
    switch (Pick(10)) {
      case 0:
      case 1:
      case 2:
        if (!shown.empty()) return Ref(Id(dimension, shown[size_t(Pick(int(shown.size())))]));
        [[fallthrough]];
      case 3:
      case 4: return Ref(Id(dimension, Pick(int(Dimensions()[size_t(dimension)].names.size()))));
      case 5: {
        const int other = Pick(int(Dimensions().size()));
        return Ref(Id(other, Pick(int(Dimensions()[size_t(other)].names.size()))));
      }
      case 6: {
        static const char *const kValues[] = {"2", "-1", "1000", "0.5"};
        return "<Const Value=\"" + std::string(kValues[Pick(4)]) + "\"/>";
      }
      case 7:
      case 8:
        if (defined > 0) return Ref("T" + std::to_string(1 + Pick(defined)));
        [[fallthrough]];
      default: return depth > 0 ? Expression(dimension, shown, depth - 1) : Ref(Id(dimension, 0));
    }
  }

  std::string Expression(int dimension, const std::vector<int> &shown, int depth) {
    auto operands = [&](int count) {
      std::string out;
      for (int i = 0; i < count; ++i) out += Operand(dimension, shown, depth);
      return out;
    };
    switch (Pick(12)) {
      case 0: return Op("M", operands(2 + Pick(2)));
      case 1: return Op("a", operands(2 + Pick(2)));
      case 2: {  // a category of the group's dimension with one of another
        const int other = (dimension + 1 + Pick(int(Dimensions().size()) - 1)) % int(Dimensions().size());
        return Op("intersection", Operand(dimension, shown, 0) +
                                      Ref(Id(other, Pick(int(Dimensions()[size_t(other)].names.size())))));
      }
      case 3: return Op("p", operands(2));
      case 4: return Op("t", operands(2));
      default: {
        static const char *const kArithmetic[] = {"+", "-", "*", "/"};
        return Op(kArithmetic[Pick(4)], operands(1 + Pick(3)));
      }
    }
  }

  std::mt19937 m_rng;
  Report *m_report = nullptr;
};

// ---- what a document shows -----------------------------------------------------------------

struct Cell {
  std::string row, column;
  int status = 0;  // -1: its evaluation raised
  double value = 0;
};

// The server's answers by request: the context a cell is asked in, whether
// it translates, and its translation. The same request in the same context
// gets the same answer (to the 1e-12 that the rows one request holds allow),
// so a cell whose request an earlier grid made takes that grid's answer:
// each step's cells are still translated from its own members, and the
// server evaluates a request once, not once per step and trip.
using Answers = std::map<std::string, std::pair<int, double>>;

std::string ContextOf(CZRDatagrid &grid) {
  int count = 0;
  CZRDimensionList *pLine = grid.GetDimensionLine();
  const DWORD *ids = pLine ? pLine->GetContextIds(count) : nullptr;
  return ids ? std::string(reinterpret_cast<const char *>(ids), sizeof(DWORD) * size_t(count)) : std::string();
}

// Every displayed cell at the current layer, labelled as zrbind --cells
// labels it.
std::vector<Cell> Cells(CMainDoc &doc, Answers &answers) {
  CZRDatagrid &grid = *doc.GetDatagrid();
  CReportAxes &axes = *grid.GetAxes();
  CZRDataManager &data = *grid.GetDataManager();
  const int rows = grid.GetDisplayMemberCount(0), columns = grid.GetDisplayMemberCount(1);
  std::vector<Cell> cells;
  if (rows <= 0 || columns <= 0) return cells;
  auto labels = [&](int axis, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
      CString label;
      if (CAxisMember *member = axes.GetAxis(axis)->GetMember(i, AXIS_LIST_DISPLAYED)) {
        member->GetQualifiedLabel(label, 0);
        // A rank shows the label of its settings.
        if (CRankInfo *rank = label.IsEmpty() ? member->GetRankInfo() : nullptr) label = rank->label;
      }
      out.emplace_back(static_cast<const char *>(label));
    }
    return out;
  };
  const std::vector<std::string> rowLabels = labels(0, rows), columnLabels = labels(1, columns);
  const std::string context = ContextOf(grid);
  const int layer = doc.GetCurrentPosition(2);
  data.SetGridSize(rows, columns, 1, 1);
  // Translated as a fetch translates them: the displayed list's members.
  CQGTranslator &translator = data.GetTranslator();
  const int list = translator.GetList();
  translator.SetList(AXIS_LIST_DISPLAYED);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      Cell cell{rowLabels[size_t(row)], columnLabels[size_t(column)]};
      std::string request;
      try {
        CZRRawBuffer translation(16);
        const int translated = translator.TranslateCell(row, column, layer, translation);
        request = context + char(translated) +
                  std::string(reinterpret_cast<const char *>(translation.GetData()), size_t(translation.GetLength()));
      } catch (const CString &) {
        request.clear();  // evaluated, and what it raises is noted there
      }
      auto answered = request.empty() ? answers.end() : answers.find(request);
      if (answered != answers.end()) {
        std::tie(cell.status, cell.value) = answered->second;
        cells.push_back(cell);
        continue;
      }
      CZRValue v;
      try {
        data.GetCellValue(row, column, layer, &v, 0, 0, AXIS_LIST_DISPLAYED, 0);
        cell.status = int(v.GetStatus());
        if (cell.status <= ZRV_VALUE) cell.value = v.GetDouble();
      } catch (const CString &) {
        data.ClearCaches();
        cell.status = -1;
      }
      if (!request.empty()) answers[request] = {cell.status, cell.value};
      cells.push_back(cell);
    }
  translator.SetList(list);
  return cells;
}

std::string CellText(const Cell &c) {
  char number[64];
  if (c.status == -1)
    std::snprintf(number, sizeof number, "raised");
  else if (c.status <= ZRV_VALUE)
    std::snprintf(number, sizeof number, "%.17g", c.value);
  else
    std::snprintf(number, sizeof number, "error %d", c.status);
  return c.row + " | " + c.column + " | " + number;
}

bool Near(double a, double b) {
  if (a == b) return true;
  return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// Where two grids first differ, or empty.
std::string Difference(const std::vector<Cell> &a, const std::vector<Cell> &b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const Cell &x = a[i], &y = b[i];
    const bool same = x.row == y.row && x.column == y.column && x.status == y.status &&
                      (x.status > ZRV_VALUE || x.status < 0 || Near(x.value, y.value));
    if (!same) return "cell " + std::to_string(i) + ": " + CellText(x) + "  against  " + CellText(y);
  }
  if (a.size() != b.size())
    return std::to_string(a.size()) + " cells against " + std::to_string(b.size()) + ", the first extra: " +
           CellText(a.size() > b.size() ? a[b.size()] : b[a.size()]);
  return "";
}

// A calculated member a document shows: its expression's byte code
// (references flattened) identifies it across saves and switches.
struct Calculated {
  std::string name;   // T<serial>
  std::string label;  // its own label
  bool alone = false; // every root of its group is a calculation
};
using Shown = std::map<expression_test::Bytes, Calculated>;

// A member whose category's expression names no single cube category: a
// sum, an intersection, a maximum.
const CZRRawBuffer *CalculationOf(CTreeMember *p) {
  const CZRRawBuffer *stream = p->GetCategory() ? p->GetCategory()->GetExpression().GetStream() : nullptr;
  DWORD id = 0;
  return stream && stream->GetLength() > 0 && !GetSingleCategoryId(stream, id) ? stream : nullptr;
}

Shown Calculations(CMainDoc &doc) {
  Shown out;
  CReportAxes &axes = *doc.GetDatagrid()->GetAxes();
  for (int axis = 0; axis < 3; ++axis) {
    CReportAxis *pAxis = axes.GetAxis(axis);
    for (CAxisNest *nest = pAxis ? pAxis->GetFirstNest() : nullptr; nest; nest = nest->m_pNextNest)
      for (CNestingGroup *group = nest->m_pInnermost; group; group = group->m_pNextGroup) {
        bool alone = group->m_pFirstRoot != nullptr;
        for (CTreeMember *p = group->m_pFirstRoot; p; p = p->m_pNext) alone = alone && CalculationOf(p);
        for (CTreeMember *p = group->m_pFirstRoot; p; p = p->NextInPreOrder()) {
          const CZRRawBuffer *stream = CalculationOf(p);
          if (!stream) continue;
          Calculated &c = out[expression_test::Expanded(*stream)];
          c.name = "T" + std::to_string(stream->GetSerialId());
          const char *label = p->GetLabel(0);
          c.label = label ? label : "";
          c.alone = c.alone || alone;
        }
      }
  }
  return out;
}

// Whether the warnings name the calculation: by its id as a word, or by
// its label.
bool Named(const std::string &warnings, const Calculated &c) {
  for (size_t at = warnings.find(c.name); at != std::string::npos; at = warnings.find(c.name, at + 1)) {
    const size_t end = at + c.name.size();
    const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(warnings[at - 1]));
    const bool wordEnd = end == warnings.size() || !std::isdigit(static_cast<unsigned char>(warnings[end]));
    if (wordStart && wordEnd) return true;
  }
  return !c.label.empty() && warnings.find(c.label) != std::string::npos;
}

// How many more the warnings say they left out: the number before "more"
// on a line that has it, 0 without one.
long LeftOutCount(const std::string &warnings) {
  long most = 0;
  for (size_t at = warnings.find(" more"); at != std::string::npos; at = warnings.find(" more", at + 1)) {
    size_t begin = at;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(warnings[begin - 1]))) --begin;
    if (begin < at) most = std::max(most, std::stol(warnings.substr(begin, at - begin)));
  }
  return most;
}

// A category a custom set placed in a reporter document, by its axis and
// cube id, with its label (the set's calculations are calculations above).
struct SetRow {
  int axis;
  DWORD id;
  std::string label;
};

std::vector<SetRow> SetRows(CMainDoc &doc) {
  std::vector<SetRow> rows;
  CStandardReporting *sets = doc.GetStandardReporting();
  for (int i = 0; sets && i < sets->GetCount(); ++i)
    for (CTreeMember *p : sets->GetSet(i)->m_members)
      if (!CalculationOf(p) && p->GetCubeId()) {
        const char *label = p->GetLabel(0);
        rows.push_back({p->m_pGroup->GetAxisNumber(), p->GetCubeId(), label ? label : ""});
      }
  return rows;
}

// ---- the conversion's steps -----------------------------------------------------------------

// The sample cube, opened by the first load and held open for the others
// (as a host converting many reports holds it): its facts are read once.
class SharedCube {
public:
  ~SharedCube() {
    if (!m_handle) return;
    CZRServerAPI session;
    session.AdoptHandle(m_handle);
    session.Close();
  }
  void Adopt(CZRServerAPI &session) {
    if (m_handle) session.AdoptHandle(m_handle);
    session.SetKeepOpen(1);
  }
  void Note(CZRServerAPI &session) {
    if (!m_handle) m_handle = session.GetHandle();
  }
  Answers answers;  // what its cells were asked

private:
  WORD m_handle = 0;
};

// A report file loaded as a conversion loads it; what the load and each
// step printed on standard error.
struct Document {
  Document(SharedCube &cube, const std::string &text, const std::string &name) : path(vqtest::ScratchPath(name)) {
    std::ofstream(path, std::ios::binary) << text;
    CZRServerAPI::StartClient();
    doc = std::make_unique<CMainDoc>();
    doc->GetSession().SetConnectString("sales");
    cube.Adopt(doc->GetSession());
    testing::internal::CaptureStderr();
    try {
      doc->LoadReport(path.c_str());
    } catch (const CString &text) {
      failure = static_cast<const char *>(text);
    }
    loadWarnings = testing::internal::GetCapturedStderr();
    cube.Note(doc->GetSession());
    if (failure.empty()) doc->Refresh(0);
  }
  ~Document() { std::remove(path.c_str()); }
  CMainDoc &Doc() { return *doc; }
  // The conversion's switch; what it printed.
  bool Switch(std::string &warnings) {
    testing::internal::CaptureStderr();
    int toggled = 0;
    try {
      Doc().Refresh(0);
      toggled = Doc().ToggleReportMode();
    } catch (const CString &text) {
      warnings = testing::internal::GetCapturedStderr() + "raised: " + static_cast<const char *>(text);
      return false;
    }
    warnings = testing::internal::GetCapturedStderr();
    return toggled == 1;
  }
  bool Save(std::string &text, std::string &why) {
    try {
      CString written;
      if (!doc->SaveToString(written)) {
        why = "the save returned 0";
        return false;
      }
      text = static_cast<const char *>(written);
    } catch (const CString &error) {
      why = static_cast<const char *>(error);
      return false;
    }
    return true;
  }
  std::string path, loadWarnings, failure;  // failure: what the load raised
  std::unique_ptr<CMainDoc> doc;
};

// The faults one report shows, each a line; empty when it has none.
class Check {
public:
  void Fail(const std::string &what) { m_faults += what + "\n"; }
  const std::string &Faults() const { return m_faults; }

  // Each calculation shown before a switch is shown after it or named in
  // its warnings; those alone in their group, and (`strict`) all, are kept.
  void Kept(const std::string &step, const Shown &before, const Shown &after, const std::string &warnings, bool strict) {
    long unnamed = 0;
    std::string names;
    for (const auto &[code, c] : before) {
      if (after.count(code)) continue;
      const std::string name = c.name + (c.label.empty() ? "" : " (" + c.label + ")");
      if (strict || c.alone) {
        Fail(step + ": " + name + (c.alone ? ", alone in its group," : "") + " is lost");
      } else if (!Named(warnings, c)) {
        ++unnamed;
        names += " " + name;
      }
    }
    if (unnamed > LeftOutCount(warnings))
      Fail(step + ": lost without a warning:" + names + "; warnings:\n" + warnings);
  }

  void Same(const std::string &what, const std::vector<Cell> &a, const std::vector<Cell> &b) {
    const std::string difference = Difference(a, b);
    if (!difference.empty()) Fail(what + ": " + difference);
  }

private:
  std::string m_faults;
};

// Each category a set placed is shown after the switch on its axis, or
// named in its warnings.
void NamedIfDropped(Check &check, const std::string &step, const std::vector<SetRow> &rows, CMainDoc &doc,
                    const std::string &warnings) {
  std::set<std::pair<int, DWORD>> shown;
  CReportAxes &axes = *doc.GetDatagrid()->GetAxes();
  for (int axis = 0; axis < 3; ++axis) {
    CReportAxis *pAxis = axes.GetAxis(axis);
    for (CAxisNest *nest = pAxis ? pAxis->GetFirstNest() : nullptr; nest; nest = nest->m_pNextNest)
      for (CNestingGroup *group = nest->m_pInnermost; group; group = group->m_pNextGroup)
        for (CTreeMember *p = group->m_pFirstRoot; p; p = p->NextInPreOrder()) shown.emplace(axis, p->GetCubeId());
  }
  for (const SetRow &row : rows)
    if (!shown.count({row.axis, row.id}) && warnings.find(row.label) == std::string::npos &&
        !LeftOutCount(warnings))
      check.Fail(step + ": the set's " + row.label + " is lost without a warning; warnings:\n" + warnings);
}

// The document's report written and loaded again; null, the fault noted,
// when either fails. `text` receives what was written.
std::unique_ptr<Document> Reloaded(SharedCube &cube, Check &check, Document &from, const std::string &what,
                                   const std::string &name, std::string &text) {
  std::string why;
  if (!from.Save(text, why)) {
    check.Fail(what + " is not written: " + why);
    return nullptr;
  }
  auto loaded = std::make_unique<Document>(cube, text, name);
  if (!loaded->failure.empty()) {
    check.Fail(what + " does not load again: " + loaded->failure);
    return nullptr;
  }
  return loaded;
}

// The conversion's switch of the document; false, the fault noted, when it
// fails.
bool Switched(Check &check, Document &document, const std::string &what, std::string &warnings) {
  if (document.Switch(warnings)) return true;
  check.Fail(what + " fails: " + warnings);
  return false;
}

// One round trip from a reporter report's text: the switch to explorer in
// memory, its file, that file switched back and written. Returns the
// reporter text written, empty when a step failed; `explorer` receives the
// calculations the switched document shows, `view` its cells.
std::string RoundTrip(SharedCube &cube, Check &check, const std::string &reporter, int trip, Shown &explorer,
                      std::vector<Cell> &view) {
  const std::string n = "trip " + std::to_string(trip);
  Document source(cube, reporter, "switch_calc_reporter.zrx");
  if (!source.failure.empty()) {
    check.Fail(n + ": the reporter report does not load: " + source.failure);
    return "";
  }
  const Shown before = Calculations(source.Doc());
  const std::vector<SetRow> setRows = SetRows(source.Doc());
  std::string warnings, written, again;
  if (!Switched(check, source, n + ": the switch to explorer mode", warnings)) return "";
  explorer = Calculations(source.Doc());
  NamedIfDropped(check, n + ", to explorer", setRows, source.Doc(), warnings);
  // What one round trip kept, the next keeps whole.
  check.Kept(n + ", to explorer", before, explorer, warnings, trip > 1);
  view = Cells(source.Doc(), cube.answers);

  auto file = Reloaded(cube, check, source, n + ": the explorer report", "switch_calc_explorer.zrx", written);
  if (!file) return "";
  check.Same(n + ": the switched view against its file", view, Cells(file->Doc(), cube.answers));
  const Shown inFile = Calculations(file->Doc());
  check.Kept(n + ", the explorer file", explorer, inFile, file->loadWarnings, true);
  if (!Switched(check, *file, n + ": the switch back to reporter mode", warnings)) return "";
  const Shown back = Calculations(file->Doc());
  check.Kept(n + ", back to reporter", inFile, back, warnings, false);

  auto converted = Reloaded(cube, check, *file, n + ": the report switched back", "switch_calc_back.zrx", again);
  if (!converted) return "";
  check.Kept(n + ", the file converted back", back, Calculations(converted->Doc()), converted->loadWarnings, true);
  check.Same(n + ": the explorer file against the file converted back", view, Cells(converted->Doc(), cube.answers));
  return again;
}

// The report there and back twice; its faults, empty when it has none.
std::string TwoRoundTrips(SharedCube &cube, const std::string &text) {
  Check check;
  Shown explorer1, explorer2;
  std::vector<Cell> view1, view2;
  const std::string back = RoundTrip(cube, check, text, 1, explorer1, view1);
  if (!back.empty() && !RoundTrip(cube, check, back, 2, explorer2, view2).empty()) {
    // What the first round trip kept and showed, the second keeps and
    // shows.
    check.Kept("the second trip against the first", explorer1, explorer2, "", true);
    check.Same("the second trip's view against the first's", view1, view2);
  }
  return check.Faults();
}

// The reports of the seed in slices, each a test of its own, so that ctest
// runs them side by side.
constexpr int kReports = 150, kSlices = 5;

class SwitchCalculations : public testing::TestWithParam<int> {};

TEST_P(SwitchCalculations, GeneratedReportsKeepOrNameEveryCalculationAndShowTheSameCells) {
  const int begin = GetParam() * kReports / kSlices, end = (GetParam() + 1) * kReports / kSlices;
  Generator generate(20261217u);
  SharedCube cube;
  int failing = 0, shown = 0;
  for (int i = 0; i < end; ++i) {
    const Report report = generate.Next();
    if (i < begin) continue;
    const std::string text = report.Text(), faults = TwoRoundTrips(cube, text);
    if (faults.empty()) continue;
    ++failing;
    // The first few in full, with the report that shows them.
    if (++shown <= 5) ADD_FAILURE() << "report " << i << ":\n" << faults << text;
  }
  EXPECT_EQ(failing, 0) << "of generated reports " << begin << " to " << end - 1;
}

INSTANTIATE_TEST_SUITE_P(Seeded, SwitchCalculations, testing::Range(0, kSlices));

// ---- custom sets ---------------------------------------------------------------------------

// Reporter reports made from a seed whose rows or columns hold a custom set:
// the children of a category (a parentage query) placed among categories of
// its dimension, of another one or alone, now and then with a group nested
// inside, and calculations over its members (a sum, a product by a constant
// per member, a maximum, an average), with labels of their own or none.
Report SetReport(std::mt19937 &rng) {
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  // (dimension, category) of the parents: Bikes, Parts, Europe, Americas, 2024.
  static const std::pair<int, int> kParents[] = {{1, 5}, {1, 6}, {2, 0}, {2, 2}, {0, 0}};
  const auto [dimension, parent] = kParents[pick(5)];
  Report r;
  const int axis = pick(2);
  Group set;
  set.dimension = dimension;
  const int kind = pick(3);  // 0 its dimension's categories beside it, 1 another's, 2 none
  const int beside = kind == 1 ? (dimension + 1 + pick(3)) % 4 : dimension;
  if (kind != 2)
    for (int k = 1 + pick(2); k > 0; --k) {
      const int n = pick(int(Dimensions()[size_t(beside)].names.size()));
      if (!(beside == dimension && n == parent)) set.members.push_back(Id(beside, n));
    }
  set.members.insert(set.members.begin() + pick(int(set.members.size()) + 1), "Q0");
  r.axes[axis].push_back(set);
  if (pick(3) == 0) r.axes[axis].push_back({3, {Id(3, 0), Id(3, 1)}});
  r.axes[1 - axis].push_back(pick(2) ? Group{4, {Id(4, 0), Id(4, 1)}} : Group{3, {Id(3, 1)}});
  static const char *const kCalculations[] = {
      "<SetCalculation Label=\"Set sum\"><CalcOp Operations=\"1\"/></SetCalculation>",
      "<SetCalculation><CalcOp Operations=\"4\" Group=\"true\" Type=\"1\" Value=\"2.5\"/></SetCalculation>",
      "<SetCalculation Label=\"Set best\"><CalcOp Operations=\"128\"/></SetCalculation>",
      "<SetCalculation Label=\"Set mean\"><CalcOp Operations=\"256\"/></SetCalculation>",
  };
  std::string calculations;
  for (int k = pick(4); k > 0; --k) calculations += kCalculations[pick(4)];
  r.settings = "<ReportSettings><StandardReporting><Set QueryKey=\"0\">" + calculations +
               "</Set><QueryList><ParentageQuery Key=\"0\" Alias=\"\" Type=\"1\" RefId=\"" +
               Id(dimension, parent) + "\"/></QueryList></StandardReporting></ReportSettings>";
  return r;
}

// Each report there and back twice: the switched view, its file and the
// file converted back show the same cells in the same order, and whatever
// of the set a switch drops is named in its warnings.
TEST(SwitchCustomSets, GeneratedReportsShowTheSameCellsAndNameWhatTheyDrop) {
  constexpr int kSetReports = 40;
  std::mt19937 rng(20261218u);
  SharedCube cube;
  int failing = 0, shown = 0;
  for (int i = 0; i < kSetReports; ++i) {
    const std::string text = SetReport(rng).Text(), faults = TwoRoundTrips(cube, text);
    if (faults.empty()) continue;
    ++failing;
    if (++shown <= 5) ADD_FAILURE() << "set report " << i << ":\n" << faults << text;
  }
  EXPECT_EQ(failing, 0);
}

// ---- ranks -----------------------------------------------------------------------------------

// A rank member through the same round trips: the rank of each country by
// a measure, beside that measure, on the columns ranking the rows or the
// other way round, its settings as a RankInfo element gives them. The
// view, its file and that file switched back and written show the same
// cells; a rank cell that showed a number before a step shows the same
// number after it, unless the step's warnings name the rank.
struct RankCase {
  std::string settings;               // the RankInfo attributes, Label="Rank" among them
  std::vector<std::string> countries; // the members ranked, in the report's order
  std::string measure = "Revenue";
  bool onRows = false;  // the rank on the rows, ranking the columns
  bool explorer = false;  // saved in explorer mode: the region's countries under it
  std::string region = "Europe";
  // Ranked by the value at this channel rather than at the measure: the
  // ranks then hang on the measure the report is sliced by.
  std::string channel;
};

std::string RankText(const RankCase &c) {
  const std::string measure = std::to_string(CategoryId("Measures", c.measure));
  const std::string operand = c.channel.empty() ? measure : std::to_string(CategoryId("Channels", c.channel));
  std::string pool = "<DataPool><CatExp ExpId=\"T1\"><Op Code=\"rank\" RankId=\"" + measure + "\">" + Ref(operand) +
                     "</Op></CatExp>";
  pool += "<Dimension DimIdx=\"2\" Code=\"Regions\"/><Dimension DimIdx=\"4\" Code=\"Measures\"/>";
  if (!c.channel.empty())
    pool += "<Dimension DimIdx=\"3\" Code=\"Channels\"/><ZRDSID CatId=\"" + operand + "\" DimIdx=\"3\" Code=\"" +
            c.channel + "\"/>";
  pool += "<ZRDSID CatId=\"" + measure + "\" DimIdx=\"4\" Code=\"" + c.measure + "\"/>";
  for (const std::string &country : c.countries)
    pool += "<ZRDSID CatId=\"" + std::to_string(CategoryId("Regions", country)) + "\" DimIdx=\"2\" Code=\"" +
            country + "\"/>";
  const std::string rank = "<Category RefId=\"T1\"><RankInfo " + c.settings + "/></Category>";
  std::string ranked, ranking;
  if (c.explorer) {
    // The region's countries; the measures group at its root.
    const std::string parent = std::to_string(CategoryId("Regions", c.region));
    pool += "<ZRDSID CatId=\"" + parent + "\" DimIdx=\"2\" Code=\"" + c.region + "\"/>";
    ranked = "<NestGroup RefId=\"" + parent + "\"><NestLevel/></NestGroup>";
    ranking = "<NestGroup RefId=\"" + std::to_string(report_test::RootId("Measures")) +
              "\"><NestLevel/><Category RefId=\"" + measure + "\"/>" + rank + "</NestGroup>";
  } else {
    ranked = "<NestGroup>";
    for (const std::string &country : c.countries)
      ranked += "<Category RefId=\"" + std::to_string(CategoryId("Regions", country)) + "\"/>";
    ranked += "</NestGroup>";
    ranking = "<NestGroup><Category RefId=\"" + measure + "\"/>" + rank + "</NestGroup>";
  }
  const std::string rows = c.onRows ? ranking : ranked, columns = c.onRows ? ranked : ranking;
  return "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</DataPool></ZRDSConnection>" +
         report_test::InLayout("<ReportAxis Identifier=\"row\"" + std::string(c.onRows ? "" : " RankOrSort=\"Rank\"") +
                               ">" + rows + "</ReportAxis><ReportAxis Identifier=\"col\"" +
                               std::string(c.onRows ? " RankOrSort=\"Rank\"" : "") + ">" + columns +
                               "</ReportAxis>") +
         "</VorquayReport></Document>";
}

// The rank cells of a grid that show a number: the member ranked and its rank.
std::map<std::string, double> Ranks(const std::vector<Cell> &cells, bool onRows) {
  std::map<std::string, double> out;
  for (const Cell &c : cells)
    if ((onRows ? c.row : c.column) == "Rank" && c.status >= 0 && c.status <= ZRV_VALUE)
      out[onRows ? c.column : c.row] = c.value;
  return out;
}

// The step from `before` to `after`: a rank cell that was a number is a
// number still, the same one for kept ranks (a rank that ranks again ranks
// the members the mode shows, a total among them in reporter mode), unless
// the warnings name the rank.
void SameRanks(Check &check, const std::string &what, const std::vector<Cell> &before, const std::vector<Cell> &after,
               bool onRows, bool kept, const std::string &warnings) {
  if (warnings.find("Rank") != std::string::npos) return;
  const std::map<std::string, double> was = Ranks(before, onRows), is = Ranks(after, onRows);
  for (const Cell &c : after) {
    const std::string &member = onRows ? c.column : c.row;
    if ((onRows ? c.row : c.column) != "Rank" || !was.count(member)) continue;
    auto now = is.find(member);
    if (now == is.end())
      check.Fail(what + ": the rank of " + member + " is lost without a warning: " + CellText(c));
    else if (kept && now->second != was.at(member))
      check.Fail(what + ": the rank of " + member + " goes from " + std::to_string(was.at(member)) + " to " +
                 std::to_string(now->second));
  }
}

// Two round trips of the report: each switch's view against its file, the
// ranks kept or the drop named, and the second trip's views the first's;
// what each switch printed, in `printed`.
std::string RankTrips(SharedCube &cube, const RankCase &c, std::vector<std::string> *printed = nullptr) {
  Check check;
  std::string text = RankText(c);
  std::vector<std::vector<Cell>> views;
  for (int step = 1; step <= 4; ++step) {
    const std::string n = "step " + std::to_string(step);
    Document from(cube, text, "switch_rank_from.zrx");
    if (!from.failure.empty()) {
      check.Fail(n + ": the report does not load: " + from.failure);
      break;
    }
    const std::vector<Cell> before = Cells(from.Doc(), cube.answers);
    std::string warnings;
    if (!Switched(check, from, n + ": the switch", warnings)) break;
    if (printed) printed->push_back(warnings);
    const std::vector<Cell> view = Cells(from.Doc(), cube.answers);
    SameRanks(check, n + ": the switch", before, view, c.onRows,
              c.settings.find(R"(AutoReRank="false")") != std::string::npos, warnings);
    auto file = Reloaded(cube, check, from, n + ": the switched report", "switch_rank_to.zrx", text);
    if (!file) break;
    check.Same(n + ": the switched view against its file", view, Cells(file->Doc(), cube.answers));
    if (step > 2) check.Same(n + ": the second trip against the first", views[size_t(step - 3)], view);
    views.push_back(view);
  }
  return check.Faults();
}

// Ranks of Europe's countries by revenue, kept or made again, saved in
// either mode, with each order, cut, bottom ranks and lowest-gets-one.
TEST(SwitchRanks, RanksShowTheSameNumbersInTheSwitchedViewItsFileAndBack) {
  const std::vector<std::string> europe = {"France", "Germany", "Netherlands", "Spain", "Sweden"};
  const char *const kSettings[] = {
      R"(SortOrder="ascending" CatCount="3" AutoReRank="false" IsGoverning="true" Label="Rank")",
      R"(SortOrder="descending" CatCount="2" AutoReRank="false" IsGoverning="true" Label="Rank")",
      R"(SortOrder="ascending" CatCount="2" BottomRank="true" AutoReRank="false" IsGoverning="true" Label="Rank")",
      R"(SortOrder="ascending" CatCount="3" Sequence="LowestGetsOne" AutoReRank="false" IsGoverning="true" Label="Rank")",
      R"(SortOrder="ascending" CatCount="2" BottomRank="true" Sequence="LowestGetsOne" AutoReRank="false" IsGoverning="true" Label="Rank")",
      R"(AutoReRank="false" IsGoverning="true" Label="Rank")",
      R"(SortOrder="ascending" AutoReRank="false" Label="Rank")",
      R"(SortOrder="ascending" CatCount="3" IsGoverning="true" Label="Rank")",
      R"(SortOrder="descending" CatCount="2" BottomRank="true" IsGoverning="true" Label="Rank")",
      // Cuts nothing in explorer mode, where the total takes no rank, and
      // the total's row in reporter mode.
      R"(CatCount="5" IsGoverning="true" Label="Rank")",
  };
  SharedCube cube;
  for (const char *settings : kSettings)
    for (bool explorer : {false, true})
      for (bool onRows : {false, true}) {
        RankCase c{settings, europe, "Revenue", onRows, explorer, "Europe", ""};
        const std::string faults = RankTrips(cube, c);
        EXPECT_TRUE(faults.empty()) << settings << (explorer ? ", explorer" : ", reporter")
                                    << (onRows ? ", on the rows" : ", on the columns") << ":\n"
                                    << faults << RankText(c);
      }
}

// Ranks placed from a seed: kept or made again, on the rows or the
// columns, saved in either mode, over some or all of a region's countries
// in any order, by any measure, with any order, cut, bottom ranks and
// sequence, governing or not.
TEST(SwitchRanks, SeededRanksShowTheSameNumbersInTheSwitchedViewItsFileAndBack) {
  const std::map<std::string, std::vector<std::string>> regions = {
      {"Europe", {"France", "Germany", "Netherlands", "Spain", "Sweden"}},
      {"Americas", {"Canada", "United States", "Brazil"}},
  };
  std::mt19937 rng(20261218u);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  SharedCube cube;
  int failing = 0;
  for (int i = 0; i < 48; ++i) {
    RankCase c;
    c.region = pick(2) ? "Europe" : "Americas";
    c.countries = regions.at(c.region);
    std::shuffle(c.countries.begin(), c.countries.end(), rng);
    if (pick(3) == 0) c.countries.resize(size_t(2 + pick(int(c.countries.size()) - 1)));
    static const char *const kMeasures[] = {"Revenue", "Cost", "Quantity"};
    c.measure = kMeasures[pick(3)];
    c.onRows = pick(2);
    c.explorer = pick(2);
    static const char *const kOrders[] = {"", R"(SortOrder="ascending" )", R"(SortOrder="descending" )"};
    c.settings = kOrders[pick(3)];
    if (pick(3)) c.settings += "CatCount=\"" + std::to_string(1 + pick(4)) + "\" ";
    if (pick(3) == 0) c.settings += R"(BottomRank="true" )";
    if (pick(3) == 0) c.settings += R"(Sequence="LowestGetsOne" )";
    if (pick(2)) c.settings += R"(AutoReRank="false" )";
    if (pick(4)) c.settings += R"(IsGoverning="true" )";
    c.settings += R"(Label="Rank")";
    const std::string faults = RankTrips(cube, c);
    if (faults.empty()) continue;
    if (++failing <= 5) ADD_FAILURE() << "report " << i << ":\n" << faults << RankText(c);
  }
  EXPECT_EQ(failing, 0);
}

// Kept ranks of an explorer report by a channel's value hang on the measure
// the report is sliced by, and its measures group slices by the measures'
// root, which a reporter report cannot save: the switch names the ranks and
// makes them afresh for the measure the written report loads with, so that
// its view and its file show the same numbers, never stale ranks.
TEST(SwitchRanks, KeptRanksTheReporterReportCannotKeepAreNamedAndShowTheNumbersOfItsFile) {
  const std::vector<std::string> europe = {"France", "Germany", "Netherlands", "Spain", "Sweden"};
  SharedCube cube;
  for (bool onRows : {false, true}) {
    RankCase c{R"(SortOrder="descending" CatCount="3" AutoReRank="false" IsGoverning="true" Label="Rank")", europe,
               "Revenue", onRows, false, "Europe", "Online"};
    std::vector<std::string> printed;
    const std::string faults = RankTrips(cube, c, &printed);
    EXPECT_TRUE(faults.empty()) << (onRows ? "on the rows" : "on the columns") << ":\n" << faults << RankText(c);
    ASSERT_GE(printed.size(), 2u);
    EXPECT_NE(printed[1].find("the switch to reporter mode drops the kept ranks of Rank: "), std::string::npos)
        << printed[1];
  }
}

}  // namespace
}  // namespace switch_calculations_test
