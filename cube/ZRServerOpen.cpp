// The session: client start, open, adoption, status check and close.
#include <cstring>

#include "MessageText.h"
#include "OpenRequest.h"
#include "PrivateHeap.h"
#include "TrellisBinding.h"
#include "ZRDSClient.h"
#include "ZRServerAPI.h"

namespace {

// Shared by all sessions of the process. InitialiseClient sets it and OpenCube passes it on, so
// StartClient has to come before the first open.
DWORD g_clientHandle = 0;
// While this is set, InitialiseClient reports success and leaves the client handle as it is.
BOOL g_conversionInProgress = 0;

constexpr BYTE kStartBlockType = 6;
constexpr DWORD kStartBlockVersion = 1;
constexpr DWORD kZrdsOptions = 2;
constexpr uint16_t kRequestKind = 7, kRequestVersion = 1;
constexpr size_t kHeaderBuffer = 256;

const char kConnectTooLong[] = "The cube connection text is too long for the data server.";
const char kRequestNotMade[] = "The cube open request could not be made.";
const char kEmptyCube[] = "The cube holds no dimension or no measure.";

// Errors of a failed open that mean the cube is not there to be opened.
bool IsNotFoundError(WORD error) {
  return error == ZRDS_E_CUBE_NOT_FOUND || error == 123 || error == ZRDS_E_CUBE_UNREADABLE;
}

// Status words with which a cube can be used.
bool IsUsableStatus(WORD status) { return status <= 4 || status == 7 || status == 8; }

// Destroys a kst32 stream on every exit.
class CStreamHolder {
public:
  CStreamHolder() = default;
  // Copying is ruled out because two holders of one stream would destroy it twice.
  CStreamHolder(const CStreamHolder &) = delete;
  CStreamHolder &operator=(const CStreamHolder &) = delete;
  ~CStreamHolder() {
    // The stream is still null when its creation failed or the open gave no reply.
    if (m_stream) kstDestroyStream(m_stream);
  }
  KSTSTREAM m_stream = nullptr;
};

}  // namespace

void SetConversionInProgress(BOOL running) { g_conversionInProgress = running; }
BOOL IsConversionInProgress() { return g_conversionInProgress; }

// ---- client start ----------------------------------------------------------------

LONG CZRServerAPI::CheckClientVersion() {
  ZRDS_VERSION version{};
  if (zrdsGetVersionInfo(&version) != 0) return ZRS_WRONG_CLIENT;
  // The major number must match exactly, and a minor number of 0 is refused even then.
  return version.major == kClientVersion && version.minor != 0 ? ZRS_OK : ZRS_WRONG_CLIENT;
}

LONG CZRServerAPI::InitialiseClient() {
  if (g_conversionInProgress) return ZRS_OK;
  CParamBlock block;
  block.Begin(kStartBlockType, kStartBlockVersion);
  block.End();
  // The block has to live until this call returns, since the client reads its data directly; a
  // block without length is passed as null.
  g_clientHandle = zrdsInitialEx(0, block.GetLength() > 0 ? block.GetData() : nullptr);
  return g_clientHandle ? ZRS_OK : ZRS_FAILED;
}

void CZRServerAPI::StartClient() {
  // The version is tested first, so a client of the wrong version is not initialised. Both
  // failures throw the same text, as a CString and not as a CMDCException.
  if (CheckClientVersion() != ZRS_OK || InitialiseClient() != ZRS_OK)
    throw CString(ResolveMessage(kClientStartMessage));
}

DWORD CZRServerAPI::GetClientHandle() { return g_clientHandle; }

// ---- life ------------------------------------------------------------------------------

void *CZRServerAPI::operator new(size_t bytes) { return CPrivateHeapObject::operator new(bytes); }

// Must stay paired with operator new above, as both work on the private heap.
void CZRServerAPI::operator delete(void *block) { PrivateHeapDelete(block); }

CZRServerAPI::CZRServerAPI() {
  std::memset(&m_openRecord, 0, sizeof m_openRecord);
  std::memset(&m_openResult, 0, sizeof m_openResult);
  std::memset(&m_inlineSlot, 0, sizeof m_inlineSlot);
  // Out of memory half-way: what was made goes before the exception passes.
  try {
    Reset();
    // An unknown locale or a missing table only returns 0 here and does not stop the construction.
    SetLocale("en");
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the ring and the
    // locale table are freed here.
    FreeOwned();
    throw;
  }
  m_bKeepOpen = 0;
}

CZRServerAPI::~CZRServerAPI() {
  Close();
  FreeOwned();
}

// Each pointer is cleared after its release, so a second call does no harm.
void CZRServerAPI::FreeOwned() {
  FreeRing();
  // The process's current locale must not outlive the table it points into.
  if (m_pLocale && GetCurrentLocaleInfo() == m_pLocale) SetCurrentLocaleInfo(nullptr);
  delete m_pLocaleTable;
  m_pLocaleTable = nullptr;
  m_pLocale = nullptr;
}

