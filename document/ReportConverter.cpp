/*
 * Carries a host's conversion request to the application object and turns its outcome into the
 * host's result code. The converter object only stores the request; both ConvertReport forms end
 * in the same Convert helper, one passing the members, the other its arguments. The connection
 * travels by reference all the way, so a handle set during the conversion reaches whoever supplied
 * the variable.
 */
#include "ReportConverter.h"

#include "MainApp.h"

namespace {

ULONG Convert(char *source, char *destination, const CString &cube, const CString &mode, WORD &connection,
              Credentials *credentials) {
  // The names are checked before the application object is touched; with both missing the result
  // is 2.
  if (!source) return 2;
  if (!destination) return 3;
  CMainApp &app = GetMainApp();
  app.InitConversion();
  switch (app.ConvertDocument(source, destination, cube, mode, connection, credentials)) {
    case 1:
      return 0;
    case -1:
      return 7;
    // Any result but 1 and -1 counts as a failed conversion.
    default:
      return 6;
  }
}

}  // namespace

CReportConverter::CReportConverter()
    : m_pCredentials(nullptr),
      m_pszSourceFileName(nullptr),
      m_pszDestFileName(nullptr),
      m_nDestinationReportMode(0),
      m_wConnection(0) {}

// The copy shares the credentials and both file name texts with the original, so these must
// outlive both objects; only the cube name is held as a string of its own.
CReportConverter::CReportConverter(const CReportConverter &other)
    : m_pCredentials(other.m_pCredentials),
      m_pszSourceFileName(other.m_pszSourceFileName),
      m_pszDestFileName(other.m_pszDestFileName),
      m_strCubeName(other.m_strCubeName),
      m_nDestinationReportMode(other.m_nDestinationReportMode),
      m_wConnection(other.m_wConnection) {}

CReportConverter &CReportConverter::operator=(const CReportConverter &other) {
  m_pCredentials = other.m_pCredentials;
  m_pszSourceFileName = other.m_pszSourceFileName;
  m_pszDestFileName = other.m_pszDestFileName;
  m_strCubeName = other.m_strCubeName;
  m_nDestinationReportMode = other.m_nDestinationReportMode;
  m_wConnection = other.m_wConnection;
  return *this;
}

// Frees neither the names nor the credentials, which belong to the host.
CReportConverter::~CReportConverter() = default;

void CReportConverter::SetSourceFileName(char *source) { m_pszSourceFileName = source; }
char *CReportConverter::GetSourceFileName() { return m_pszSourceFileName; }
void CReportConverter::SetDestFileName(char *destination) { m_pszDestFileName = destination; }
char *CReportConverter::GetDestFileName() { return m_pszDestFileName; }
void CReportConverter::SetCredentials(Credentials *credentials) { m_pCredentials = credentials; }
Credentials *CReportConverter::GetCredentials() { return m_pCredentials; }
void CReportConverter::SetCubeName(CString &cube) { m_strCubeName = cube; }
CString &CReportConverter::GetCubeName() { return m_strCubeName; }
// Stores the value, not the reference: a handle written back later shows up in GetConnection, not
// in the caller's variable.
void CReportConverter::SetConnection(WORD &connection) { m_wConnection = connection; }
WORD CReportConverter::GetConnection() { return m_wConnection; }
void CReportConverter::SetDestinationReportMode(ReportModes mode) { m_nDestinationReportMode = mode; }
int CReportConverter::GetDestinationReportMode() { return m_nDestinationReportMode; }

ULONG CReportConverter::ConvertReport() {
  // A mode never set is 0 and gives the empty text, which asks for a switch to the other mode.
  const char *mode = m_nDestinationReportMode == REPORT_MODE_REPORTER   ? "reporter"
                     : m_nDestinationReportMode == REPORT_MODE_EXPLORER ? "explorer"
                                                                        : "";
  return Convert(m_pszSourceFileName, m_pszDestFileName, m_strCubeName, CString(mode), m_wConnection,
                 m_pCredentials);
}

// Neither reads nor changes the members, so values set earlier through the setters play no part
// here.
ULONG CReportConverter::ConvertReport(char *source, char *destination, CString cube, CString mode,
                                      WORD &connection, Credentials *credentials) {
  return Convert(source, destination, cube, mode, connection, credentials);
}
