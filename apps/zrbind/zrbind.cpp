// zrbind [--cube NAME] REPORT.zrx: reads a saved report, builds a report
// document, binds the report's saved names to the cube (the one the report
// names, or NAME) and prints what each saved name is bound to, then the
// dimension line the report's filter leaves:
//   category <saved id> <dimension>/<name> -> <current id> | unresolved
//   level <saved id> <dimension>/<name> -> <current id> | unresolved
//   context <index> <dimension> <context id> <label>
// With --tree DIMENSION it then prints that dimension's hierarchy as member
// queries bring it, one category a line, indented two spaces a level:
//   <name> "<label>" <id>            (rollup children)
//   <name> "<label>" <id> alternate  (children of another drill path)
// --tree needs no report when --cube names the cube.
// With --axes it prints, after binding, every axis's actual list, one member
// a line: <axis> <index> <depth> <qualified label> <cube id> <hide code>,
// then "current layer <index>": the layer --cells shows, by its index there;
// --mode reporter|explorer switches the report to that mode first.
// With --cells it prints, after binding (and the switch --mode asks for),
// every displayed cell of the grid at the current layer, row by row:
//   <row's qualified label>TAB<column's qualified label>TAB<value>
// the value with 17 significant digits, or "error N" for a cell of status N.
// Labels are those the report shows (a calculation's own label, else a
// rank's label, else its default name), with backslash, quote, TAB, LF and
// CR written \\, \", \t, \n and \r.
// With --queries it runs every saved query of the report against the cube,
// in key order, and prints each with its results:
//   query <key> <kind> state <state> count <result count> "<display name>"
//     <id> "<label>"
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <set>

#include "DGNamePool.h"
#include "EntityStore.h"
#include "AxisMember.h"
#include "CalculationCensus.h"
#include "ExprByteCode.h"
#include "ListMember.h"
#include "RankInfo.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "DataManager.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ParamBlock.h"
#include "Query.h"
#include "QueryMap.h"
#include "ReportFile.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"
#include "vqcli.h"

