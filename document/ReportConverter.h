// The report converter's interface to its hosts: the one class the library
// exports. A host names the source report, the destination file, the cube,
// an optional open data-server connection, the user's credentials and the
// wanted report mode, then calls ConvertReport; the conversion runs on the
// caller's thread.
//
// Result codes of both ConvertReport forms:
//   0 converted, or the report already was in the requested mode (then no
//     destination file is written);
//   2 no source file name; 3 no destination file name;
//   6 the conversion failed (a line "Unable to Convert File. ..." went to
//     standard error, or the mode switch was refused);
//   7 the data server asks for a logon.
// When the data-server client cannot be started, the CResourceString of
// message 8000 is raised past ConvertReport to the caller.
#pragma once

#include "CString.h"
#include "Credentials.h"
#include "MessageTables.h"
#include "wintypes.h"

enum ReportModes { REPORT_MODE_REPORTER = 1, REPORT_MODE_EXPLORER = 2 };

class VQ_HOST_VISIBLE CReportConverter {
public:
  CReportConverter();
  CReportConverter(const CReportConverter &other);
  CReportConverter &operator=(const CReportConverter &other);
  ~CReportConverter();

  // The two names are kept as pointers: the caller keeps the texts alive.
  void SetSourceFileName(char *source);
  char *GetSourceFileName();
  void SetDestFileName(char *destination);
  char *GetDestFileName();
  // Not owned; null selects the process-wide default record.
  void SetCredentials(Credentials *credentials);
  Credentials *GetCredentials();
  // A cube path, or a remote connection string containing "ZRDSRemote;".
  void SetCubeName(CString &cube);
  CString &GetCubeName();
  // 0: none; a conversion that opens the cube itself writes its handle back.
  void SetConnection(WORD &connection);
  WORD GetConnection();
  void SetDestinationReportMode(ReportModes mode);
  int GetDestinationReportMode();

  // Converts with the members.
  ULONG ConvertReport();
  // Converts with the arguments; the mode text is passed on as given (an
  // empty or unknown text switches the report to the other mode).
  ULONG ConvertReport(char *source, char *destination, CString cube, CString mode, WORD &connection,
                      Credentials *credentials);

private:
  Credentials *m_pCredentials;
  char *m_pszSourceFileName;
  char *m_pszDestFileName;
  CString m_strCubeName;
  int m_nDestinationReportMode;
  WORD m_wConnection;
};
