/*
 * Sets up what a conversion needs and runs single conversions. InitConversion must come first: it
 * builds the palette, message tables, formatter, data-server client and fill patterns, all held by
 * the one CMainApp or by globals. ConvertDocument then makes a document through the installed
 * maker, loads the source over the caller's connection or a new one, switches its mode and saves
 * it. Exceptions raised along that way end there as a printed message and a result code.
 */
#include "MainApp.h"

#include "Frame.h"

#include "MainDoc.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "ConversionDocument.h"
#include "Exception.h"
#include "MessageTables.h"
#include "ParamBlock.h"
#include "TrellisBinding.h"
#include "ZRServerAPI.h"
#include "zrds/ZrdsSecrets.h"
#include "progdir.h"

namespace {

CString g_strProgramDirectory;
CString g_strChartTemplatePath;
// Counts only set-ups that ran to the end; one that returns early or throws isn't counted.
unsigned g_nSetUps = 0;

const char kConvertFailed[] = "Unable to Convert File. %s\n";
const char kUnknownException[] = "An Exception has occurred (unknown type)";

void ReportFailure(const char *text) { std::fprintf(stderr, kConvertFailed, text ? text : ""); }

void ReleaseLogonsOnLoss() { GetMainApp().ReleaseLogons(); }

// One conversion's life: the in-progress flag is up and the document alive
// exactly while the scope lasts, whichever way the conversion ends.
class CConversionScope {
public:
  CConversionScope() { SetConversionInProgress(1); }
  ~CConversionScope() {
    // The document goes first, so its destructor still runs with the in-progress flag up.
    m_document.reset();
    SetConversionInProgress(0);
  }
  CConversionScope(const CConversionScope &) = delete;
  CConversionScope &operator=(const CConversionScope &) = delete;

  std::unique_ptr<CConversionDocument> m_document;
};

// A cube the conversion opened itself and could not hand back: nobody else
// holds its handle, so it is closed here.
void CloseUnclaimedCube(CZRServerAPI &session) {
  if (!session.GetHandle()) return;
  // LoadReportInto asked the session to keep the connection open; that is withdrawn before
  // closing.
  session.SetKeepOpen(0);
  session.Close();
}

}  // namespace

CMainApp::CMainApp() { SetLostConnectionHandler(&ReleaseLogonsOnLoss); }

CMainApp::~CMainApp() {
  // Removed first, so a connection lost during teardown can't call back into an object being
  // destroyed.
  SetLostConnectionHandler(nullptr);
  delete m_pFormatter;
  ReleasePatterns();
  delete g_pTrellisAPI;
  g_pTrellisAPI = nullptr;
  FreeMessageTables();
}

CMainApp &GetMainApp() {
  static CMainApp app;
  return app;
}

const CString &GetProgramDirectory() { return g_strProgramDirectory; }
const CString &GetChartTemplatePath() { return g_strChartTemplatePath; }
unsigned GetSetUpCount() { return g_nSetUps; }

CLocaleFormatter *GetDefaultLocaleFormatter() {
  static CLocaleFormatter formatter;
  return &formatter;
}

void CMainApp::ReleasePatterns() {
  // Brushes are deleted before the bitmaps they were made from. Empty slots are null, which delete
  // accepts.
  for (int i = 0; i < m_brushes.GetSize(); ++i) delete m_brushes[i];
  m_brushes.RemoveAll();
  delete[] m_pScreenPatterns;
  delete[] m_pPrintPatterns;
  m_pScreenPatterns = nullptr;
  m_pPrintPatterns = nullptr;
}