namespace {

const char kHelp[] =
    "usage: zrbind [--cube NAME] [--tree DIMENSION] [--axes] [--cells]\n"
    "              [--mode reporter|explorer] [--queries] REPORT.zrx\n"
    "       zrbind --cube NAME --tree DIMENSION\n"
    "\n"
    "Binds the names a saved report refers to to the cube and prints, one line\n"
    "each, what every saved category and level is bound to, then the context of\n"
    "every entry of the dimension line.\n"
    "\n"
    "  -c, --cube NAME       opens NAME instead of the report's cube\n"
    "  -t, --tree DIMENSION  prints the hierarchy of DIMENSION, one category a line\n"
    "                        (name, label, id), indented by depth; children of\n"
    "                        another drill path are marked \"alternate\"\n"
    "  -a, --axes            prints each axis's members after binding: axis, index,\n"
    "                        depth, qualified label, cube id and hide code; then\n"
    "                        \"current layer N\": the layer (its index) --cells shows\n"
    "  -C, --cells           prints every displayed cell of the report's grid at its\n"
    "                        current layer, one a line: the row's and the column's\n"
    "                        qualified labels and the value, separated by tabs; the\n"
    "                        value has 17 significant digits, or reads \"error N\"\n"
    "                        for a cell of status N\n"
    "  -m, --mode MODE       with --axes or --cells: switches the report to reporter\n"
    "                        or explorer mode first\n"
    "  -q, --queries         runs the report's saved queries against the cube and\n"
    "                        prints each (key, kind, state, result count, name) with\n"
    "                        the categories it found (id, label)\n"
    "  -h, --help            show this text\n"
    "      --version         show the version\n"
    "\n"
    "Labels (--axes, --cells) are those the report shows: a calculation's own\n"
    "label, else a rank's label, else its default name (\"Rank (Revenue)\",\n"
    "\"Revenue - Cost\"). A backslash, quote, tab, line feed or carriage return\n"
    "inside a label is written \\\\, \\\", \\t, \\n or \\r.\n"
    "\n"
    "Examples:\n"
    "  zrbind DATA/reports/explorer.zrx\n"
    "  zrbind --cube sales --tree Products\n"
    "  zrbind --cells --mode reporter DATA/reports/explorer.zrx\n"
    "  (DATA is data/ in the program directory, see VQ_HOME below)\n"
    "\n"
    "Exit status: 0 bound and printed, 1 the report or cube cannot be read or bound,\n"
    "or (--cells) its cells cannot be evaluated (the reason on standard error),\n"
    "2 usage error.\n"
    "\n"
    "Environment:\n"
    VQ_CLI_CUBE_ENV_HELP VQ_CLI_HOME_HELP;

// The report read, or the cube named without one: the file of messages.
const char *g_file = nullptr;

int Fail(const std::string &text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return vq_cli_error(g_file, "%s", line.c_str());
}

void PrintSavedNames(CXMLElement *pDataPool, CDGNamePool &pool) {
  for (CXMLElement *p = pDataPool ? pDataPool->GetFirstChild() : nullptr; p; p = p->GetNextSibling()) {
    const char *pszKind = nullptr, *pszIdAttribute = nullptr;
    if (std::strcmp(p->GetName(), "ZRDSID") == 0)
      pszKind = "category", pszIdAttribute = "CatId";
    else if (std::strcmp(p->GetName(), "Level") == 0)
      pszKind = "level", pszIdAttribute = "LevelId";
    else
      continue;
    const char *pszSaved = p->GetAttribute(pszIdAttribute, "");
    DWORD dimIndex = 0, id = 0;
    CString dimension;
    if (ParseDecimalId(p->GetAttribute("DimIdx", ""), dimIndex)) dimension = pool.GetDimensionName(int(dimIndex));
    std::printf("%s %s %s/%s -> ", pszKind, pszSaved, static_cast<const char *>(dimension), p->GetAttribute("Code", ""));
    if (ParseDecimalId(pszSaved, id) && pool.MapRefId(id))
      std::printf("%u\n", id);
    else
      std::printf("unresolved\n");
  }
}

void PrintDimensionLine(CZRDimensionList &line) {
  for (int i = 0; i < line.GetObjectCount(); ++i) {
    CZRDimensionObject *pObject = line.GetObject(i);
    std::printf("context %d %s %u %s\n", i, static_cast<const char *>(pObject->GetName()), pObject->GetContextId(),
                static_cast<const char *>(pObject->GetLabel()));
  }
}

// Sets the walk apart from a looping hierarchy in a broken cube.
constexpr int kMaxTreeDepth = 64;

// A category and, below it, its children of both drill flags. Each subtree
// along a flag comes with one member query; the lists it caches answer the
// rest of the walk.
void PrintTree(CCategory *pCategory, int depth, BOOL alternate, std::set<DWORD> &path) {
  const char *pszName = pCategory->GetText(0);
  const char *pszLabel = pCategory->GetText(2);
  std::printf("%*s%s \"%s\" %u%s\n", depth * 2, "", pszName ? pszName : "?", pszLabel ? pszLabel : "",
              pCategory->GetId(), alternate ? " alternate" : "");
  if (depth >= kMaxTreeDepth || !path.insert(pCategory->GetId()).second) return;
  for (BYTE rollup : {BYTE(1), BYTE(0)}) {
    BOOL has = rollup ? pCategory->HasChildren() : pCategory->HasNonRollupChildren();
    if (!has) continue;
    LONG kind = rollup ? CCategory::KIND_CHILDREN : CCategory::KIND_ALTERNATE_CHILDREN;
    CCategoryCollectionProxy children;
    if (!(pCategory->GetListsCached() & (rollup ? CCategory::REL_CHILDREN_KNOWN : CCategory::REL_NR_CHILDREN_KNOWN))) {
      if (pCategory->LoadMembers(children, 255, rollup) != 0) throw CString("the data server refused a member query");
    }
    if (pCategory->GetRelatedIds(kind, children) != 0) throw CString("the data server refused a category query");
    for (int i = 0; i < children.GetCount(); ++i)
      if (auto *pChild = static_cast<CCategory *>(children.GetAt(i))) PrintTree(pChild, depth + 1, !rollup, path);
  }
  path.erase(pCategory->GetId());
}

int PrintDimensionTree(CZRDatagrid &grid, const char *pszDimension) {
  CDimensionInterface dimension;
  grid.GetDimensionList()->FindByText(pszDimension, dimension, 0);
  auto *pDimension = static_cast<CDimension *>(dimension.GetEntity());
  CCategory *pRoot = pDimension ? pDimension->GetRootCategory() : nullptr;
  if (!pRoot) return Fail(std::string("the cube has no dimension named ") + pszDimension);
  std::set<DWORD> path;
  PrintTree(pRoot, 0, FALSE, path);
  return 0;
}

// --tree without a report: the cube alone.
int Tree(const char *pszCube, const char *pszDimension) {
  CZRServerAPI::StartClient();
  auto doc = std::make_unique<CMainDoc>();
  CZRDatagrid *pGrid = doc->GetDatagrid();
  pGrid->GetSession()->SetConnectString(pszCube);
  pGrid->GetSession()->Open();
  if (!pGrid->BindCube()) return Fail("out of memory");
  return PrintDimensionTree(*pGrid, pszDimension);
}

// A label as one field of a line: a tab or line end inside it would read as
// the field's or the line's end, a quote as the end of --axes' quoted field.
std::string Escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The categories' labels (of their dimensions' label kind), joined by ", ";
// false for none.
bool ListLabels(CZRDatagrid &grid, const CDWordArray &ids, std::string &out) {
  if (ids.GetSize() == 0) return false;
  out.clear();
  for (int i = 0; i < ids.GetSize(); ++i) {
    CCategoryProxy category;
    category.SetEntity(grid.GetEntityStore()->GetCategory(ids[i], TRUE));
    const char *pszLabel = category.GetText(kTextKindDimensionLabel);
    out += (i ? ", " : "") + std::string(pszLabel ? pszLabel : "");
  }
  return true;
}

