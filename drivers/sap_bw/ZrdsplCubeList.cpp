// The catalogs of a data source and the cubes of each, as a text of open-name
// fields or as a kst32 stream, read over a browse connection.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ZrdsplConnect.h"
#include "ZrdsplCubeList.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplEntry.h"
#include "ZrdsplFrame.h"
#include "ZrdsplLog.h"
#include "ZrdsplLogon.h"
#include "ZrdsplStrings.h"
#include "kst32.h"

namespace {

using vqole::S_OK;

// Passed as the row limit for the catalogs, and again for the cubes of each catalog.
constexpr WORD kMaxListRows = 2048;

using CatalogCubes = CZRDSPLCatalogCubes;
using BrowseResult = CZRDSPLBrowseResult;

// A browse cube model over the connection's interfaces and texts.
std::unique_ptr<CZRDSPLDatabase> BrowseModel(CZRDSPLDriver *driver, CZRDSPLConnect &c) {
  // A failed allocation of the model comes back as null, but the text copies below can still throw
  // bad_alloc, which both callers catch.
  std::unique_ptr<CZRDSPLDatabase> model(new (std::nothrow) CZRDSPLDatabase(driver));
  if (!model) return nullptr;
  // Both callers declare the model after the connection, so it is destroyed while the connection
  // still holds these interfaces.
  model->m_pIDBCreateCommand = c.m_pIDBCreateCommand.Get();
  model->m_pIDBSchemaRowset = c.m_pIDBSchemaRowset.Get();
  model->m_pICommandText = c.m_pICommandText.Get();
  model->m_strServer = c.m_strServer;
  model->m_strCatalog = c.m_DtbName;
  model->m_strCube = c.m_strCube;
  model->m_strDbmsName = c.m_strDbmsName;
  model->m_strProvider = c.m_strProvider;
  return model;
}

// Reads the catalogs and the cubes of each; false when the catalog rowset
// could not be read (its failing-call line is `catalogLine`).
bool Browse(CZRDSPLDriver *driver, CZRDSPLConnect &c, CZRDSPLDatabase &model, int catalogLine, const char *noCatalogs,
            BrowseResult *out) {
  int d = driver->Depth();
  CZRDSPLRestrictions restrict;
  CZRDSPLDatabase::RecordList catalogs;
  // A provider without a catalogs rowset is not an error: the list stays empty and the cubes are
  // read in one pass without a catalog.
  if (model.m_GetSchemaDefs(vqole::DBSCHEMA_CATALOGS) != 0) {
    zrdsplLogTabs(d, ZRDSPL_LOG_LISTS, "%s", noCatalogs);
  } else {
    WORD count = 0;
    if (model.m_GetMemberRowset(vqole::DBSCHEMA_CATALOGS, &restrict, kMaxListRows, &count, &catalogs) != S_OK) {
      zrdsplLogFailedCall("zrdsplcb", catalogLine,
                          "pDatabase->m_GetMemberRowset( DBSCHEMA_CATALOGS , &prestrict , max_no_catalogs , "
                          "&no_catalogs , (void **) &pCatalog)");
      return false;
    }
  }
  out->catalogs = !catalogs.empty();
  // Three catalogs give three passes; no catalogs, or an empty catalogs rowset, still give one,
  // whose entry has no name.
  size_t passes = out->catalogs ? catalogs.size() : 1;
  for (size_t i = 0; i < passes; ++i) {
    CatalogCubes entry;
    if (out->catalogs) {
      entry.name = static_cast<const CZRDSPLCatalog &>(*catalogs[i]).CATALOG_NAME;
      // Restriction 1 of MDSCHEMA_CUBES is the catalog name. The same restriction object serves
      // each pass, SetText replacing the name of the pass before.
      if (!restrict.SetText(1, entry.name)) throw std::bad_alloc();
      restrict.cRestrictions = 1;
      // A catalog that can't be made current doesn't end the browse. Its entry is kept with both
      // flags false, so the text list still shows its name while the stream leaves it out.
      if (c.m_SetCurrentCatalog(entry.name.c_str()) != S_OK) {
        zrdsplTakeErrorInfo(driver);
        out->list.push_back(std::move(entry));
        continue;
      }
    }
    entry.current = true;
    CZRDSPLDatabase::RecordList cubes;
    WORD count = 0;
    HRESULT hr = model.m_GetMemberRowset(vqole::MDSCHEMA_CUBES, &restrict, kMaxListRows, &count, &cubes);
    // Here the entry keeps current true and read false, which again drops the catalog from the
    // stream but not from the text.
    if (hr != S_OK) {
      zrdsplLogHResult(hr, "*E* Unable to browse cubes");
      out->list.push_back(std::move(entry));
      continue;
    }
    entry.read = true;
    if (out->catalogs) zrdsplLogTabs(d, ZRDSPL_LOG_LISTS, "\tCubes Under Catalog: %s\n", entry.name.c_str());
    for (const auto &record : cubes) {
      entry.cubes.push_back(static_cast<const CZRDSPLCube &>(*record).CUBE_NAME);
      zrdsplLogTabs(d, ZRDSPL_LOG_LISTS, "\t%s\n", entry.cubes.back().c_str());
    }
    out->list.push_back(std::move(entry));
  }
  return true;
}

// A name that would break the ";"-separated text is left out of it.
bool Writable(const std::string &field, const std::string &name, int depth) {
  // A name such as "A;CUBE=B" would otherwise read as two fields.
  if (name.find(';') == std::string::npos) return true;
  zrdsplLogTabs(depth, ZRDSPL_LOG_ALWAYS, "\t*W* %s '%s' holds ';' and is left out of the list\n", field.c_str(),
                name.c_str());
  return false;
}

// For the server text "P;S" and a catalog C1 with the cubes X and Y the result is
// "P;S;CATALOG=C1;CUBE=X;CUBE=Y;".
std::string TextList(const std::string &serverText, const BrowseResult &r, int depth) {
  std::string text = serverText + ";";
  for (const CatalogCubes &c : r.list) {
    if (r.catalogs) {
      // Skipping the catalog skips its cubes too; written without their CATALOG field they would
      // seem to belong to the catalog before.
      if (!Writable("Catalog", c.name, depth)) continue;
      text += "CATALOG=" + c.name + ";";
    }
    for (const std::string &cube : c.cubes)
      if (Writable("Cube", cube, depth)) text += "CUBE=" + cube + ";";
  }
  return text;
}

// A cube node carries the number 1 and flag 0, where a catalog node carries the number 2 and a
// flag telling whether it has children.
void WriteCubeNode(KSTSTREAM s, const std::string &cube) {
  kstWriteUserMark(s, 2);
  kstWriteString(s, cube.c_str());
  kstWriteUnsigned(s, 1);
  kstWriteFlag(s, 0);
}

// Copies text into a caller buffer of `length` bytes, NUL included.
void CopyCut(const std::string &text, char *buffer, size_t length) {
  // The length must be at least 1, or length - 1 wraps around; zrdsplGetDBMSList rejects 0 before
  // any call. With a length of 8, "CUBE=Sales;" becomes "CUBE=Sa" and the NUL.
  size_t n = std::min(text.size(), length - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

ZRDS_STATUS ProviderList(CZRDSPLDriver *driver, char *buffer, uint16_t length) {
  if (driver->m_nProviders == 0) {
    driver->m_error.SetError(ZRDSPL_MSG_NO_PROVIDERS);
    return ZRDS_FAILED;
  }
  std::string text;
  for (WORD i = 0; i < driver->m_nProviders && i < driver->m_rgszProviderName.size(); ++i) {
    const auto &slot = driver->m_rgszProviderName[i];
    // The search for the NUL is bounded by the slot, so a name filling its whole slot is not read
    // past the end.
    size_t n = strnlen(slot.data(), slot.size());
    if (n < 2 || n > 64) continue;
    // Stops at the first name that doesn't fit, so no name is split. A name of 9 characters in a
    // buffer of 10 is still taken, and CopyCut then drops just its trailing tab.
    if (text.size() + n >= length) break;
    text.append(slot.data(), n);
    text += '\t';
  }
  CopyCut(text, buffer, length);
  return ZRDS_OK;
}

}  // namespace

// One catalog C with one cube X gives: mark 3, mark 2, "C", 2, flag 1, mark 3, mark 2, "X", 1,
// flag 0, mark 4, mark 4. Without catalogs the cube nodes stand directly between the outer marks.
void zrdsplWriteCubeListStream(KSTSTREAM s, const CZRDSPLBrowseResult &r) {
  kstWriteUserMark(s, 3);
  for (const CatalogCubes &c : r.list) {
    if (!r.catalogs) {
      for (const std::string &cube : c.cubes) WriteCubeNode(s, cube);
      continue;
    }
    if (!c.read) continue;
    kstWriteUserMark(s, 2);
    kstWriteString(s, c.name.c_str());
    kstWriteUnsigned(s, 2);
    kstWriteFlag(s, c.cubes.empty() ? 0 : 1);
    // The marks around the children are written even for a catalog without cubes, so opening and
    // closing marks stay paired.
    kstWriteUserMark(s, 3);
    for (const std::string &cube : c.cubes) WriteCubeNode(s, cube);
    kstWriteUserMark(s, 4);
  }
  kstWriteUserMark(s, 4);
}

// Answers two questions by the form of the server text: without a ';' it lists the provider names,
// each followed by a tab, and with one it connects, browses and returns the open-name text. The
// connection lasts just for this call.
ZRDS_STATUS zrdsplGetDBMSList(ZRDS_HDRV handle, ZRDS_HWND window, const char *clientName, const char *serverText,
                              char *buffer, uint16_t length) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DBMS_LIST);
  if (!frame.Enter(ZRDSPL_LOG_LISTS, "\n==== zrdsplGetDBMSList\n")) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  if (length == 0 || !buffer) return ZRDS_FAILED;
  if (!zrdsplLogIsOpen()) zrdsplOpenLogFile(clientName ? clientName : "");
  std::string server = serverText ? serverText : "";
  if (server.empty() || server.find(';') == std::string::npos) return ProviderList(driver, buffer, length);
  try {
    std::string openName = "OLE DB for OLAP;" + server + ";test";
    CZRDSPLConnect connect(driver, window, openName.c_str(), nullptr, nullptr);
    // A constructor has no return value, so the outcome of connecting must be read from m_nStatus
    // before the interfaces are used.
    if (connect.m_nStatus != 0) {
      zrdsplTakeErrorInfo(driver);
      return ZRDS_FAILED;
    }
    std::unique_ptr<CZRDSPLDatabase> model = BrowseModel(driver, connect);
    if (!model) {
      driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
      return ZRDS_FAILED;
    }
    BrowseResult found;
    if (!Browse(driver, connect, *model, 3966, "*I* Current provider does not supports CATALOGS rowset\n", &found)) {
      zrdsplTakeErrorInfo(driver);
      return ZRDS_FAILED;
    }
    CopyCut(TextList(server, found, driver->Depth()), buffer, length);
    return ZRDS_OK;
  } catch (const std::bad_alloc &) {
    zrdsplTakeErrorInfo(driver);
    return ZRDS_FAILED;
  }
}