void CMainApp::BuildPatterns() {
  ReleasePatterns();
  m_pScreenPatterns = new CBitmap[kPatternCount];
  m_pPrintPatterns = new CBitmap[kPatternCount];
  for (int i = 0; i < kPatternCount; ++i) {
    const PatternRows &pattern = kPatternRows[i];
    BYTE bits[8] = {};
    // Each 8-pixel row takes two bytes in the bitmap, so row r goes to byte 2 * r and the other
    // byte stays 0. Pattern 3 puts 0x22 in byte 0 and 0x88 in byte 2; four rows fill the buffer.
    for (int row = 0; row < pattern.count; ++row) bits[2 * row] = pattern.rows[row];
    BITMAP header{0, 8, pattern.count, 2, 1, 1, bits};
    m_pScreenPatterns[i].CreateBitmapIndirect(&header);
  }
  // One extra slot lets the pattern number be the index; slot 0 gets no brush.
  m_brushes.SetSize(kPatternCount + 1);
  try {
    for (int index = 1; index <= kPatternCount; ++index) {
      CBitmap &bitmap = m_pScreenPatterns[index - 1];
      if (!bitmap.IsCreated()) continue;
      auto brush = std::make_unique<CBrush>();
      brush->CreatePatternBrush(&bitmap);
      // The array takes ownership only after the brush is made, so a throw before this frees it
      // through the unique_ptr.
      m_brushes[index] = brush.release();
    }
  } catch (...) {
    for (int i = 0; i < m_brushes.GetSize(); ++i) delete m_brushes[i];
    m_brushes.RemoveAll();
    throw;
  }
}

// Can be run again, since each step drops what an earlier run left. A failed client version check
// returns 0 and a client that won't start throws; both leave the later steps undone.
int CMainApp::InitConversion() {
  // 1. The application palette.
  const DWORD *colors = AppPaletteColors();
  // LOGPALETTE declares a single entry, so the block is sized by hand: 4 bytes of header plus 239
  // entries of 4 bytes, 960 in all.
  std::vector<BYTE> block(offsetof(LOGPALETTE, palPalEntry) + kAppPaletteEntries * sizeof(PALETTEENTRY));
  auto *logPalette = reinterpret_cast<LOGPALETTE *>(block.data());
  logPalette->palVersion = 0x300;
  logPalette->palNumEntries = kAppPaletteEntries;
  for (int i = 0; i < kAppPaletteEntries; ++i)
    logPalette->palPalEntry[i] = {BYTE(colors[i] >> 16), BYTE(colors[i] >> 8), BYTE(colors[i]), 0};
  m_palette.DeleteObject();
  m_palette.CreatePalette(logPalette);

  // 2. Message tables, first language of the list.
  BuildMessageTables();

  // 3. A new authentication binding; without the library the converter goes on.
  delete g_pTrellisAPI;
  // Cleared before the new, so that if it throws, the destructor doesn't delete the old binding
  // twice.
  g_pTrellisAPI = nullptr;
  g_pTrellisAPI = new CTrellisAPI;
  g_pTrellisAPI->Bind();

  // 4. The locale formatter; running out of memory leaves it null.
  delete m_pFormatter;
  m_pFormatter = nullptr;
  try {
    m_pFormatter = new CLocaleFormatter;
  } catch (const std::bad_alloc &) {
    m_pFormatter = nullptr;
  }

  // 5. The text-field names.
  CStringArray &fields = m_strings[2];
  fields.RemoveAll();
  for (int i = 0; i < kTextFieldCount; ++i) fields.SetAtGrow(i, CString(kTextFieldNames[i]));

  // 6., 7. The data-server client.
  if (CZRServerAPI::CheckClientVersion() != ZRS_OK) return 0;
  if (CZRServerAPI::InitialiseClient() != ZRS_OK) ThrowResourceString(int(kClientStartMessage));

  // 8. Fill patterns and their brushes; frames draw with them.
  BuildPatterns();
  // The callbacks ask the application on each call, so they stay right after BuildPatterns
  // replaces the bitmaps.
  SetFrameAppServices({[]() { return &GetMainApp().GetPalette(); },
                       [](int index, BOOL bPrint) {
                         return bPrint ? GetMainApp().GetPrintPatternBitmap(index) : GetMainApp().GetPatternBitmap(index);
                       }});

  // 9., 10. Program directory and chart template path.
  std::string directory = vqwin::ProgramDirectory();
  // An empty result keeps the directory found earlier. The closing slash is needed because the
  // template name is appended directly.
  if (!directory.empty()) {
    if (directory.back() != '/') directory += '/';
    g_strProgramDirectory = directory.c_str();
  }
  g_strChartTemplatePath = g_strProgramDirectory + "viru15.vzt";
  ++g_nSetUps;
  return 1;
}

CBitmap *CMainApp::GetPatternBitmap(int index) {
  if (!m_pScreenPatterns) return nullptr;
  // An index outside 1 to kPatternCount falls back to the first pattern, whereas GetPatternBrush
  // answers null.
  return &m_pScreenPatterns[index >= 1 && index <= kPatternCount ? index - 1 : 0];
}