// The default name of a rank that was given no label: "Rank (OPERAND)", the
// operand the labels of the categories it ranks. Empty when the
// expression ranks no list of cube categories.
std::string RankDefaultName(CZRDatagrid &grid, const CZRCategory &category) {
  const CZRByteStream *stream = category.GetExpression().GetStream();
  // The class byte, the rank's opcode and its id, then the class of what it
  // ranks and that: an id list, or the stream of one that a report saved.
  constexpr int kRanked = 7;
  if (!stream || stream->GetLength() <= kRanked || stream->GetData()[1] != BC_RANK) return {};
  CDWordArray ids;
  int position = kRanked;
  if (stream->GetData()[kRanked] == BC_NESTED) {
    const CZRByteStream *pNested = GetNestedStream(*stream, kRanked);
    if (!pNested || CollectMemberListIds(pNested, FALSE, ids) != 0) return {};
  } else if (ReadIdList(*stream, position, ids) != 0) {
    return {};
  }
  std::string operands;
  return ListLabels(grid, ids, operands) ? "Rank (" + operands + ")" : std::string();
}

// The default name of a calculation of cube categories, numbers and the
// arithmetic operators: "Revenue - Cost", "Maximum(Revenue, Cost)", an
// operand that is itself a calculation of another operator in brackets.
// Empty for any other calculation. The postfix code is read once, left to
// right, onto a stack of names.
std::string ArithmeticDefaultName(CZRDatagrid &grid, const CZRByteStream &stream) {
  struct Name {
    std::string text;
    BYTE op = 0;  // the operator that made it, 0 for an operand
  };
  static const std::map<BYTE, const char *> kInfix = {
      {BC_ADD, " + "}, {BC_SUB, " - "}, {BC_MUL, " * "}, {BC_DIV, " / "}, {BC_POW, " ^ "}};
  constexpr size_t kMaxName = 1023;
  const BYTE *p = stream.GetData();
  const int n = stream.GetLength();
  std::vector<Name> names;
  for (int at = 1; at < n && p[at] != BC_END;) {
    const BYTE op = p[at];
    CDWordArray ids;
    Name name;
    if (op == BC_NESTED) {
      const CZRByteStream *pNested = GetNestedStream(stream, at);
      if (!pNested || CollectMemberListIds(pNested, FALSE, ids) != 0 || !ListLabels(grid, ids, name.text)) return {};
      at += 5;
    } else if (op == BC_IDLIST) {
      if (ReadIdList(stream, at, ids) != 0 || !ListLabels(grid, ids, name.text)) return {};
    } else if (op == BC_CONST && at + 9 <= n) {
      double value;
      std::memcpy(&value, p + at + 1, sizeof value);
      char text[64];
      std::snprintf(text, sizeof text, "%g", value);
      name.text = text;
      at += 9;
    } else if ((kInfix.count(op) || op == BC_MAX || op == BC_MIN) && names.size() >= 2) {
      Name right = std::move(names.back());
      names.pop_back();
      Name left = std::move(names.back());
      names.pop_back();
      if (op == BC_MAX || op == BC_MIN) {
        name.text = (op == BC_MAX ? "Maximum(" : "Minimum(") + left.text + ", " + right.text + ")";
      } else {
        auto bracketed = [op](const Name &x) { return x.op && x.op != op ? "(" + x.text + ")" : x.text; };
        name.text = bracketed(left) + kInfix.at(op) + bracketed(right);
        name.op = op;
      }
      ++at;
    } else {
      return {};
    }
    if (name.text.size() > kMaxName) name.text = name.text.substr(0, kMaxName - 4) + " ...";
    names.push_back(std::move(name));
  }
  return names.size() == 1 ? names.front().text : std::string();
}

