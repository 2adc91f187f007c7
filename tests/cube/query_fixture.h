// Reports over the sample cube holding saved queries: the DataPool names
// the cube's own ids, so saved ids are the cube's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Datagrid/loaded_report.h"
#include "MainDoc.h"
#include "QualifyQuery.h"
#include "Query.h"
#include "QueryMap.h"
#include "XMLDocument.h"

namespace query_test {

using report_test::CategoryId;
using report_test::LevelId;
using report_test::RootId;
using report_test::SqliteValue;

// The id goes out as decimal text, the form in which the XML attributes carry it, so tests can
// name categories instead of fixing ids.
inline std::string Id(const std::string &dimension, const std::string &name) {
  return std::to_string(CategoryId(dimension, name));
}

// The five dimensions at indexes 0 to 4, the named categories, the levels.
inline std::string DataPool(const std::vector<std::pair<std::string, std::string>> &names,
                            const std::vector<std::pair<std::string, std::string>> &levels = {}) {
  static const char *const kDimensions[] = {"Years", "Products", "Regions", "Channels", "Measures"};
  // The name must be one of the five above, because a match is the sole end of the search.
  // "Regions" gives "2".
  auto index = [](const std::string &dimension) {
    int i = 0;
    while (dimension != kDimensions[i]) ++i;
    return std::to_string(i);
  };
  std::string pool = "<DataPool>";
  for (int i = 0; i < 5; ++i)
    pool += "<Dimension DimIdx=\"" + std::to_string(i) + "\" Code=\"" + kDimensions[i] + "\"/>";
  for (auto &[dimension, name] : names) {
    // The name is both the key for the id lookup and the Code. It goes into the XML unescaped, so
    // it must hold no quote, ampersand or angle bracket.
    pool += "<ZRDSID CatId=\"" + Id(dimension, name) + "\" DimIdx=\"" + index(dimension) + "\" Code=\"" + name + "\"/>";
  }
  for (auto &[dimension, name] : levels)
    pool += "<Level LevelId=\"" + std::to_string(LevelId(name)) + "\" DimIdx=\"" + index(dimension) + "\" Code=\"" +
            name + "\"/>";
  return pool + "</DataPool>";
}

// A report whose settings hold the StandardReporting content given.
inline std::string Text(const std::string &pool, const std::string &standard, bool withStandard = true) {
  // An empty `standard` still writes an empty StandardReporting element. With withStandard false
  // the element is left out and `standard` is ignored.
  std::string settings = withStandard ? "<ReportSettings><StandardReporting>" + standard +
                                            "</StandardReporting></ReportSettings>"
                                      : "<ReportSettings/>";
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</ZRDSConnection>" + report_test::InLayout(settings) + "</VorquayReport></Document>";
}

struct Loaded : report_test::LoadedReport {
  using LoadedReport::LoadedReport;
  CQueryMap &Map() { return *doc->GetQueryMap(); }
  // Null when the query under the key is not a T. The key is a BYTE, so a larger number is cut to
  // its low byte before the lookup.
  template <class T> T *Query(BYTE key) { return dynamic_cast<T *>(Map().GetQuery(key)); }
  // The saved StandardReporting element (kept by `saved`), null when absent.
  CXMLElement *SavedStandard() {
    std::string text = Save();
    // Each call replaces the report that holds the previous result, so an element from an earlier
    // call must not be used after the next one.
    saved = std::make_unique<report_test::Report>();
    // What stands before the layout element is cut off and a plain head put in its place. If the
    // saved text has no layout element, find gives npos and substr throws, so that case does not
    // end as null.
    CXMLElement *root = saved->Parse("<?xml version=\"1.0\"?><Document><VorquayReport>" +
                                     text.substr(text.find(std::string("<") + kReportLayoutElement)) +
                                     "</VorquayReport></Document>");
    return root ? root->FindChild((std::string(kReportLayoutElement) + ".ReportSettings.StandardReporting").c_str())
                : nullptr;
  }
  std::unique_ptr<report_test::Report> saved;
};

// Every first-column integer sqlite3 answers from the sample cube, in order.
inline std::vector<DWORD> SqliteIds(const std::string &sql) {
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3 *db = nullptr;
  std::vector<DWORD> ids;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  // A statement that fails to prepare leaves `s` null: the loop is skipped, the test is marked
  // failed with the SQL shown, and the result is empty.
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  while (s && sqlite3_step(s) == SQLITE_ROW) ids.push_back(DWORD(sqlite3_column_int64(s, 0)));
  // The statement goes before the connection, since sqlite3_close refuses to close while a
  // statement is still open. Both calls accept null.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return ids;
}

// The ids of a category collection, in order.
inline std::vector<DWORD> Ids(CCategoryCollectionProxy &proxy) {
  std::vector<DWORD> ids;
  CCategoryCollection *collection = proxy.GetCollection();
  // A proxy without a collection gives an empty list, the same as an empty collection.
  for (int i = 0; collection && i < collection->GetCount(); ++i) ids.push_back(collection->GetIdAt(i));
  return ids;
}

}  // namespace query_test
