// Connections: one OLE DB data source with its session per open, the server
// entries that group cube models by server, and the lookup from a connection
// number to its cube model.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "zrds/ZrdsDriver.h"
#include "ZrdsplDatabase.h"
#include "oledb.h"
#include "wintypes.h"

class CZRDSPLDriver;

class CZRDSPLConnect {
 public:
  explicit CZRDSPLConnect(CZRDSPLDriver *driver) : m_pDriver(driver) {}
  // Connects to the provider the open name names: the data source, its
  // properties, Initialize and the session. The outcome is in m_nStatus.
  CZRDSPLConnect(CZRDSPLDriver *driver, ZRDS_HWND window, const char *openName, const char *user,
                 const char *password);

  HRESULT Init(CZRDSPLDriver *driver, const char *openName);
  HRESULT m_Connect();
  HRESULT m_SetCurrentCatalog(const char *catalog);
  // Copies the provider's information into the model; never fails.
  HRESULT m_GetProviderInfo(CZRDSPLDatabase *model);
  // Ends the session and the data source.
  ~CZRDSPLConnect();
  CZRDSPLConnect(const CZRDSPLConnect &) = delete;
  CZRDSPLConnect &operator=(const CZRDSPLConnect &) = delete;

  vqole::ComPtr<vqole::IDBProperties> m_pIDBProperties;
  vqole::ComPtr<vqole::IDBSchemaRowset> m_pIDBSchemaRowset;
  vqole::ComPtr<vqole::ICommandText> m_pICommandText;
  vqole::ComPtr<vqole::IDBCreateCommand> m_pIDBCreateCommand;
  HRESULT m_nStatus = 0;
  std::string m_strLocation, m_strServer, m_DtbName, m_strCube, m_strDbmsName, m_strProvider,
      m_strProviderString, m_strCreateCube, m_strInsertInto, m_strDsnSource;
  WORD m_nConnection = 0;
  vqole::ComPtr<vqole::IDBInitialize> m_pIDBInitialize;
  vqole::ComPtr<vqole::IDBCreateSession> m_pIDBCreateSession;
  CZRDSPLDriver *m_pDriver;
};

class CZRDSPLServerEntry {
 public:
  std::string m_strDbmsName;
  std::string m_strServerName;
  std::string m_strServerNameCreated;
  WORD m_nCubeModels = 0;
  WORD m_nEntryId = 0;
  // The key the next cube model gets: only rises, so a key is never reused
  // while a model holds it.
  WORD m_nNextModelKey = 0;
  std::map<WORD, std::unique_ptr<CZRDSPLDatabase>> m_pCubeModels;
};

// The cube model that holds the connection number, made the driver's
// current one; null with message 92 when no model holds it.
CZRDSPLDatabase *zrdsplFindConnection(CZRDSPLDriver *driver, WORD connection);

// The model of a connection: the driver's current one when the number is the
// one looked up last, else through zrdsplFindConnection.
CZRDSPLDatabase *zrdsplModelOf(CZRDSPLDriver *driver, WORD connection);

// The cube names of a catalog (all when `catalog` is empty), each followed by
// a tab, at most `maximum`; a null list when there is none. 0 or 3.
WORD zrdsplGetCubesList(CZRDSPLDriver *driver, WORD connection, const char *catalog, std::string *list, WORD maximum,
                        WORD *count);
// 0 when the model's cube is a cube of its catalog (any letter case), else 3.
WORD zrdsplCheckCube(CZRDSPLDriver *driver, WORD connection);
