// The report road outside a conversion.
#include "ReportLoad.h"

#include "MainApp.h"
#include "MainDoc.h"
#include "ZRServerAPI.h"

namespace {

// Charts skip their set-up while the flag is set: it is clear for the load
// and as before afterwards.
class CConversionFlagClear {
public:
  CConversionFlagClear() : m_bPrevious(IsConversionInProgress()) { SetConversionInProgress(0); }
  ~CConversionFlagClear() { SetConversionInProgress(m_bPrevious); }
  CConversionFlagClear(const CConversionFlagClear &) = delete;
  CConversionFlagClear &operator=(const CConversionFlagClear &) = delete;

private:
  BOOL m_bPrevious;
};

}  // namespace

std::unique_ptr<CMainDoc> LoadReportDocument(const char *path, const CString &cube, WORD &connection,
                                             Credentials *credentials) {
  // A client of the wrong version still serves the load, as in a conversion.
  GetMainApp().InitConversion();
  CConversionFlagClear clear;
  auto document = std::make_unique<CMainDoc>();
  LoadReportInto(*document, path, cube, connection, credentials);
  return document;
}
