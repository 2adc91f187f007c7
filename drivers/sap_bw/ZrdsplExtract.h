// Local cube extraction: the CREATE CUBE and INSERT INTO statements that
// describe a sub-cube of an open cube, handed to the provider through an ADO
// connection whose opening makes the provider write the local cube file.
#pragma once

#include <string>

#include "zrds/ZrdsDriver.h"
#include "oledb.h"
#include "wintypes.h"

class CZRDSPLDatabase;
class CZRDSPLDriver;

// The two statements of one extraction.
struct ZRDSPL_EXTRACT_STATEMENTS {
  std::string createCube;
  std::string insertInto;
  int measures = 0;
};

// Builds the statements for the 0-terminated category list over the cube
// model of `connection`. Returns 0, or 3 with the driver's error set (43,
// 137, 138 or 1029; a hierarchy list that cannot be read sets none).
WORD zrdsplBuildExtractStatements(CZRDSPLDriver *driver, WORD connection, CZRDSPLDatabase *model,
                                  const ZRDS_ID *categories, ZRDSPL_EXTRACT_STATEMENTS *out);

// The file path a caller's path becomes: a ".cub" extension (any case) is
// kept, another extension is replaced by ".CUB", no extension stays none.
std::string zrdsplLocalCubePath(const std::string &path);

// A connection-string value: as it stands, or in double quotes with inner
// quotes doubled when it holds ';' or '"'.
std::string zrdsplConnectionValue(const std::string &value);

// The connection string of an extraction.
std::string zrdsplExtractConnectionString(const std::string &provider, const std::string &file,
                                          const ZRDSPL_EXTRACT_STATEMENTS &statements, const std::string &server,
                                          const std::string &catalog);

// One extraction: the ADO connection that makes the provider write the file.
class CZRDSPLCubeExtract {
 public:
  CZRDSPLCubeExtract(CZRDSPLDatabase *model, CZRDSPLDriver *driver) : m_pDatabase(model), m_pDriver(driver) {}
  ~CZRDSPLCubeExtract();
  CZRDSPLCubeExtract(const CZRDSPLCubeExtract &) = delete;
  CZRDSPLCubeExtract &operator=(const CZRDSPLCubeExtract &) = delete;

  // Opens and closes the connection; the result of the last ADO call.
  HRESULT Run();

  CZRDSPLDatabase *m_pDatabase;
  vqole::ComPtr<vqole::_Connection> m_pConnection;
  HRESULT m_hr = vqole::S_OK;
  CZRDSPLDriver *m_pDriver;
  std::string m_strFilePath, m_strCreateCube, m_strInsertInto, m_strProvider, m_strServer, m_strCatalog,
      m_strConnection;
};
