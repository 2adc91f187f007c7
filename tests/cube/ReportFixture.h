// Set-up of the binding tests: a report document over a started client, a
// report parsed from text or from tests/data/reports, and ids that sqlite3
// reads from the sample cube file itself.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DGNamePool.h"
#include "MainDoc.h"
#include "ReportElements.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"
#include "entity_testbed.h"

namespace report_test {

// A fixture's text; "@REPORT_LAYOUT@" stands for the layout element's name,
// so that the name is spelled only where the format defines it.
inline std::string ReadFixture(const std::string &name) {
  std::ifstream in(std::string(VQ_TEST_DATA_DIR) + "/reports/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string out = text.str();
  const std::string token = "@REPORT_LAYOUT@";
  for (size_t at = out.find(token); at != std::string::npos; at = out.find(token, at))
    out.replace(at, token.size(), kReportLayoutElement);
  return out;
}

// One sqlite3 answer (an integer) from a cube file; 0 when there is no row.
inline DWORD SqliteValue(const std::string &sql, const std::string &file = "") {
  std::string path = file.empty() ? (entity_test::ProgramDir() / "data/cubes/sales.mdc").string() : file;
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  DWORD value = s && sqlite3_step(s) == SQLITE_ROW ? DWORD(sqlite3_column_int64(s, 0)) : 0;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return value;
}

// The id of a kind-0 name inside a named dimension.
inline DWORD CategoryId(const std::string &dimension, const std::string &name) {
  return SqliteValue("SELECT c.id FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0"
                     " JOIN texts d ON d.object = c.dimension AND d.kind = 0"
                     " WHERE t.text = '" + name + "' AND d.text = '" + dimension + "'");
}

inline DWORD RootId(const std::string &dimension) {
  return SqliteValue("SELECT c.id FROM categories c JOIN texts d ON d.object = c.dimension AND d.kind = 0"
                     " WHERE c.level = 0 AND d.text = '" + dimension + "'");
}

inline DWORD LevelId(const std::string &name) {
  return SqliteValue("SELECT l.id FROM levels l JOIN texts t ON t.object = l.id AND t.kind = 0"
                     " WHERE t.text = '" + name + "'");
}

// A document and a parsed report; the document is deleted first, as the
// conversion does, and the heap it leaves current is put back.
class Report {
 public:
  Report() {
    CZRServerAPI::StartClient();
    doc = std::make_unique<CMainDoc>();
  }
  ~Report() { doc.reset(); }
  Report(const Report &) = delete;
  Report &operator=(const Report &) = delete;

  // The VorquayReport element of the text, null when it does not parse.
  CXMLElement *Parse(const std::string &text) {
    CXMLTextSource source(text.c_str());
    if (!xml.Parse(source)) return nullptr;
    return xml.FindElement("Document.VorquayReport");
  }

  CDGNamePool &Pool() { return *doc->GetDatagrid()->GetNamePool(); }
  CZRDatagrid &Grid() { return *doc->GetDatagrid(); }
  CZRDimensionList &Line() { return *doc->GetDatagrid()->GetDimensionLine(); }

  // The load's binding steps: the name pool reads and resolves, the
  // datagrid binds and reads its settings.
  void Bind(CXMLElement *report) {
    Pool().ReadXml(report);
    Grid().ReadReportSettings(report);
  }

  // What the load raised: its text, "MDC <code>" for a CMDCException, or
  // empty when it went through.
  std::string BindFailure(CXMLElement *report) {
    try {
      Bind(report);
    } catch (const CString &text) {
      return static_cast<const char *>(text);
    } catch (CMDCException *e) {
      std::string what = "MDC " + std::to_string(e->m_code);
      delete e;
      return what;
    }
    return "";
  }

  std::unique_ptr<CMainDoc> doc;
  CXMLDocument xml;
};

}  // namespace report_test