// Forgets the handle and the open result without closing or giving back either, so it must not be
// used on an open cube.
void CZRServerAPI::Reset() {
  m_handle = 0;
  SetCacheSize(kDefaultCacheSize);
  ReleaseOpenInfo(0);
  m_bOptionBlockPresent = 0;
  m_bLost = 0;
  m_options = COpenOptions();
}

// The table is loaded on first use and kept. An unknown code returns 0 and leaves the earlier
// locale in force; a known one also becomes the current locale of the whole process.
BOOL CZRServerAPI::SetLocale(const char *code) {
  if (!m_pLocaleTable) {
    m_pLocaleTable = new (std::nothrow) CLocaleTable;
    if (!m_pLocaleTable) return 0;
    m_pLocaleTable->Load();
  }
  LocaleInfo *info = m_pLocaleTable->SelectLocale(code);
  if (!info) return 0;
  m_pLocale = info;
  SetCurrentLocaleInfo(info);
  return 1;
}

// ---- open ------------------------------------------------------------------------------

LONG CZRServerAPI::Open(void *) {
  // Cleared so that GetStatusText does not show the reason of an earlier attempt.
  m_strOwnFailure.Empty();
  if (m_handle) {
    // A cube the caller holds: read what it is, never open it again.
    WORD handle = m_handle;
    if (!ReadOpenInfo(handle)) {
      WORD error = zrdsGetError(handle);
      // The handle is given up but not closed, because it was not opened here.
      m_handle = 0;
      ThrowOpenFailure(error);
    }
    // This path ends without AfterOpen, so an adopted cube gets no status check and its title and
    // description are not read.
    IndexOpenRecord();
    return ZRS_OK;
  }
  Close();
  // Set after Close, which empties the path.
  m_strCubePath = m_strConnectString;
  WORD error = 0;
  CString connect = m_strConnectString;
  if (!OpenCube(connect, error)) {
    // The error is already held in a local, and Close leaves both the connection text and
    // m_strOwnFailure in place for the report.
    Close();
    ThrowOpenFailure(error);
  }
  AfterOpen();
  return ZRS_OK;
}

// The not-found test comes first. Whatever fits neither group ends as MDC_OPEN_FAILED, such as the
// error 0 that OpenCube leaves when the request itself could not be made.
void CZRServerAPI::ThrowOpenFailure(WORD error) {
  LONG code = MDC_OPEN_FAILED;
  if (IsNotFoundError(error))
    code = MDC_NOT_FOUND;
  else if (IsLogonError(error))
    code = MDC_LOGON_NEEDED;
  ThrowMDCException(code, m_strConnectString, error);
}

WORD CZRServerAPI::OpenCube(const CString &connectString, WORD &error) {
  zrdsSetOptions(g_clientHandle, kZrdsOptions);
  const char *texts[Credentials::kSlotCount];
  (m_pCredentials ? *m_pCredentials : GetDefaultCredentials()).GetTexts(texts);

  // Both streams are destroyed on each way out, also after a successful open.
  CStreamHolder request, reply;
  error = 0;
  int16_t made = kstCreateStream(&request.m_stream, kRequestKind, kRequestVersion);
  if (made == KST_OK) made = WriteOpenRequest(request.m_stream, connectString, texts);
  if (made != KST_OK) {
    // The error stays 0 here because the server was not asked; the reason is kept as text for
    // GetStatusText.
    m_strOwnFailure = made == KST_E_TOO_LONG ? kConnectTooLong : kRequestNotMade;
    return 0;
  }
  ReleaseOpenInfo(0);
  WORD handle = zrdsOpenEx2(g_clientHandle, request.m_stream, &reply.m_stream);
  if (!handle) {
    // Without a cube handle, the error is asked for under handle 0.
    error = zrdsGetError(0);
    // The server asks for a logon: make sure the authentication library is
    // bound for the next attempt.
    if (reply.m_stream && g_pTrellisAPI && !g_pTrellisAPI->IsInitialised()) g_pTrellisAPI->Bind();
    return 0;
  }
  if (!ReadOpenInfo(handle)) {
    // A cube the session cannot describe is of no use; it was opened here,
    // so it is closed here rather than left behind in the client.
    error = zrdsGetError(handle);
    zrdsClose(handle);
    return 0;
  }
  // The handle must be set before indexing: IndexOpenRecord closes an empty cube through Close,
  // which does nothing to a cube whose handle it does not know.
  m_handle = handle;
  IndexOpenRecord();
  return handle;
}

