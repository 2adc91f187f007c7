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
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AxisMember.h"
#include "AxisNest.h"
#include "ListMember.h"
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
          // A stream the flattening refuses (an item cut short) is known by
          // its own bytes: the switch's checks name what is wrong with it.
          expression_test::Bytes code;
          try {
            code = expression_test::Expanded(*stream);
          } catch (const CString &) {
            code = expression_test::Of(*stream);
          }
          Calculated &c = out[code];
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
    } catch (const char *text) {
      warnings = testing::internal::GetCapturedStderr() + "raised: " + text;
      return false;
    } catch (...) {
      // What else the conversion's boundary turns into a failure.
      warnings = testing::internal::GetCapturedStderr() + "raised an exception of another kind";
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
    } catch (const char *error) {
      why = error;
      return false;
    } catch (...) {
      why = "an exception of another kind";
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

// Which of the rows and columns show members: an axis a switch leaves
// without any is said in its warnings (an empty axis shows no cell).
struct Shape {
  explicit Shape(CMainDoc &doc) {
    for (int axis = 0; axis < 2; ++axis) shown[axis] = doc.GetDatagrid()->GetDisplayMemberCount(axis) > 0;
  }
  void NamedIfEmptied(Check &check, const std::string &step, CMainDoc &doc, const std::string &warnings) const {
    for (int axis = 0; axis < 2; ++axis)
      if (shown[axis] && doc.GetDatagrid()->GetDisplayMemberCount(axis) <= 0 && warnings.empty())
        check.Fail(step + ": the " + (axis ? "columns" : "rows") + " are left without a member, and nothing is said");
  }
  bool shown[2] = {false, false};
};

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
  const Shape shape(source.Doc());
  std::string warnings, written, again;
  if (!Switched(check, source, n + ": the switch to explorer mode", warnings)) return "";
  shape.NamedIfEmptied(check, n + ", to explorer", source.Doc(), warnings);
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
  const Shape explorerShape(file->Doc());
  if (!Switched(check, *file, n + ": the switch back to reporter mode", warnings)) return "";
  explorerShape.NamedIfEmptied(check, n + ", back to reporter", file->Doc(), warnings);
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

// Every operation a set calculation knows, by its bit.
const unsigned kSetOperations[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80,
                                   0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr int kSetOperationReports = 68, kSetOperationSlices = 4;

// Report `i` of the table: a set of the operation kSetOperations[i % 16],
// alone on its axis or beside categories (i / 16 odd), its members the
// children of Bikes or the top four products by revenue (i / 32), on the
// rows or the columns; the last four, sets of no calculation.
Report SetOperationReport(int i) {
  const unsigned operation = i < 64 ? kSetOperations[i % 16] : 0;
  const bool beside = i < 64 ? (i / 16) % 2 : i % 2, topFour = i < 64 ? i / 32 : i / 66;
  Report r;
  Group set{1, {"Q0"}};
  if (beside) {
    set.members.insert(set.members.begin(), Id(1, 3));  // Wheels
    set.members.push_back(Id(1, 4));                    // Brakes
  }
  const int axis = (i / 2) % 2;
  r.axes[axis].push_back(set);
  r.axes[1 - axis].push_back(Group{4, {Id(4, 0), Id(4, 2)}});
  std::string op = "Operations=\"" + std::to_string(operation) + "\"";
  // One per member for those that have no combined form, against a
  // constant for those that take a second operand.
  if (operation == 0x400 || operation == 0x800 || operation == 0x1000) op += " Group=\"true\"";
  if (operation == 0x10 || operation == 0x20 || operation == 0x8000) op += " Type=\"1\" Value=\"2\"";
  const std::string query =
      topFour ? "<ValueFilter Name=\"Top 4\" Dimension=\"" + std::to_string(report_test::RootId("Products")) +
                    "\" Measure=\"" + Id(4, 0) + "\" Type=\"0\" Operator=\"0\" Count=\"4\"/>"
              : "<ParentageQuery Key=\"0\" Alias=\"\" Type=\"1\" RefId=\"" + Id(1, 5) + "\"/>";
  const std::string calculation = operation ? "<SetCalculation Label=\"S" + std::to_string(operation) +
                                                  "\"><CalcOp " + op + "/></SetCalculation>"
                                            : "";
  r.settings = "<ReportSettings><StandardReporting><Set QueryKey=\"0\">" + calculation + "</Set><QueryList>" +
               query + "</QueryList></StandardReporting></ReportSettings>";
  return r;
}

// The first switch of a report that holds no calculation of its own: the
// ids its warnings name ("T" and a number) are ids the report does not hold.
std::string ForeignIds(SharedCube &cube, const std::string &text) {
  Document doc(cube, text, "switch_set_ids.zrx");
  std::string warnings;
  if (!doc.failure.empty()) return "";
  doc.Switch(warnings);
  std::string named;
  for (size_t at = warnings.find('T'); at != std::string::npos; at = warnings.find('T', at + 1))
    if ((at == 0 || !std::isalnum(static_cast<unsigned char>(warnings[at - 1]))) && at + 1 < warnings.size() &&
        std::isdigit(static_cast<unsigned char>(warnings[at + 1])))
      named += " " + warnings.substr(at, warnings.find_first_not_of("0123456789", at + 1) - at);
  return named.empty() ? "" : "the switch names ids the report does not hold:" + named + "; it printed:\n" + warnings;
}

class SwitchSetOperations : public testing::TestWithParam<int> {};

// A set of each operation, alone on its axis and beside categories, there
// and back twice: each switch goes through, and keeps or names what the
// set placed, the set's calculation among them; the view, its file and the
// file switched back show the same cells; no warning names an id the
// report does not hold.
TEST_P(SwitchSetOperations, EachOperationAloneAndBesideCategoriesConvertsAndNamesWhatItDrops) {
  SharedCube cube;
  for (int i = GetParam() * kSetOperationReports / kSetOperationSlices;
       i < (GetParam() + 1) * kSetOperationReports / kSetOperationSlices; ++i) {
    const std::string text = SetOperationReport(i).Text();
    const std::string faults = TwoRoundTrips(cube, text) + ForeignIds(cube, text);
    EXPECT_TRUE(faults.empty()) << "set report " << i << ", operation " << (i < 64 ? kSetOperations[i % 16] : 0)
                                << ":\n" << faults << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeded, SwitchSetOperations, testing::Range(0, kSetOperationSlices));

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

// A displayed member as the rank checks name it, the same in either mode:
// the own labels of its nest's members, outer first, joined by "."; a
// rank member by its settings' label.
struct Member {
  std::string path;
  std::string rank;  // the rank's label; empty for any other member
  bool total = false;  // a total of explorer mode, or a member under one
};

// The tree members of a displayed member's nest, outer first.
std::vector<CTreeMember *> Nest(CAxisMember *p) {
  std::vector<CTreeMember *> nest;
  if (p && p->GetMemberKind() == MEMBER_KIND_LIST) {
    auto *list = static_cast<CListMember *>(p);
    for (int k = list->GetNestCount() - 1; k >= 0; --k) nest.push_back(list->m_ppMembers[k]);
  } else if (p && (p->GetMemberKind() == MEMBER_KIND_TREE || p->GetMemberKind() == MEMBER_KIND_BIN)) {
    nest.push_back(static_cast<CTreeMember *>(p));
  }
  return nest;
}

std::vector<Member> Members(CMainDoc &doc, int axis) {
  CZRDatagrid &grid = *doc.GetDatagrid();
  CReportAxis &pAxis = *grid.GetAxes()->GetAxis(axis);
  std::vector<Member> out;
  for (int i = 0, count = grid.GetDisplayMemberCount(axis); i < count; ++i) {
    Member m;
    for (CTreeMember *t : Nest(pAxis.GetMember(i, AXIS_LIST_DISPLAYED))) {
      m.total = m.total || (doc.m_bExplorer && t->IsSummary());
      std::string part;
      if (CRankInfo *rank = t->GetRankInfo()) {
        part = m.rank = static_cast<const char *>(rank->label);
      } else {
        const char *label = t->GetLabel(0);
        part = label ? label : "";
      }
      m.path += (m.path.empty() ? "" : ".") + part;
    }
    out.push_back(m);
  }
  return out;
}

// What a document shows: its members and its cells, row by row.
struct Grid {
  std::vector<Member> rows, columns;
  std::vector<Cell> cells;
  const Cell &At(size_t row, size_t column) const { return cells[row * columns.size() + column]; }
};

Grid Read(CMainDoc &doc, Answers &answers) {
  Grid g{Members(doc, 0), Members(doc, 1), Cells(doc, answers)};
  if (g.cells.size() != g.rows.size() * g.columns.size()) g.rows.clear(), g.columns.clear(), g.cells.clear();
  return g;
}

bool IsNumber(const Cell &c) { return c.status >= 0 && c.status <= ZRV_VALUE; }

// The rank cells of a grid: by the rank's path and the member ranked.
std::map<std::pair<std::string, std::string>, Cell> RankCells(const Grid &g) {
  std::map<std::pair<std::string, std::string>, Cell> out;
  for (size_t r = 0; r < g.rows.size(); ++r)
    for (size_t c = 0; c < g.columns.size(); ++c) {
      if (!g.rows[r].rank.empty() && g.columns[c].rank.empty())
        out[{g.rows[r].path, g.columns[c].path}] = g.At(r, c);
      else if (g.rows[r].rank.empty() && !g.columns[c].rank.empty())
        out[{g.columns[c].path, g.rows[r].path}] = g.At(r, c);
    }
  return out;
}

// What a switch's warnings say of ranks: the members whose ranks they drop,
// by rank, and the ranks whose kept ranks they drop (those are ranked
// afresh: their numbers may change, but each ranked member keeps one).
struct RankWarnings {
  explicit RankWarnings(const std::string &warnings) {
    std::istringstream lines(warnings);
    for (std::string line; std::getline(lines, line);) {
      static const std::string kKept = " drops the kept ranks of ", kRanks = " drops the ranks of ";
      if (size_t at = line.find(kKept); at != std::string::npos) {
        const size_t from = at + kKept.size(), colon = line.find(": ", from);
        afresh.insert(line.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      } else if (size_t at = line.find(kRanks); at != std::string::npos) {
        const size_t from = at + kRanks.size(), colon = line.find(": ", from);
        const std::string named = line.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // "RANK for MEMBER, MEMBER"; a rank whose label holds " for " is
        // matched at each.
        for (size_t f = named.find(" for "); f != std::string::npos; f = named.find(" for ", f + 1))
          dropped[named.substr(0, f)] += ", " + named.substr(f + 5) + ",";
      }
    }
  }
  // Whether the warnings name the member among those whose ranks of the
  // rank labelled `rank` they drop: by its path or its own label.
  bool Names(const std::string &rank, const std::string &member) const {
    auto found = dropped.find(rank);
    if (found == dropped.end()) return false;
    const size_t dot = member.rfind('.');
    const std::string own = dot == std::string::npos ? member : member.substr(dot + 1);
    return found->second.find(", " + member + ",") != std::string::npos ||
           found->second.find(", " + own + ",") != std::string::npos ||
           found->second.find("." + own + ",") != std::string::npos;
  }
  std::set<std::string> afresh;
  std::map<std::string, std::string> dropped;  // rank label -> ", member, member,"
};

// Which ranks a step must carry, by label: `kept` keep their numbers,
// `whole` rank every member shown (those that do not govern, the last
// governing one) and so lose none; a governing rank before the last ranks
// again what its cut takes in, which another set of members can change.
struct CarriedRanks {
  std::set<std::string> kept, whole;
};

// The step from `before` to `after`: each rank cell that was a number and
// whose member the step shows is a number still (for the ranks that rank
// every member shown, or keep their ranks), the same one for a rank that
// keeps its ranks, unless the warnings name that member for that rank; a
// rank the warnings say is ranked afresh may change its numbers, not lose
// them.
void SameRanks(Check &check, const std::string &what, const Grid &before, const Grid &after,
               const CarriedRanks &carried, const std::string &warnings) {
  const std::set<std::string> &kept = carried.kept;
  const RankWarnings said(warnings);
  const auto was = RankCells(before), is = RankCells(after);
  for (const auto &[key, cell] : is) {
    auto old = was.find(key);
    if (old == was.end() || !IsNumber(old->second)) continue;
    const std::string rank = key.first.substr(key.first.rfind('.') == std::string::npos ? 0 : key.first.rfind('.') + 1);
    if (said.Names(rank, key.second)) continue;
    if (!IsNumber(cell) && (kept.count(rank) || carried.whole.count(rank)))
      check.Fail(what + ": the rank " + key.first + " of " + key.second + " is lost without a warning: " +
                 CellText(cell) + (warnings.empty() ? "" : "; warnings:\n" + warnings));
    else if (kept.count(rank) && !said.afresh.count(rank) && cell.value != old->second.value)
      check.Fail(what + ": the kept rank " + key.first + " of " + key.second + " goes from " +
                 CellText(old->second) + " to " + CellText(cell) + " without a warning");
  }
}

// The checks each view of a rank report is put to beside those of the
// round trips; none for the reports of the cases below.
// `fresh`: the first report loaded, whose ranks no switch carried.
using ViewCheck = std::function<void(Check &, const std::string &, const Grid &, bool fresh)>;

// Two round trips of the report: each switch's view against its file, the
// ranks kept or the drop named, and the second trip's views the first's;
// what each switch printed, in `printed`; every view, loaded or switched,
// through `also`.
std::string RankTrips(SharedCube &cube, const std::string &report, const CarriedRanks &kept,
                      std::vector<std::string> *printed = nullptr, const ViewCheck &also = nullptr) {
  Check check;
  std::string text = report;
  std::vector<std::vector<Cell>> views;
  for (int step = 1; step <= 4; ++step) {
    const std::string n = "step " + std::to_string(step);
    Document from(cube, text, "switch_rank_from.zrx");
    if (!from.failure.empty()) {
      check.Fail(n + ": the report does not load: " + from.failure);
      break;
    }
    const Grid before = Read(from.Doc(), cube.answers);
    if (also) also(check, n + ": the loaded report", before, step == 1);
    std::string warnings;
    if (!Switched(check, from, n + ": the switch", warnings)) break;
    if (printed) printed->push_back(warnings);
    const Grid view = Read(from.Doc(), cube.answers);
    if (also) also(check, n + ": the switched view", view, false);
    SameRanks(check, n + ": the switch", before, view, kept, warnings);
    auto file = Reloaded(cube, check, from, n + ": the switched report", "switch_rank_to.zrx", text);
    if (!file) break;
    check.Same(n + ": the switched view against its file", view.cells, Cells(file->Doc(), cube.answers));
    if (step > 2) check.Same(n + ": the second trip against the first", views[size_t(step - 3)], view.cells);
    views.push_back(view.cells);
  }
  return check.Faults();
}

std::string RankTrips(SharedCube &cube, const RankCase &c, std::vector<std::string> *printed = nullptr) {
  CarriedRanks carried;
  carried.whole.insert("Rank");
  if (c.settings.find(R"(AutoReRank="false")") != std::string::npos) carried.kept.insert("Rank");
  return RankTrips(cube, RankText(c), carried, printed);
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

// ---- several ranks, nested axes: checks apart from the rank code -------------------------

// A rank of a seeded layout: its operand (a measure), its settings and what
// they say.
struct RankSetting {
  std::string label, operand, settings;  // settings: the RankInfo attributes but the label
  bool governing = false, kept = false, lowestGetsOne = false;
};

// A layout of ranks made from a seed: one to three ranks beside one or two
// measures on one axis, ranking a region's countries on the other; either
// axis now and then nested with the channels; reporter or explorer mode.
struct RankLayout {
  bool explorer = false, onRows = false, sortByRank = false;
  std::string region;
  std::vector<std::string> countries;  // in reporter mode, in the report's order
  std::vector<std::string> channels;   // in reporter mode, when nested
  enum Nest { kFlat, kChannelsOutside, kChannelsInside, kRanksUnderChannels } nest = kFlat;
  std::vector<std::string> measures;
  std::vector<RankSetting> ranks;
  std::vector<int> order;  // the ranking group: k >= 0 the rank k, -1 - k the measure k
  // The report's text; without its ranks, each rank's operand is shown in
  // their stead when the report does not show it.
  std::string Text(bool withRanks) const;
};

std::string RankLayout::Text(bool withRanks) const {
  std::string pool = "<DataPool>";
  std::set<std::pair<std::string, std::string>> named;  // (dimension, name)
  auto cat = [&](const std::string &dimension, const std::string &name) {
    named.insert({dimension, name});
    return std::to_string(CategoryId(dimension, name));
  };
  auto category = [&](const std::string &dimension, const std::string &name) {
    return "<Category RefId=\"" + cat(dimension, name) + "\"/>";
  };
  std::string ranking;
  std::vector<std::string> shown = measures;
  for (int k : order) {
    if (k < 0) {
      ranking += category("Measures", measures[size_t(-1 - k)]);
    } else if (withRanks) {
      const RankSetting &r = ranks[size_t(k)];
      pool += "<CatExp ExpId=\"T" + std::to_string(k + 1) + "\"><Op Code=\"rank\" RankId=\"" + std::to_string(k + 1) +
              "\">" + Ref(cat("Measures", r.operand)) + "</Op></CatExp>";
      ranking += "<Category RefId=\"T" + std::to_string(k + 1) + "\"><RankInfo " + r.settings + " Label=\"" + r.label +
                 "\"/></Category>";
    } else if (std::find(shown.begin(), shown.end(), ranks[size_t(k)].operand) == shown.end()) {
      shown.push_back(ranks[size_t(k)].operand);
      ranking += category("Measures", ranks[size_t(k)].operand);
    }
  }
  std::string channelGroup, ranked;
  if (explorer) {
    ranking = "<NestGroup RefId=\"" + std::to_string(report_test::RootId("Measures")) + "\"><NestLevel/>" + ranking +
              "</NestGroup>";
    channelGroup = "<NestGroup RefId=\"" + cat("Channels", "All channels") + "\"><NestLevel/></NestGroup>";
    ranked = "<NestGroup RefId=\"" + cat("Regions", region) + "\"><NestLevel/></NestGroup>";
  } else {
    ranking = "<NestGroup>" + ranking + "</NestGroup>";
    channelGroup = "<NestGroup>";
    for (const std::string &c : channels) channelGroup += category("Channels", c);
    channelGroup += "</NestGroup>";
    ranked = "<NestGroup>";
    for (const std::string &c : countries) ranked += category("Regions", c);
    ranked += "</NestGroup>";
  }
  if (nest == kChannelsOutside) ranked = channelGroup + ranked;
  if (nest == kChannelsInside) ranked += channelGroup;
  if (nest == kRanksUnderChannels) ranking = channelGroup + ranking;
  static const char *const kDimensions[] = {"Years", "Products", "Regions", "Channels", "Measures"};
  for (int d = 0; d < 5; ++d)
    pool += "<Dimension DimIdx=\"" + std::to_string(d) + "\" Code=\"" + kDimensions[d] + "\"/>";
  for (const auto &[dimension, name] : named) {
    const int d = int(std::find(std::begin(kDimensions), std::end(kDimensions), dimension) - std::begin(kDimensions));
    pool += "<ZRDSID CatId=\"" + std::to_string(CategoryId(dimension, name)) + "\" DimIdx=\"" + std::to_string(d) +
            "\" Code=\"" + name + "\"/>";
  }
  pool += "</DataPool>";
  const std::string sort = sortByRank ? " RankOrSort=\"Rank\"" : "";
  const std::string rows = onRows ? ranking : ranked, columns = onRows ? ranked : ranking;
  return "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</ZRDSConnection>" +
         report_test::InLayout("<ReportAxis Identifier=\"row\"" + std::string(onRows ? "" : sort) + ">" + rows +
                               "</ReportAxis><ReportAxis Identifier=\"col\"" + std::string(onRows ? sort : "") + ">" +
                               columns + "</ReportAxis>") +
         "</VorquayReport></Document>";
}

RankLayout NextRankLayout(std::mt19937 &rng) {
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  static const std::map<std::string, std::vector<std::string>> kRegions = {
      {"Europe", {"France", "Germany", "Netherlands", "Spain", "Sweden"}},
      {"Americas", {"Canada", "United States", "Brazil"}},
  };
  static const std::vector<std::string> kMeasures = {"Revenue", "Cost", "Quantity", "Margin"};
  RankLayout l;
  l.explorer = pick(2);
  l.onRows = pick(3) == 0;
  l.sortByRank = pick(3) != 0;
  l.region = pick(3) ? "Europe" : "Americas";
  l.countries = kRegions.at(l.region);
  std::shuffle(l.countries.begin(), l.countries.end(), rng);
  if (pick(3) == 0) l.countries.resize(size_t(2 + pick(int(l.countries.size()) - 1)));
  l.channels = {"Retail", "Online", "Wholesale"};
  l.channels.resize(size_t(2 + pick(2)));
  static const RankLayout::Nest kNests[] = {RankLayout::kFlat, RankLayout::kFlat, RankLayout::kChannelsOutside,
                                            RankLayout::kChannelsInside, RankLayout::kRanksUnderChannels};
  l.nest = kNests[pick(5)];
  l.measures = kMeasures;
  std::shuffle(l.measures.begin(), l.measures.end(), rng);
  l.measures.resize(size_t(1 + pick(2)));
  const int count = 1 + pick(3);
  for (int k = 0; k < count; ++k) {
    RankSetting r;
    r.operand = pick(3) ? l.measures[size_t(pick(int(l.measures.size())))] : kMeasures[size_t(pick(4))];
    r.label = "R" + std::to_string(k + 1) + " " + r.operand;
    static const char *const kOrders[] = {"", R"(SortOrder="ascending" )", R"(SortOrder="descending" )"};
    r.settings = kOrders[pick(3)];
    if (pick(4)) r.settings += "CatCount=\"" + std::to_string(1 + pick(4)) + "\" ";
    if (pick(3) == 0) r.settings += R"(BottomRank="true" )";
    r.lowestGetsOne = pick(2);
    if (r.lowestGetsOne) r.settings += R"(Sequence="LowestGetsOne" )";
    r.kept = pick(2);
    if (r.kept) r.settings += R"(AutoReRank="false" )";
    // Two governing ranks on one axis as often as one.
    r.governing = k < 2 && count > 1 ? pick(4) != 0 : pick(2) != 0;
    if (r.governing) r.settings += R"(IsGoverning="true")";
    l.ranks.push_back(r);
  }
  for (int m = 0; m < int(l.measures.size()); ++m) l.order.push_back(-1 - m);
  for (int k = 0; k < count; ++k) l.order.insert(l.order.begin() + pick(int(l.order.size()) + 1), k);
  return l;
}

// The last governing rank of a layout (the passes run in the axis's
// order); of a rank nested under the channels only one copy governs, so
// none there.
std::string LastGoverning(const RankLayout &l) {
  std::string last;
  for (int k : l.order)
    if (k >= 0 && l.ranks[size_t(k)].governing) last = l.ranks[size_t(k)].label;
  return l.nest == RankLayout::kRanksUnderChannels ? "" : last;
}

CarriedRanks Carried(const RankLayout &l) {
  CarriedRanks carried;
  for (const RankSetting &r : l.ranks) {
    if (r.kept) carried.kept.insert(r.label);
    if (!r.governing || r.label == LastGoverning(l)) carried.whole.insert(r.label);
  }
  return carried;
}

// The values a layout's cells hold, read from the report without its ranks
// in either mode: by row and column path. A cell's value is its row's and
// column's, whatever ranks stand beside them.
struct Oracle {
  std::map<std::pair<std::string, std::string>, Cell> values;
  std::map<std::string, std::string> measureLabels;  // measure name -> its label
  std::string faults;
};

Oracle ReadOracle(SharedCube &cube, const RankLayout &l) {
  Oracle o;
  Check check;
  Document doc(cube, l.Text(false), "switch_rank_oracle.zrx");
  if (!doc.failure.empty()) {
    o.faults = "the report without its ranks does not load: " + doc.failure;
    return o;
  }
  // Its own mode, the other and its own again: a switch there and back shows
  // the totals and members the cube gives the group.
  for (int step = 0; step < 3; ++step) {
    std::string warnings;
    if (step > 0 && !Switched(check, doc, "the report without its ranks, switched", warnings)) break;
    const Grid g = Read(doc.Doc(), cube.answers);
    for (size_t r = 0; r < g.rows.size(); ++r)
      for (size_t c = 0; c < g.columns.size(); ++c) o.values.insert({{g.rows[r].path, g.columns[c].path}, g.At(r, c)});
  }
  CReportAxes &axes = *doc.Doc().GetDatagrid()->GetAxes();
  static const std::vector<std::string> kMeasures = {"Revenue", "Cost", "Quantity", "Margin"};
  for (int axis = 0; axis < 2; ++axis)
    for (int i = 0; i < axes.GetMemberCount(axis, AXIS_LIST_ACTUAL); ++i) {
      const std::vector<CTreeMember *> nest = Nest(axes.GetMember(axis, i, AXIS_LIST_ACTUAL));
      const char *label = nest.empty() ? nullptr : nest.back()->GetLabel(0);
      for (const std::string &m : kMeasures)
        if (label && nest.back()->GetCubeId() == CategoryId("Measures", m)) o.measureLabels[m] = label;
    }
  o.faults = check.Faults();
  return o;
}

// Each value cell of the view holds its row's and column's value; each
// rank orders the members it ranks by its operand's value (a greater value
// a better rank, or a worse one when the lowest gets one; equal values
// equal ranks); a rank that does not govern, and the last governing rank,
// rank every member the view shows whose operand has a value (a total of
// explorer mode takes none), once they rank again or (`fresh`) rank for the
// first time.
void RankOracles(Check &check, const std::string &what, const Grid &g, const RankLayout &l, const Oracle &o,
                 bool fresh) {
  for (size_t r = 0; r < g.rows.size(); ++r)
    for (size_t c = 0; c < g.columns.size(); ++c) {
      if (!g.rows[r].rank.empty() || !g.columns[c].rank.empty()) continue;
      const Cell &cell = g.At(r, c);
      auto expected = o.values.find({g.rows[r].path, g.columns[c].path});
      if (expected == o.values.end())
        check.Fail(what + ": " + CellText(cell) + " is a cell the report without its ranks does not show");
      else if (cell.status != expected->second.status ||
               (IsNumber(cell) && !Near(cell.value, expected->second.value)))
        check.Fail(what + ": " + CellText(cell) + " where the report without its ranks shows " +
                   CellText(expected->second));
    }
  const std::vector<Member> &rankAxis = l.onRows ? g.rows : g.columns, &rankedAxis = l.onRows ? g.columns : g.rows;
  const std::string last = LastGoverning(l);
  for (size_t k = 0; k < rankAxis.size(); ++k) {
    const Member &rank = rankAxis[k];
    if (rank.rank.empty()) continue;
    auto setting = std::find_if(l.ranks.begin(), l.ranks.end(), [&](const RankSetting &s) { return s.label == rank.rank; });
    if (setting == l.ranks.end()) continue;
    const std::string prefix = rank.path.substr(0, rank.path.size() - rank.rank.size());
    auto label = o.measureLabels.find(setting->operand);
    if (label == o.measureLabels.end()) {
      check.Fail(what + ": the report without its ranks shows no " + setting->operand);
      return;
    }
    const std::string operand = prefix + label->second;
    // Kept ranks name the members they ranked; a switch that brings others
    // leaves those without one.
    const bool complete = (fresh || !setting->kept) && (!setting->governing || setting->label == last);
    struct Ranked {
      std::string member;
      double rank, value;
    };
    std::vector<Ranked> ranked;
    for (size_t m = 0; m < rankedAxis.size(); ++m) {
      if (!rankedAxis[m].rank.empty()) continue;
      const Cell &cell = l.onRows ? g.At(k, m) : g.At(m, k);
      auto value = o.values.find(l.onRows ? std::make_pair(operand, rankedAxis[m].path)
                                          : std::make_pair(rankedAxis[m].path, operand));
      if (value == o.values.end() || !IsNumber(value->second) || rankedAxis[m].total) continue;
      if (IsNumber(cell))
        ranked.push_back({rankedAxis[m].path, cell.value, value->second.value});
      // A reserved status: the member takes no rank (a total of explorer
      // mode); 22, a kept rank no longer current, is no such answer.
      else if (complete && (cell.status < 20 || cell.status == 22))
        check.Fail(what + ": " + rank.path + " gives " + rankedAxis[m].path + " no rank (" + CellText(cell) +
                   ") though its " + operand + " is " + std::to_string(value->second.value));
    }
    bool ordered = true;
    for (size_t a = 0; a < ranked.size() && ordered; ++a)
      for (size_t b = 0; b < ranked.size() && ordered; ++b) {
        const Ranked &x = ranked[a], &y = ranked[b];
        const bool equal = Near(x.value, y.value);
        const bool better = setting->lowestGetsOne ? x.value < y.value : x.value > y.value;
        if ((equal && x.rank != y.rank) || (!equal && better && !(x.rank < y.rank))) {
          char text[256];
          std::snprintf(text, sizeof text, ": %s ranks %s (%.17g) %g and %s (%.17g) %g", rank.path.c_str(),
                        x.member.c_str(), x.value, x.rank, y.member.c_str(), y.value, y.rank);
          check.Fail(what + text);
          ordered = false;
        }
      }
  }
}

// The layouts of a seed in slices, each a test of its own.
constexpr int kRankLayouts = 48, kRankSlices = 4;

std::string LayoutName(const RankLayout &l) {
  static const char *const kNests[] = {"flat", "the channels outside the countries", "the channels inside them",
                                       "the ranks under the channels"};
  std::string out = std::string(l.explorer ? "explorer" : "reporter") + ", ranks on the " +
                    (l.onRows ? "rows" : "columns") + ", " + kNests[l.nest] + ":";
  for (const RankSetting &r : l.ranks) out += "\n  " + r.label + ": " + r.settings;
  return out;
}

class SwitchRankLayouts : public testing::TestWithParam<int> {};

// Each value cell shows its own row's and column's value, and each rank
// orders and ranks the members it should, in the loaded report, each
// switched view and its file, there and back twice; the kept ranks are the
// same after a switch unless its warnings name the member.
TEST_P(SwitchRankLayouts, SeveralRanksAndNestedAxesShowEachCellsOwnValueAndOrderedRanks) {
  const int begin = GetParam() * kRankLayouts / kRankSlices, end = (GetParam() + 1) * kRankLayouts / kRankSlices;
  std::mt19937 rng(20261219u);
  SharedCube cube;
  int failing = 0;
  std::string others;
  for (int i = 0; i < end; ++i) {
    const RankLayout l = NextRankLayout(rng);
    if (i < begin) continue;
    const Oracle o = ReadOracle(cube, l);
    const std::string faults =
        o.faults + RankTrips(cube, l.Text(true), Carried(l), nullptr,
                             [&](Check &check, const std::string &what, const Grid &g, bool fresh) {
                               RankOracles(check, what, g, l, o, fresh);
                             });
    if (faults.empty()) continue;
    // The first lines of the first few, with the report that shows them.
    size_t cut = 0;
    for (int line = 0; line < 24 && cut != std::string::npos; ++line) cut = faults.find('\n', cut + 1);
    if (++failing <= 4)
      ADD_FAILURE() << "layout " << i << ", " << LayoutName(l) << "\n"
                    << faults.substr(0, cut) << (cut == std::string::npos ? "" : "\n...\n") << l.Text(true);
    else
      others += "\nlayout " + std::to_string(i) + ", " + LayoutName(l) + "\n" + faults.substr(0, faults.find('\n'));
  }
  EXPECT_EQ(failing, 0) << "of rank layouts " << begin << " to " << end - 1 << "; the others' first faults:" << others;
}

INSTANTIATE_TEST_SUITE_P(Seeded, SwitchRankLayouts, testing::Range(0, kRankSlices));

// Two governing ranks beside each other: a top 1 and a top 3 of the
// Americas' countries by quantity, and a top 2 by revenue beside a bottom 3
// by quantity of Europe's; in either mode, on the columns or the rows.
class SwitchTwoGoverningRanks : public testing::TestWithParam<int> {};

TEST_P(SwitchTwoGoverningRanks, ShowEachCellsOwnValueAndOrderedRanks) {
  auto rank = [](const std::string &label, const std::string &operand, const std::string &settings) {
    RankSetting r;
    r.label = label;
    r.operand = operand;
    r.settings = settings + R"( IsGoverning="true")";
    r.governing = true;
    return r;
  };
  struct Case {
    std::string region;
    std::vector<std::string> countries, measures;
    std::vector<RankSetting> ranks;
  };
  const Case cases[] = {
      {"Americas",
       {"United States", "Brazil", "Canada"},
       {"Quantity"},
       {rank("Top1", "Quantity", R"(CatCount="1")"), rank("Top3", "Quantity", R"(CatCount="3")")}},
      {"Europe",
       {"Germany", "Netherlands", "Spain", "Sweden", "France"},
       {"Revenue", "Quantity"},
       {rank("RevenueTop2", "Revenue", R"(CatCount="2")"),
        rank("QuantityBottom3", "Quantity", R"(CatCount="3" BottomRank="true")")}},
  };
  SharedCube cube;
  const Case &c = cases[GetParam()];
  for (bool explorer : {false, true})
    for (bool onRows : {false, true}) {
      RankLayout l;
      l.explorer = explorer;
      l.onRows = onRows;
      l.region = c.region;
      l.countries = c.countries;
      l.measures = c.measures;
      l.ranks = c.ranks;
      for (int m = 0; m < int(l.measures.size()); ++m) l.order.push_back(-1 - m);
      for (int k = 0; k < int(l.ranks.size()); ++k) l.order.push_back(k);
      const Oracle o = ReadOracle(cube, l);
      const std::string faults =
          o.faults + RankTrips(cube, l.Text(true), Carried(l), nullptr,
                               [&](Check &check, const std::string &what, const Grid &g, bool fresh) {
                                 RankOracles(check, what, g, l, o, fresh);
                               });
      EXPECT_TRUE(faults.empty()) << LayoutName(l) << "\n" << faults << l.Text(true);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, SwitchTwoGoverningRanks, testing::Range(0, 2));

}  // namespace
}  // namespace switch_calculations_test