CBitmap *CMainApp::GetPrintPatternBitmap(int index) {
  if (!m_pPrintPatterns) return nullptr;
  return &m_pPrintPatterns[index >= 1 && index <= kPatternCount ? index - 1 : 0];
}

CBrush *CMainApp::GetPatternBrush(int index) {
  if (index < 1 || index >= m_brushes.GetSize()) return nullptr;
  return m_brushes[index];
}

// On entry, a nonzero connection is the caller's open handle to adopt; zero means the load may
// open its own, whose handle is passed back. Credentials, handle and connect string must be set
// before LoadReport, which uses the session.
void LoadReportInto(CConversionDocument &document, const char *source, const CString &cube, WORD &connection,
                    Credentials *credentials) {
  CZRServerAPI &session = document.GetSession();
  session.SetCredentials(credentials);
  const WORD given = connection;
  if (given) session.AdoptHandle(given);
  session.SetKeepOpen(1);
  if (!cube.IsEmpty()) session.SetConnectString(cube);

  try {
    document.LoadReport(source);
  } catch (...) {
    // An adopted handle belongs to the caller and is left open even on failure.
    if (!given) CloseUnclaimedCube(session);
    throw;
  }
  // From here on the caller owns the new connection, even if a later step of the conversion fails.
  if (!given) connection = session.GetHandle();
}

// Answers 1 when converted or already in the wanted mode, 0 on failure and -1 when a logon is
// needed.
int CMainApp::ConvertDocument(char *source, char *destination, CString cube, CString mode, WORD &connection,
                              Credentials *credentials) {
  // Declared outside the try, so the handlers below can still read the document's session.
  CConversionScope scope;
  CWarningScope warnings;
  try {
    scope.m_document.reset(MakeConversionDocument());
    CConversionDocument *document = scope.m_document.get();
    if (!document) return 0;
    LoadReportInto(*document, source, cube, connection, credentials);

    // A report already in the wanted mode counts as success, and no destination file is written.
    // Any other mode string goes straight to the toggle.
    if (mode == "reporter" && !document->IsExplorerMode()) return 1;
    if (mode == "explorer" && document->IsExplorerMode()) return 1;
    document->Refresh(0);
    if (!document->ToggleReportMode()) return 0;
    document->SaveReport(destination);
    return 1;
  } catch (CException *e) {
    // Class-library exceptions are thrown by pointer and free themselves through Delete.
    e->Delete();
    ReportFailure(kUnknownException);
    return 0;
  } catch (CMDCException *e) {
    std::unique_ptr<CMDCException> owned(e);
    CString status;
    // The document is still null if making it threw; the status text then stays empty.
    if (scope.m_document) scope.m_document->GetSession().GetStatusText(status);
    ReportFailure(status);
    return owned->m_code == MDC_LOGON_NEEDED ? -1 : 0;
  } catch (const char *text) {
    ReportFailure(text);
    return 0;
  } catch (const CString &text) {
    ReportFailure(text);
    const char *connect = scope.m_document ? (const char *)scope.m_document->GetSession().GetConnectString()
                                           : (const char *)cube;
    // The connection string may name a password: its value is masked.
    std::fprintf(stderr, "Quadrel specified : %s\n", zrdsRedactSecrets(connect ? connect : "").c_str());
    return 0;
  } catch (...) {
    // Our own code's exceptions (out of memory among them) must not reach
    // the host: they end the conversion like the class library's.
    ReportFailure(kUnknownException);
    return 0;
  }
}

// ---- the document seam ----------------------------------------------------------

namespace {

CConversionDocument *NewReportDocument() { return new CMainDoc; }

ConversionDocumentMaker g_documentMaker = &NewReportDocument;

}  // namespace

ConversionDocumentMaker SetConversionDocumentMaker(ConversionDocumentMaker maker) {
  ConversionDocumentMaker previous = g_documentMaker;
  // Null restores the default, so the pointer is never null and MakeConversionDocument can call it
  // unchecked.
  g_documentMaker = maker ? maker : &NewReportDocument;
  return previous;
}

CConversionDocument *MakeConversionDocument() { return g_documentMaker(); }