BOOL CZRServerAPI::ReadOpenInfo(WORD handle) {
  // An earlier result goes back to the client before the memset wipes the only pointers to it.
  ReleaseOpenInfo(1);
  std::memset(&m_openRecord, 0, sizeof m_openRecord);
  std::memset(&m_openResult, 0, sizeof m_openResult);
  if (zrdsGetOpenInfo(handle, 0, &m_openRecord, &m_openResult) != 0) {
    // A failed call may leave some fields filled, so the result is wiped again. The held flag
    // stays 0 and nothing is given back later.
    std::memset(&m_openResult, 0, sizeof m_openResult);
    return 0;
  }
  m_bOpenResultHeld = 1;
  return 1;
}

// The maps store pointers into the arrays of m_openResult, not copies, so they are valid only
// until ReleaseOpenInfo, which empties them together with the result. A cube without levels is
// accepted; one without dimensions or measures is not.
void CZRServerAPI::IndexOpenRecord() {
  const ZRDS_DATABASE_HEADER &header = m_openRecord.header;
  // A count without its array counts as nothing.
  int dimensions = m_openResult.dimensions ? header.dimensionCount : 0;
  int measures = m_openResult.measures ? header.measureCount : 0;
  int levels = m_openResult.levels ? header.levelCount : 0;
  if (dimensions == 0 || measures == 0) {
    Close();
    m_strOwnFailure = kEmptyCube;
    ThrowMDCException(MDC_EMPTY_CUBE, CString(), 0);
  }
  m_dimensionIds.SetSize(dimensions);
  for (int i = 0; i < dimensions; ++i) {
    ZRDS_DIMENSION *record = &m_openResult.dimensions[i];
    m_dimensionMap.SetAt(record->id, record);
    m_dimensionIds[i] = record->id;
    // Root categories run parallel to the dimensions, with entry i belonging to dimension i, and
    // the array may be absent.
    if (m_openResult.rootCategories) {
      ZRDS_CATEGORY *root = &m_openResult.rootCategories[i];
      m_rootMap.SetAt(root->id, root);
    }
  }
  m_levelIds.SetSize(levels);
  for (int i = 0; i < levels; ++i) {
    ZRDS_LEVEL *record = &m_openResult.levels[i];
    m_levelMap.SetAt(record->id, record);
    m_levelIds[i] = record->id;
  }
  m_measureIds.SetSize(measures);
  for (int i = 0; i < measures; ++i) {
    ZRDS_MEASURE *record = &m_openResult.measures[i];
    m_measureMap.SetAt(record->id, record);
    m_measureIds[i] = record->id;
  }
  // Taken once the array is filled, because a later resize could move the data and leave this
  // pointer behind.
  m_pMeasureIdData = m_measureIds.GetData();
  m_pCurrencies = m_openResult.currencies;
  m_nCurrencyCount = m_pCurrencies ? m_openResult.currencyCount : 0;
  for (int i = 0; i < m_nCurrencyCount; ++i) {
    ZRDS_CURRENCY *record = &m_openResult.currencies[i];
    m_currencyMap.SetAt(record->code, record);
  }
  m_pStatusRecord = m_openResult.status;
  m_options = COpenOptions();
  // Bit 2 of the header flags grants save-as: flags of 6 allow it, flags of 5 do not.
  m_options.saveAsAllowed = (header.flags & 2) != 0;
  m_bOptionBlockPresent = m_openResult.optionBlock != nullptr;
  // A block that cannot be read may have left the options half filled, so both permissions are
  // withdrawn, even one granted by the header flag.
  if (m_bOptionBlockPresent && ReadOptionBlock(m_openResult.optionBlock, m_options) != PB_OK) {
    m_options.saveAsAllowed = 0;
    m_options.drillThroughAllowed = 0;
    m_options.drillThroughMachine.Empty();
    m_options.authenticatorConfigName.Empty();
  }
}

void CZRServerAPI::AfterOpen() {
  try {
    CheckStatus();
  } catch (CMDCException *) {
    // A cube of unusable status is closed before the same exception object travels on to the
    // caller.
    Close();
    throw;
  }
  m_strCubePath = m_strConnectString;
  // The title is NUL-ended somewhere before the end of the record.
  const char *title = m_openRecord.cubeTitle;
  m_strTitle = CString(title, int(strnlen(title, sizeof m_openRecord - offsetof(ZRDS_INFO, cubeTitle))));
  GetText(m_strDescription, 1, ZRDS_TEXT_DESCRIPTION);
  // The result of GetText is not looked at; an empty description alone leads to the header read.
  if (m_strDescription.IsEmpty()) {
    char scratch[kHeaderBuffer];
    char *buffer = m_strDescription.GetBuffer(kHeaderBuffer);
    // Ending the buffer here makes a failed header read yield an empty description, and ending its
    // last byte afterwards guarantees ReleaseBuffer a NUL to find.
    buffer[0] = '\0';
    zrdsGetHeader(m_strCubePath, scratch, buffer);
    buffer[kHeaderBuffer - 1] = '\0';
    m_strDescription.ReleaseBuffer();
  }
  m_fileTime = m_pStatusRecord ? static_cast<int32_t>(m_pStatusRecord->fileTime) : 0;
}