// The label one member of a tree shows, without its ancestors': its own
// label (for a set's calculation given none, its default name with the
// operands filled in), else for a rank the rank's label or default name,
// else the default name the calculation keeps (its fourth label).
std::string ShownLabel(CZRDatagrid &grid, CTreeMember &member) {
  const char *pszLabel = member.GetLabel(0);
  if (pszLabel && *pszLabel) return pszLabel;
  CZRCategory *pCategory = member.GetCategory();
  if (!pCategory) return {};
  if (CRankInfo *pRank = pCategory->GetRankInfo(); pRank && pCategory->m_bHasRank) {
    if (!pRank->label.IsEmpty()) return static_cast<const char *>(pRank->label);
    if (std::string name = RankDefaultName(grid, *pCategory); !name.empty()) return name;
  }
  const CStringArray &labels = pCategory->GetLabels();
  if (labels.GetSize() > 3 && !labels[3].IsEmpty()) return static_cast<const char *>(labels[3]);
  CZRRawBuffer *pStream = pCategory->GetExpression().GetStream();
  if (!pStream || pCategory->GetCubeCategory().IsValid()) return {};
  // A form the arithmetic name does not spell (a percent of base, a growth,
  // a nested calculation) is named as a switch's warning names it: its id and
  // its top operation, never an empty label.
  std::string name = ArithmeticDefaultName(grid, *pStream);
  return name.empty() ? CCalculationCensus::Describe(grid, *pStream) : name;
}

// A tree member's label with its ancestors' before it, joined by ".".
std::string QualifiedLabel(CZRDatagrid &grid, CTreeMember &member) {
  std::vector<CTreeMember *> path;
  for (CTreeMember *p = &member; p; p = p->m_pParent) path.push_back(p);
  std::string out;
  for (auto it = path.rbegin(); it != path.rend(); ++it) out += (it == path.rbegin() ? "" : ".") + ShownLabel(grid, **it);
  return out;
}

// The qualified label of a member as the report shows it, escaped: the
// labels of its ancestors and its own, joined by ".", for each member of a
// nest from the outermost in.
std::string MemberLabel(CZRDatagrid &grid, CReportAxis &axis, int nIndex, int nList) {
  CAxisMember *pMember = axis.GetMember(nIndex, nList);
  std::string label;
  if (auto *pTree = dynamic_cast<CTreeMember *>(pMember)) {
    label = QualifiedLabel(grid, *pTree);
  } else if (auto *pList = dynamic_cast<CListMember *>(pMember); pList && pList->m_ppMembers) {
    for (int i = pList->GetNestCount() - 1; i >= 0; --i)
      label += QualifiedLabel(grid, *pList->m_ppMembers[i]) + (i ? "." : "");
  }
  return Escaped(label);
}

void PrintAxes(CMainDoc &doc) {
  static const char *const kAxes[] = {"row", "col", "layer"};
  CReportAxes &axes = *doc.GetDatagrid()->GetAxes();
  std::printf("mode %s\n", doc.m_bExplorer ? "explorer" : "reporter");
  for (int axis = 0; axis < 3; ++axis) {
    CReportAxis *pAxis = axes.GetAxis(axis);
    int count = pAxis->GetMemberCount(AXIS_LIST_ACTUAL);
    for (int i = 0; i < count; ++i) {
      CAxisMember *pMember = pAxis->GetMember(i, AXIS_LIST_ACTUAL);
      std::printf("%s %d %d \"%s\" %u %d\n", kAxes[axis], i, pAxis->GetMemberDepth(i, AXIS_LIST_ACTUAL),
                  MemberLabel(*doc.GetDatagrid(), *pAxis, i, AXIS_LIST_ACTUAL).c_str(),
                  pAxis->GetMemberCategoryId(i, -1, AXIS_LIST_ACTUAL), pMember ? int(pMember->GetHidden()) : 0);
    }
  }
  // The current layer is a place in the displayed list, which leaves the
  // hidden layers out; the lines above count them.
  CReportAxis *pLayers = axes.GetAxis(2);
  int after = 0;
  if (pLayers->FindMemberInList(after, pLayers->GetMember(doc.GetCurrentPosition(2), AXIS_LIST_DISPLAYED),
                                AXIS_LIST_ACTUAL))
    std::printf("current layer %d\n", after - 1);
}

