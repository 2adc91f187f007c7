// zrbind [--cube NAME] REPORT.zrx: reads a saved report, builds a report
// document, binds the report's saved names to the cube (the one the report
// names, or NAME) and prints what each saved name is bound to, then the
// dimension line the report's filter leaves:
//   category <saved id> <dimension>/<name> -> <current id> | unresolved
//   level <saved id> <dimension>/<name> -> <current id> | unresolved
//   context <index> <dimension> <context id> <label>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DGNamePool.h"
#include "MainDoc.h"
#include "ParamBlock.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

const char kUsage[] =
    "usage: zrbind [--cube NAME] REPORT.zrx\n"
    "Binds the names a saved report refers to to the cube and prints, one line\n"
    "each, what every saved category and level is bound to, then the context of\n"
    "every entry of the dimension line. --cube opens NAME instead of the report's cube.\n";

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

int Bind(const char *pszCube, const char *pszPath) {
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
  doc->m_bLoadingOrSaving = 1;
  pGrid->GetNamePool()->ReadXml(pReport);
  pGrid->ReadReportSettings(pReport);
  doc->m_bLoadingOrSaving = 0;
  PrintSavedNames(pReport->FindChild("ZRDSConnection.DataPool"), *pGrid->GetNamePool());
  PrintDimensionLine(*pGrid->GetDimensionLine());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const char *pszCube = nullptr, *pszPath = nullptr;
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
    } else if (!pszPath && argv[i][0] != '-') {
      pszPath = argv[i];
    } else {
      std::fprintf(stderr, "zrbind: unexpected argument %s\n%s", argv[i], kUsage);
      return 1;
    }
  }
  if (!pszPath) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  try {
    return Bind(pszCube, pszPath);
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
