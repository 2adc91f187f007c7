// The session's handling of data-server errors and lost connections.
#include "ZRDSClient.h"
#include "ZRServerAPI.h"

namespace {

LostConnectionHandler g_lostConnectionHandler = nullptr;

constexpr WORD kConnectionLost = ZRDS_E_CONNECTION_LOST;
constexpr WORD kCancelled = 123;

// Codes of one family that all mean the connection is gone.
WORD FoldErrorCode(WORD code) { return code >= 2001 && code <= 2009 ? kConnectionLost : code; }

bool IsLostConnection(WORD code) {
  switch (code) {
    case 15: case 22: case 71: case 72: case kConnectionLost: case 132: case 187:
      return true;
    default:
      return false;
  }
}

// Errors whose explanation ends the conversion.
bool IsFatal(WORD code) { return code == 83 || code == 148; }

}  // namespace

void SetLostConnectionHandler(LostConnectionHandler handler) { g_lostConnectionHandler = handler; }

BOOL CZRServerAPI::IsLogonError(WORD code) {
  switch (code) {
    case 5: case 8: case ZRDS_E_USER_REQUIRED: case ZRDS_E_LOGON_FAILED: case 147:
      return 1;
    default:
      return 0;
  }
}

WORD CZRServerAPI::GetLastError() const { return zrdsGetError(m_handle); }

void CZRServerAPI::HandleError() {
  WORD code = FoldErrorCode(zrdsGetError(m_handle));
  CString explanation = ZrdsExplainText(m_handle, kExplainCapacity);
  if (IsLostConnection(code)) {
    OnConnectionLost();
  } else if (IsFatal(code)) {
    throw explanation;
  } else if (code == kCancelled) {
    DebugTrace("CZRServerAPI::HandleError() - operation cancelled by the user.\n");
  }
}

void CZRServerAPI::OnConnectionLost() {
  if (m_bLost || !m_handle) return;
  zrdsClose(m_handle);
  m_bLost = 1;
  // The handle stays so that later calls fail in turn; nothing may point
  // into the records the close gave back.
  ReleaseOpenInfo(0);
  if (g_lostConnectionHandler) g_lostConnectionHandler();
}

WORD CZRServerAPI::Checked(WORD status) {
  if (status) HandleError();
  return status;
}