// Every displayed cell of the grid at the current layer, as the data
// manager evaluates it. Nothing is printed unless every cell is read: a cell
// request the data server refuses, or a read the data manager cannot answer
// at all (no cache, a measure slot outside the dimension line), fails the
// whole with its reason.
int PrintCells(CMainDoc &doc) {
  CZRDatagrid &grid = *doc.GetDatagrid();
  CReportAxes &axes = *grid.GetAxes();
  CZRDataManager *pData = grid.GetDataManager();
  const std::string failure = "the report's cells cannot be evaluated";
  if (!pData) return Fail(failure + " (no data manager)");
  const int rows = grid.GetDisplayMemberCount(0), columns = grid.GetDisplayMemberCount(1);
  if (rows <= 0 || columns <= 0) return 0;
  auto labels = [&](int axis, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(MemberLabel(grid, *axes.GetAxis(axis), i, AXIS_LIST_DISPLAYED));
    return out;
  };
  const std::vector<std::string> rowLabels = labels(0, rows), columnLabels = labels(1, columns);
  const int layer = doc.GetCurrentPosition(2);
  std::string text;
  try {
    pData->SetGridSize(rows, columns, 1, 1);
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        const std::string &rowLabel = rowLabels[size_t(row)], &columnLabel = columnLabels[size_t(column)];
        CZRValue value;
        int r = pData->GetCellValue(row, column, layer, &value, 0, 0, AXIS_LIST_DISPLAYED, 0);
        if (r != DM_VALUE && r != DM_CACHED_NON_VALUE && r != DM_ABSENT)
          return Fail(failure + ": the cell of " + rowLabel + " and " + columnLabel + " gives result " +
                      std::to_string(r));
        char number[64];
        // Statuses 0 and 1 are numbers, as the cell's text has them.
        if (value.GetStatus() <= ZRV_VALUE)
          std::snprintf(number, sizeof number, "%.17g", value.GetDouble());
        else
          std::snprintf(number, sizeof number, "error %d", int(value.GetStatus()));
        text += rowLabel + "\t" + columnLabel + "\t" + number + "\n";
      }
  } catch (const CString &reason) {
    return Fail(failure + ": " + static_cast<const char *>(reason));
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

// Every saved query, run against the cube, with what it found.
void PrintQueries(CMainDoc &doc) {
  CQueryMap *pMap = doc.GetQueryMap();
  if (!pMap || pMap->GetCount() == 0) {
    std::printf("no saved queries\n");
    return;
  }
  for (int key = 0; key < 256; ++key) {
    auto *pQuery = dynamic_cast<CCategoryQuery *>(pMap->GetQuery(BYTE(key)));
    if (!pQuery) continue;
    pQuery->Execute();
    const char *pszKind = std::strcmp(pQuery->GetElementName(), "FindQuery") == 0        ? "find"
                          : std::strcmp(pQuery->GetElementName(), "ParentageQuery") == 0 ? "parentage"
                                                                                          : "subset";
    std::printf("query %d %s state %d count %d \"%s\"\n", key, pszKind, int(pQuery->GetState()),
                int(pQuery->GetResultCount()), static_cast<const char *>(pQuery->m_strDisplayName));
    for (int i = 0; i < pQuery->m_result.GetCount(); ++i) {
      CCategoryProxy category;
      if (!pQuery->m_result.GetAtInterface(i, category)) continue;
      const char *pszLabel = category.GetText(2);
      if (!pszLabel) pszLabel = category.GetText(0);
      std::printf("  %u \"%s\"\n", category.GetId(), pszLabel ? pszLabel : "");
    }
  }
}

int Bind(const char *pszCube, const char *pszPath, const char *pszTree, BOOL bAxes, BOOL bCells,
         const char *pszMode, BOOL bQueries) {
  // Read and parsed as the report loader does, so that each mode refuses
  // what a conversion refuses (a report cut short among them).
  std::string text;
  if (!ReadRegularFile(pszPath, text)) return Fail("the file cannot be opened");
  CXMLDocument xml;
  if (std::string fault; !ParseReportText(text, xml, &fault)) return Fail("not a valid zrx report: " + fault);
  CXMLElement *pReport = xml.FindElement("Document.VorquayReport");
  if (!pReport) return Fail("not a valid zrx report (no Document.VorquayReport)");

  CZRServerAPI::StartClient();
  auto doc = std::make_unique<CMainDoc>();
  CZRDatagrid *pGrid = doc->GetDatagrid();
  if (pszCube) pGrid->GetSession()->SetConnectString(pszCube);
  const BOOL bGrid = bAxes || bCells;
  if (bGrid) {
    doc->LoadReport(pszPath);  // as a conversion loads it: the sets fill their places
  } else {
    doc->m_bLoadingOrSaving = 1;
    pGrid->GetNamePool()->ReadXml(pReport);
    pGrid->ReadReportSettings(pReport);
    doc->m_bLoadingOrSaving = 0;
  }
  if (bQueries) {
    PrintQueries(*doc);
    if (!bGrid) return 0;
  }
  if (bGrid) {
    // Refreshed before a switch, as a conversion does: the switch meets the
    // members as the report shows them, ranked and sorted.
    pGrid->Refresh(0);
    if (pszMode && (std::strcmp(pszMode, "explorer") == 0) != (doc->m_bExplorer != 0))
      if (!doc->ToggleReportMode()) return Fail(std::string("the report cannot be switched to ") + pszMode + " mode");
    if (bAxes) PrintAxes(*doc);
    return bCells ? PrintCells(*doc) : 0;
  }
  PrintSavedNames(pReport->FindChild("ZRDSConnection.DataPool"), *pGrid->GetNamePool());
  PrintDimensionLine(*pGrid->GetDimensionLine());
  return pszTree ? PrintDimensionTree(*pGrid, pszTree) : 0;
}

}  // namespace