// The status delivered with the open result is preferred, which saves a call. The flag is needed
// because 0 is itself a usable status and cannot signal a failure.
WORD CZRServerAPI::ReadStatusWord(BOOL &known) {
  known = 1;
  if (m_pStatusRecord) return m_pStatusRecord->status;
  ZRDS_CUBE_STATUS status{};
  if (zrdsGetStatus(m_handle, &status) == 0) return status.status;
  known = 0;
  return 0;
}

void CZRServerAPI::CheckStatus() {
  BOOL known;
  WORD status = ReadStatusWord(known);
  if (!known) ThrowMDCException(MDC_NO_STATUS, m_strCubePath, GetLastError());
  // Statuses 0 to 4, 7 and 8 pass; 5, 6 and 9, for example, are thrown with the status word itself
  // as the code.
  if (!IsUsableStatus(status)) ThrowMDCExceptionText(status, m_strCubePath);
}

// ---- close -----------------------------------------------------------------------------

void CZRServerAPI::ReleaseOpenInfo(BOOL giveBack) {
  // After a lost connection the handle is closed and the client has taken the records back, so
  // they must not be returned a second time.
  if (giveBack && m_bOpenResultHeld && !m_bLost)
    zrdsDestroyAllocatedObject(m_handle, ZRDS_OBJECT_OPEN_RESULT, &m_openResult);
  m_bOpenResultHeld = 0;
  std::memset(&m_openResult, 0, sizeof m_openResult);
  m_dimensionMap.RemoveAll();
  m_rootMap.RemoveAll();
  m_levelMap.RemoveAll();
  m_measureMap.RemoveAll();
  m_currencyMap.RemoveAll();
  m_dimensionIds.RemoveAll();
  m_levelIds.RemoveAll();
  m_measureIds.RemoveAll();
  m_pStatusRecord = nullptr;
  m_pMeasureIdData = nullptr;
  m_pCurrencies = nullptr;
  m_nCurrencyCount = 0;
}

LONG CZRServerAPI::Close() {
  LONG result = ZRS_OK;
  if (m_handle) {
    // The records go back while the handle is still open, since the call needs it.
    ReleaseOpenInfo(1);
    // A cube to be kept open loses its records here, but its handle, path, description and ring
    // stay.
    if (m_bKeepOpen) return ZRS_OK;
    // A lost connection has closed the handle already.
    if (!m_bLost && zrdsClose(m_handle) != 0) result = ZRS_FAILED;
    m_handle = 0;
    // The loss and the records belonged to the cube just given up; the next
    // cube is closed on its own and answers for itself.
    m_bLost = 0;
    // Ids of the next cube may equal those of this one, and a leftover record would then answer
    // for the wrong category.
    EmptyRing();
  }
  m_strCubePath.Empty();
  m_strDescription.Empty();
  m_fileTime = 0;
  return result;
}

// ---- information -----------------------------------------------------------------------

void CZRServerAPI::GetCubeFileInfo(CConnectionInfo &info) const {
  info.cubePath = m_strCubePath;
  info.fileTime = m_fileTime;
  info.description = m_strDescription;
  // Close does not clear m_strTitle, so the handle decides whether the title still applies.
  if (m_handle)
    info.title = m_strTitle;
  else
    info.title.Empty();
  info.further1.Empty();
  info.further2.Empty();
}

void CZRServerAPI::GetStatusText(CString &text) {
  text.Empty();
  // The session's own reason goes first, because the client knows nothing of a request that was
  // not sent.
  if (!m_handle && !m_strOwnFailure.IsEmpty()) {
    text = m_strOwnFailure;
    return;
  }
  if (!m_handle) {
    text = ZrdsExplainText(0, kStatusExplainCapacity);
    return;
  }
  BOOL known;
  WORD status = ReadStatusWord(known);
  if (!known) {
    text = ZrdsExplainText(m_handle, kStatusExplainCapacity);
    return;
  }
  // Once the invalid status is ruled out, 3, 4 and 7 leave the text empty.
  if (status == ZRDS_CUBE_INVALID)
    text = ResolveMessage(kCubeInvalidMessage);
  else if (status != 3 && status != 4 && status != 7)
    text = ResolveMessage(kCubeFailedMessage);
}

// The ids remain the session's property and are valid until the open result is released; with no
// cube indexed the pointer is null and the count 0.
const DWORD *CZRServerAPI::GetMeasureIds(WORD &count) const {
  count = static_cast<WORD>(m_measureIds.GetSize());
  return m_pMeasureIdData;
}

