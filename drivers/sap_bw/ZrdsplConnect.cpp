/*
 * Closes a provider connection in the order OLE DB needs, and finds the cube model that serves a
 * connection number. The search remembers its last hit in the driver, and zrdsplModelOf answers
 * from that memory before searching again.
 */
#include "ZrdsplConnect.h"

#include "ZrdsplDriver.h"
#include "ZrdsplStrings.h"
#include "zrds/ZrdsSecrets.h"

using namespace vqole;

CZRDSPLConnect::~CZRDSPLConnect() {
  for (std::string *s : {&m_strProviderString, &m_strCreateCube, &m_strInsertInto, &m_strDsnSource}) zrdsWipeString(*s);
  // The command, schema and session interfaces go before Uninitialize, which answers
  // DB_E_OBJECTOPEN while a session is still open.
  m_pICommandText.Reset();
  m_pIDBSchemaRowset.Reset();
  m_pIDBCreateCommand.Reset();
  m_pIDBCreateSession.Reset();
  int depth = m_pDriver ? m_pDriver->Depth() : 0;
  if (m_pIDBInitialize) {
    HRESULT hr = m_pIDBInitialize->Uninitialize();
    if (hr == E_FAIL) zrdsplLogLine(depth, ZRDSPL_LOG_ALWAYS, "*E* IDBInitialize->Uninitialize() is failed \n");
    else if (hr == DB_E_OBJECTOPEN)
      zrdsplLogLine(depth, ZRDSPL_LOG_ALWAYS, "*W* ~CZRDSPLConnect: some sessions are still open\n");
  }
  m_pIDBInitialize.Reset();
  m_pIDBProperties.Reset();
  CoFreeUnusedLibraries();
}

CZRDSPLDatabase *zrdsplFindConnection(CZRDSPLDriver *driver, WORD connection) {
  if (!driver) return nullptr;
  for (auto &[entryId, entry] : driver->m_pServerEntries) {
    for (auto &[key, model] : entry->m_pCubeModels) {
      if (model && model->m_pConnectionNumbers.count(connection)) {
        driver->m_nCurrentConnection = connection;
        driver->m_pCurrentDatabase = model.get();
        return model.get();
      }
    }
  }
  driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
  return nullptr;
}

CZRDSPLDatabase *zrdsplModelOf(CZRDSPLDriver *driver, WORD connection) {
  // The remembered model is returned unchecked, so it must be replaced or reset before that model
  // is freed.
  if (driver && driver->m_pCurrentDatabase && driver->m_nCurrentConnection == connection)
    return driver->m_pCurrentDatabase;
  return zrdsplFindConnection(driver, connection);
}