int main(int argc, char **argv) {
  vq_cli_init("zrbind");
  static const struct option kLong[] = {{"cube", required_argument, nullptr, 'c'},
                                        {"tree", required_argument, nullptr, 't'},
                                        {"axes", no_argument, nullptr, 'a'},
                                        {"cells", no_argument, nullptr, 'C'},
                                        {"mode", required_argument, nullptr, 'm'},
                                        {"queries", no_argument, nullptr, 'q'},
                                        VQ_CLI_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  const char *pszCube = nullptr, *pszPath = nullptr, *pszTree = nullptr, *pszMode = nullptr;
  BOOL bAxes = 0, bCells = 0, bQueries = 0;
  int c;
  while ((c = vq_cli_getopt(argc, argv, "c:t:aCm:qh", kLong)) != -1) {
    switch (c) {
      case 'c': pszCube = optarg; break;
      case 't': pszTree = optarg; break;
      case 'a': bAxes = 1; break;
      case 'C': bCells = 1; break;
      case 'q': bQueries = 1; break;
      case 'm':
        if (std::strcmp(optarg, "reporter") != 0 && std::strcmp(optarg, "explorer") != 0)
          return vq_cli_usage_error("unknown mode '%s' (reporter or explorer)", optarg);
        pszMode = optarg;
        break;
      default: return vq_cli_common_option(c, argv, kHelp);
    }
  }
  if (optind < argc) pszPath = argv[optind++];
  if (optind < argc) return vq_cli_usage_error("unexpected argument '%s'", argv[optind]);
  if (pszMode && !bAxes && !bCells) return vq_cli_usage_error("--mode goes with --axes or --cells");
  if ((bAxes || bCells || bQueries) && !pszPath)
    return vq_cli_usage_error(bAxes ? "--axes needs a report" : bCells ? "--cells needs a report" : "--queries needs a report");
  if (!pszPath && !(pszTree && pszCube))
    return vq_cli_usage_error(pszTree ? "--tree needs --cube NAME or a report" : "no report named");
  g_file = pszPath ? pszPath : pszCube;
  try {
    return pszPath ? Bind(pszCube, pszPath, pszTree, bAxes, bCells, pszMode, bQueries) : Tree(pszCube, pszTree);
  } catch (const CString &text) {
    return Fail(static_cast<const char *>(text));
  } catch (CMDCException *e) {
    std::string what = e->m_code == MDC_LOGON_NEEDED ? "the cube needs a user name and password"
                                                     : "the cube cannot be opened (" + std::string(e->m_text) + ")";
    delete e;
    return Fail(what);
  } catch (const std::bad_alloc &) {
    return Fail("out of memory");
  }
}
