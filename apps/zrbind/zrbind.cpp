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
// a line: <axis> <index> <depth> <qualified label> <cube id> <hide code>;
// --mode reporter|explorer switches the report to that mode first.
// With --queries it runs every saved query of the report against the cube,
// in key order, and prints each with its results:
//   query <key> <kind> state <state> count <result count> "<display name>"
//     <id> "<label>"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <set>

#include "DGNamePool.h"
#include "EntityStore.h"
#include "AxisMember.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ParamBlock.h"
#include "Query.h"
#include "QueryMap.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

const char kUsage[] =
    "usage: zrbind [--cube NAME] [--tree DIMENSION] [--axes [--mode reporter|explorer]] [--queries] REPORT.zrx\n"
    "       zrbind --cube NAME --tree DIMENSION\n"
    "Binds the names a saved report refers to to the cube and prints, one line\n"
    "each, what every saved category and level is bound to, then the context of\n"
    "every entry of the dimension line. --cube opens NAME instead of the report's cube.\n"
    "--tree prints the hierarchy of the dimension named DIMENSION, one category a\n"
    "line (name, label, id), indented by depth; children of another drill path\n"
    "are marked \"alternate\".\n"
    "--axes prints each axis's members after binding: axis, index, depth,\n"
    "qualified label, cube id and hide code; --mode switches the report to\n"
    "reporter or explorer mode first.\n"
    "--queries runs the report's saved queries against the cube and prints each\n"
    "(key, kind, state, result count, name) with the categories it found (id, label).\n";

int Fail(const std::string &text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  std::fprintf(stderr, "zrbind: %s\n", line.c_str());
  return 1;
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

void PrintAxes(CMainDoc &doc) {
  static const char *const kAxes[] = {"row", "col", "layer"};
  CReportAxes &axes = *doc.GetDatagrid()->GetAxes();
  std::printf("mode %s\n", doc.m_bExplorer ? "explorer" : "reporter");
  for (int axis = 0; axis < 3; ++axis) {
    CReportAxis *pAxis = axes.GetAxis(axis);
    int count = pAxis->GetMemberCount(AXIS_LIST_ACTUAL);
    for (int i = 0; i < count; ++i) {
      CString label;
      pAxis->GetMemberLabelText(label, i, nullptr, AXIS_LIST_ACTUAL);
      CAxisMember *pMember = pAxis->GetMember(i, AXIS_LIST_ACTUAL);
      std::printf("%s %d %d \"%s\" %u %d\n", kAxes[axis], i, pAxis->GetMemberDepth(i, AXIS_LIST_ACTUAL),
                  static_cast<const char *>(label), pAxis->GetMemberCategoryId(i, -1, AXIS_LIST_ACTUAL),
                  pMember ? int(pMember->GetHidden()) : 0);
    }
  }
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

int Bind(const char *pszCube, const char *pszPath, const char *pszTree, BOOL bAxes, const char *pszMode,
         BOOL bQueries) {
  std::ifstream in(pszPath, std::ios::binary);
  if (!in) return Fail(std::string(pszPath) + ": the file cannot be opened");
  std::stringstream text;
  text << in.rdbuf();
  CXMLDocument xml;
  CXMLTextSource source(text.str().c_str());
  if (!xml.Parse(source)) return Fail(std::string(pszPath) + ": not a valid zrx report");
  CXMLElement *pReport = xml.FindElement("Document.VorquayReport");
  if (!pReport) return Fail(std::string(pszPath) + ": not a valid zrx report (no Document.VorquayReport)");

  CZRServerAPI::StartClient();
  auto doc = std::make_unique<CMainDoc>();
  CZRDatagrid *pGrid = doc->GetDatagrid();
  if (pszCube) pGrid->GetSession()->SetConnectString(pszCube);
  if (bAxes) {
    doc->LoadReport(pszPath);  // as a conversion loads it: the sets fill their places
  } else {
    doc->m_bLoadingOrSaving = 1;
    pGrid->GetNamePool()->ReadXml(pReport);
    pGrid->ReadReportSettings(pReport);
    doc->m_bLoadingOrSaving = 0;
  }
  if (bQueries) {
    PrintQueries(*doc);
    if (!bAxes) return 0;
  }
  if (bAxes) {
    if (pszMode && (std::strcmp(pszMode, "explorer") == 0) != (doc->m_bExplorer != 0)) {
      if (!doc->ToggleReportMode()) return Fail(std::string("the report cannot be switched to ") + pszMode + " mode");
    } else {
      pGrid->Refresh(0);
    }
    PrintAxes(*doc);
    return 0;
  }
  PrintSavedNames(pReport->FindChild("ZRDSConnection.DataPool"), *pGrid->GetNamePool());
  PrintDimensionLine(*pGrid->GetDimensionLine());
  return pszTree ? PrintDimensionTree(*pGrid, pszTree) : 0;
}

}  // namespace

int main(int argc, char **argv) {
  const char *pszCube = nullptr, *pszPath = nullptr, *pszTree = nullptr, *pszMode = nullptr;
  BOOL bAxes = 0, bQueries = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--cube") == 0) {
      if (++i == argc) {
        std::fputs(kUsage, stderr);
        return Fail("--cube needs a cube name");
      }
      pszCube = argv[i];
    } else if (std::strcmp(argv[i], "--tree") == 0) {
      if (++i == argc) {
        std::fputs(kUsage, stderr);
        return Fail("--tree needs a dimension name");
      }
      pszTree = argv[i];
    } else if (std::strcmp(argv[i], "--axes") == 0) {
      bAxes = 1;
    } else if (std::strcmp(argv[i], "--queries") == 0) {
      bQueries = 1;
    } else if (std::strcmp(argv[i], "--mode") == 0) {
      if (++i == argc || (std::strcmp(argv[i], "reporter") != 0 && std::strcmp(argv[i], "explorer") != 0)) {
        std::fputs(kUsage, stderr);
        return Fail("--mode needs reporter or explorer");
      }
      pszMode = argv[i];
    } else if (!pszPath && argv[i][0] != '-') {
      pszPath = argv[i];
    } else {
      std::fprintf(stderr, "zrbind: unexpected argument %s\n%s", argv[i], kUsage);
      return 1;
    }
  }
  if (pszMode && !bAxes) {
    std::fputs(kUsage, stderr);
    return Fail("--mode goes with --axes");
  }
  if ((bAxes || bQueries) && !pszPath) {
    std::fputs(kUsage, stderr);
    return Fail(bAxes ? "--axes needs a report" : "--queries needs a report");
  }
  if (!pszPath && !(pszTree && pszCube)) {
    std::fputs(kUsage, stderr);
    return pszTree ? Fail("--tree needs --cube NAME or a report") : 1;
  }
  try {
    return pszPath ? Bind(pszCube, pszPath, pszTree, bAxes, pszMode, bQueries) : Tree(pszCube, pszTree);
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
