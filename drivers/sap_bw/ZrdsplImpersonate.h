// The Windows logon of MSOLAP connections: the calling thread impersonates
// the account of the open's user and password while the data source is made.
#pragma once

#include <memory>

#include "wintypes.h"

class CZRDSPLDriver;

class CZRDSPLImpersonate {
 public:
  enum : WORD { kDone = 0, kWrongLogon = 1, kFailed = 3, kNoRight = 4 };
  // Logs on and impersonates when option bit 0 or 1 is set.
  CZRDSPLImpersonate(CZRDSPLDriver *driver, const char *user, const char *domain, const char *password);
  // Ends the impersonation.
  ~CZRDSPLImpersonate();
  CZRDSPLImpersonate(const CZRDSPLImpersonate &) = delete;
  CZRDSPLImpersonate &operator=(const CZRDSPLImpersonate &) = delete;

  WORD m_nStatus = kDone;
  CZRDSPLDriver *m_pDriver;
  HANDLE m_hToken = nullptr;
};

// 0 when the process holds the right to act as part of the operating
// system, 4 when not, 3 when the rights cannot be read.
WORD zrdsplCheckImpersonateRight();

// The logon step of an open: nothing for other providers or options, else
// the logon with the open's credentials. Returns false with the error set
// when the open must fail; `logon` holds the impersonation until the open
// ends.
bool zrdsplWindowsLogon(CZRDSPLDriver *driver, const char *dbmsName, const char *provider, const char *user,
                        const char *password, std::unique_ptr<CZRDSPLImpersonate> &logon);