// Browses like zrdsplGetDBMSList, but connects through zrdsplLogonConnect and returns the tree as
// stream data instead of text. It has no provider list: a server text without a ';' fails.
ZRDS_STATUS zrdsplGetDBMSListEx(ZRDS_HDRV handle, ZRDS_HWND window, const char *dbmsName, const char *serverText,
                                uint32_t, void **data) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DBMS_LIST_EX);
  CZRDSPLDriver *driver = frame.driver;
  if (!driver) return ZRDS_FAILED;
  if (!zrdsplLogIsOpen()) zrdsplOpenLogFile(dbmsName ? dbmsName : "");
  frame.Enter(ZRDSPL_LOG_LISTS, "\n==== zrdsplGetDBMSListEx\n");
  std::string server = serverText ? serverText : "";
  if (server.empty() || server.find(';') == std::string::npos || !data) {
    zrdsplTakeErrorInfo(driver);
    return ZRDS_FAILED;
  }
  CZRDSPLConnect *raw = nullptr;
  std::string openName = std::string(dbmsName ? dbmsName : "") + ";" + server;
  if (zrdsplLogonConnect(driver, window, dbmsName, openName.c_str(), &raw) != 0) {
    zrdsplTakeErrorInfo(driver);
    return ZRDS_FAILED;
  }
  // From here the connection is owned, so each return and exception below ends the session.
  std::unique_ptr<CZRDSPLConnect> connect(raw);
  try {
    std::unique_ptr<CZRDSPLDatabase> model = BrowseModel(driver, *connect);
    if (!model) {
      driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
      zrdsplTakeErrorInfo(driver);
      return ZRDS_FAILED;
    }
    BrowseResult found;
    if (!Browse(driver, *connect, *model, 4210, "\t*I* Current provider does not supports CATALOGS rowset\n", &found)) {
      zrdsplTakeErrorInfo(driver);
      return ZRDS_FAILED;
    }
    KSTSTREAM stream = nullptr;
    if (kstCreateStream(&stream, 10, 1) != KST_OK) throw std::bad_alloc();
    zrdsplWriteCubeListStream(stream, found);
    kstCloseStream(stream);
    *data = kstGetData(stream);
    kstDestroyStream(stream);
    // Checked after the stream is destroyed, so that a null result doesn't leak the stream. The
    // pointer handed to the caller is used after the stream is gone.
    if (!*data) throw std::bad_alloc();
    return ZRDS_OK;
  } catch (const std::bad_alloc &) {
    zrdsplTakeErrorInfo(driver);
    return ZRDS_FAILED;
  }
}
