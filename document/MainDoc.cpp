/*
 * Keeps one report document together: its grid, page layout, text frames, pattern brushes, colour
 * palette and view, built by the constructor and taken down by Release. LoadReport parses a report
 * into an XML tree, hands its sections to those objects and keeps copies of the elements that none
 * of them reads. WriteXml gathers the same objects and copies into a new tree, SaveToString turns
 * that into text, and SaveReport puts the text on disk. The explorer flag decides whether a
 * standard-reporting object exists, so a change of the flag is followed by
 * UpdateStandardReporting. Failures of loading and saving are mostly raised, not returned.
 */
#include "MainDoc.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "CalculationCensus.h"
#include "DGNamePool.h"
#include "DataManager.h"
#include "DocFormatContext.h"
#include "FormatList.h"
#include "FormatAtoms.h"
#include "MainApp.h"
#include "MemoryException.h"
#include "MessageFormat.h"
#include "MessageTables.h"
#include "ReportFile.h"
#include "XMLDocument.h"
#include "winprint.h"
#include "winsave.h"
#include "AxisNest.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ReportElements.h"
#include "CustomSets.h"
#include "StandardReporting.h"
#include "Suppression.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

namespace {

// The custom colours of a new document, as red, green, blue.
constexpr BYTE kDefaultCustomColors[kCustomColorCount][3] = {
    {0, 0, 160},   {255, 255, 0},   {255, 0, 0},   {0, 255, 255}, {0, 127, 0},    {127, 0, 0},
    {0, 127, 127}, {255, 127, 0},   {0, 255, 0},   {127, 0, 127}, {127, 127, 0},  {127, 255, 255},
    {0, 0, 255},   {255, 0, 255},   {192, 192, 64}, {64, 64, 192}};
// Colour i starts with pattern 3 + i, so the sixteen default colours take patterns 3 to 18, inside
// the application's range of 1 to 19.
constexpr int kFirstColorPattern = 3;
constexpr WORD kPaletteVersion = 0x300;

// Red goes into the low byte: {0, 0, 160} gives 0x00A00000 and {255, 0, 0} gives 0x000000FF.
// GetCustomColorQuads takes the bytes apart in the same order.
COLORREF MakeColor(const BYTE rgb[3]) { return COLORREF(rgb[0]) | COLORREF(rgb[1]) << 8 | COLORREF(rgb[2]) << 16; }

// Stores the low byte first whatever the host's byte order, as the LOGPALETTE layout expects:
// 0x300 becomes the bytes 00 03.
void PutWord(BYTE *p, WORD value) {
  p[0] = BYTE(value & 0xFF);
  p[1] = BYTE(value >> 8);
}

}  // namespace

// Builds the parts in order of need, as some constructors take parts made before them. A part that
// fails to build ends the construction and has the earlier ones released; the legend font alone
// may be missing for want of memory.
CMainDoc::CMainDoc() {
  try {
    m_pDeployment = new CDeployment(this);
    m_pDatagrid = new CZRDatagrid(this);
    m_pFormatContext = new CDocFormatContext(this);
    m_pFormatList = new CFormatList(m_pFormatContext);
    m_pPageLayout = new CPageLayout;
    m_pPageLayout->m_pDoc = this;
    // Takes the grid's axes, so the grid has to exist by now.
    m_pPrintSettings = new CPrintSettings(m_pDatagrid->GetAxes());
    m_pSuppression = new CZRSuppression(this);
    for (CTextFrame *&pFrame : m_pTextFrames) pFrame = new CTextFrame;
    const int width = m_nPageExtent[0], height = m_nPageExtent[1];
    GetHeaderFrame()->SetBorder(0);
    GetFooterFrame()->SetBorder(0);
    // Both frames start with no height: the header lies along the top edge of the page and the
    // footer along its bottom edge, each over the full width.
    GetHeaderFrame()->SetRect(CRect(0, 0, width, 0), 1);
    GetFooterFrame()->SetRect(CRect(0, height, width, height), 1);

    for (int i = 0; i < kCustomColorCount; ++i) {
      m_nPatternIds[i] = kFirstColorPattern + i;
      m_customColors[i] = MakeColor(kDefaultCustomColors[i]);
    }
    BuildBrushes();
    m_pColorPalette = new CPalette;
    // Runs once the custom colours are filled in and the palette object exists; otherwise the
    // palette would be made from unset colours or not at all.
    UpdatePalette();
    try {
      m_pLegendFont = new CFontAtom;
      m_pLegendFont->SetDefault();
    } catch (const std::bad_alloc &) {  // the document goes on without one
      // When the font was allocated but setting its default failed, the unfinished font goes too,
      // so that a null pointer alone means "no legend font".
      delete m_pLegendFont;
      m_pLegendFont = nullptr;
    }
    m_pView = new CMainView(this);
    m_pView->SetReportStyle(&m_pPageLayout->m_style);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the parts made so far
    // have to be released here.
    Release();
    throw;
  }
}

CMainDoc::~CMainDoc() { Release(); }

// Serves both the destructor and a failed constructor, so it must cope with parts that were not
// made. Pointers are set to null after deletion, which makes a second call harmless. Objects built
// upon others go first: the print settings before the grid whose axes they took, and the format
// list before its context.
void CMainDoc::Release() {
  for (CZRRawBuffer *&pKey : m_pRankKeys) {
    delete pKey;
    pKey = nullptr;
  }
  delete m_pPageLayout;
  m_pPageLayout = nullptr;
  delete m_pPrintSettings;
  m_pPrintSettings = nullptr;
  delete m_pDeployment;
  m_pDeployment = nullptr;
  for (CTextFrame *&pFrame : m_pTextFrames) {
    delete pFrame;
    pFrame = nullptr;
  }
  delete m_pStandardReporting;
  m_pStandardReporting = nullptr;
  DeleteQueryMap();
  delete m_pFormatList;
  m_pFormatList = nullptr;
  delete m_pFormatContext;
  m_pFormatContext = nullptr;
  delete m_pDatagrid;
  m_pDatagrid = nullptr;
  delete m_pSuppression;
  m_pSuppression = nullptr;
  for (auto *brushes : {&m_screenBrushes, &m_printBrushes}) {
    // Slot 0 and the slots of patterns without a bitmap are walked as well; deleting a null
    // pointer does nothing.
    for (int i = 0; i < brushes->GetSize(); ++i) delete (*brushes)[i];
    brushes->RemoveAll();
  }
  delete m_pColorPalette;
  m_pColorPalette = nullptr;
  delete m_pLegendFont;
  m_pLegendFont = nullptr;
  delete m_pView;
  m_pView = nullptr;
}

// Makes a screen and a print brush for patterns 1 to 19 from the application's bitmaps. The arrays
// are indexed by pattern number, hence one slot more than there are patterns, with slot 0 left
// unused.
void CMainDoc::BuildBrushes() {
  CMainApp &app = GetMainApp();
  m_screenBrushes.SetSize(kPatternCount + 1);
  m_printBrushes.SetSize(kPatternCount + 1);
  for (int index = 1; index <= kPatternCount; ++index) {
    // Brushes made so far are deleted by Release when one fails.
    const struct {
      CBitmap *pBitmap;
      CTypedPtrArray<CPtrArray, CBrush *> &brushes;
    } kinds[] = {{app.GetPatternBitmap(index), m_screenBrushes}, {app.GetPrintPatternBitmap(index), m_printBrushes}};
    for (const auto &kind : kinds) {
      // Before the application's first set-up there are no bitmaps; such a pattern is passed over
      // and the document goes on without its brush.
      if (!kind.pBitmap || !kind.pBitmap->IsCreated()) continue;
      auto brush = std::make_unique<CBrush>();
      brush->CreatePatternBrush(kind.pBitmap);
      // The array takes ownership only after the brush is complete. If CreatePatternBrush raises,
      // the unique_ptr still deletes the brush.
      kind.brushes[index] = brush.release();
    }
  }
}

namespace {

// Makes pattern numbers from outside harmless: with 20 slots, 1 to 19 reach a brush, while 0, 20
// and negative numbers give null. Before the arrays are sized, every number does.
CBrush *BrushAt(const CTypedPtrArray<CPtrArray, CBrush *> &brushes, int index) {
  return index >= 1 && index < brushes.GetSize() ? brushes[index] : nullptr;
}

}  // namespace

CBrush *CMainDoc::GetPatternBrush(int nPattern) const { return BrushAt(m_screenBrushes, nPattern); }

CBrush *CMainDoc::GetPrintPatternBrush(int nPattern) const { return BrushAt(m_printBrushes, nPattern); }

// Goes from colour to pattern id to screen brush: with the default ids, colour 0 leads to pattern
// 3. Null comes back for a colour outside the table as well as for a pattern without a brush. The
// brush stays the document's own.
CBrush *CMainDoc::GetColorBrush(int nColor) const {
  return nColor >= 0 && nColor < kCustomColorCount ? GetPatternBrush(m_nPatternIds[nColor]) : nullptr;
}

CBrush *CMainDoc::GetPrintColorBrush(int nColor) const {
  return nColor >= 0 && nColor < kCustomColorCount ? GetPrintPatternBrush(m_nPatternIds[nColor]) : nullptr;
}

// Copies the colours alone; UpdatePalette is what carries them into the logical palette and the
// palette object.
void CMainDoc::SetCustomColors(const COLORREF colors[kCustomColorCount]) {
  std::copy(colors, colors + kCustomColorCount, m_customColors);
}

// The ids are stored unchecked. One outside 1 to 19 shows up later as a null brush from
// GetColorBrush and GetPrintColorBrush.
void CMainDoc::SetPatternIds(const int32_t ids[kCustomColorCount]) {
  std::copy(ids, ids + kCustomColorCount, m_nPatternIds);
}

void CMainDoc::GetCustomColorQuads(PALETTEENTRY quads[kCustomColorCount]) const {
  for (int i = 0; i < kCustomColorCount; ++i)
    quads[i] = {BYTE(m_customColors[i]), BYTE(m_customColors[i] >> 8), BYTE(m_customColors[i] >> 16), 0};
}

// Writes the custom colours as LOGPALETTE bytes: version at offset 0, entry count at offset 2,
// then four bytes for each colour from offset 4. With sixteen colours that fills 4 + 16 * 4 = 68
// bytes, and the first default colour is stored as 0, 0, 160, 0.
void CMainDoc::UpdatePalette() {
  PutWord(m_logicalPalette, kPaletteVersion);
  PutWord(m_logicalPalette + 2, kCustomColorCount);
  PALETTEENTRY quads[kCustomColorCount];
  GetCustomColorQuads(quads);
  BYTE *p = m_logicalPalette + 4;
  for (const PALETTEENTRY &q : quads) {
    *p++ = q.peRed;
    *p++ = q.peGreen;
    *p++ = q.peBlue;
    *p++ = q.peFlags;
  }
  if (!m_pColorPalette) return;
  // The first call creates the palette from the bytes just written; later calls replace the
  // entries in place, so holders of the palette object keep a valid one.
  if (m_pColorPalette->IsCreated())
    m_pColorPalette->SetPaletteEntries(0, kCustomColorCount, quads);
  else
    m_pColorPalette->CreatePalette(reinterpret_cast<const LOGPALETTE *>(m_logicalPalette));
}

// Copies the font out, so the caller does not share the document's own. Gives 0 for a null target
// or when the constructor had to go on without a legend font.
int CMainDoc::GetLegendFont(CFontAtom *pOut) const {
  if (!pOut || !m_pLegendFont) return 0;
  pOut->CopyFontFrom(*m_pLegendFont);
  return 1;
}

int CMainDoc::SetLegendFont(const CFontAtom *pFont) {
  if (!pFont || !m_pLegendFont) return 0;
  m_pLegendFont->CopyFontFrom(*pFont);
  return 1;
}

// An axis outside 0 to 2 gives -1, whereas GetCurrentPositionValue gives 0 for it; -1 can also be
// a stored position, so it does not prove a wrong axis.
int CMainDoc::GetCurrentPosition(int nAxis) const {
  return nAxis >= 0 && nAxis < 3 ? m_nCurrentPositions[nAxis] : -1;
}

int CMainDoc::GetCurrentPositionValue(int nAxis) const {
  return nAxis >= 0 && nAxis < 3 ? m_nCurrentPositionValues[nAxis] : 0;
}

// Moves the current position on one axis. Axes 0 and 1 just remember it; a change on axis 2, the
// layer, also clears the suppression and tells the data manager. The last two parameters are not
// used.
void CMainDoc::SetCurrentPosition(int nAxis, int nIndex, int nValue, int, int) {
  if (!m_pDatagrid || nAxis < 0 || nAxis > 2) return;
  int nCount = m_pDatagrid->GetDisplayMemberCount(nAxis);
  // With five display members, indexes up to 4 pass and 5 is refused. Negative indexes pass, as -1
  // is a position of its own.
  if (nCount < 0 || nIndex >= nCount) return;  // no axes yet, or beyond the list
  // Has to be worked out before the position is overwritten below. Index -1 counts as a change
  // even when it is already stored, so setting it again still refreshes the layer.
  BOOL bLayerChanged = nAxis == 2 && (nIndex != m_nCurrentPositions[2] || nIndex == -1);
  m_nCurrentPositions[nAxis] = nIndex;
  m_nCurrentPositionValues[nAxis] = nValue;
  if (!bLayerChanged) return;
  m_pDatagrid->AddRefreshFlags(CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);
  if (CZRDataManager *pData = m_pDatagrid->GetDataManager()) pData->SetLayer(nIndex, TRUE);
}

// Takes the printable size from the page layout and passes it to the view only when it differs
// from the one remembered, so calling it after an edit that left the size alone costs nothing.
void CMainDoc::UpdatePageSize() {
  int width = 0, height = 0;
  m_pPageLayout->GetPrintableSize(width, height);
  if (width == m_nPageExtent[0] && height == m_nPageExtent[1]) return;
  m_nPageExtent[0] = width;
  m_nPageExtent[1] = height;
  if (m_pView) m_pView->SetPageSize(width, height);
}

int CMainDoc::UpdateViewFrames() {
  if (!m_pView) return 0;
  m_pView->RebuildSectionMaps();
  return 1;
}

int CMainDoc::Refresh(int nFlags) { return m_pDatagrid ? m_pDatagrid->Refresh(nFlags) : 0; }

// Brings the standard-reporting object into line with m_bExplorer: none in explorer mode, one in
// reporter mode. An existing object is kept with its sets, so repeated calls in the same mode
// change nothing.
void CMainDoc::UpdateStandardReporting() {
  if (m_bExplorer) {
    delete m_pStandardReporting;
    m_pStandardReporting = nullptr;
  } else if (!m_pStandardReporting) {
    m_pStandardReporting = new CStandardReporting(this);
  }
}

const char kDropsInExplorerMode[] = "the switch to explorer mode";
const char kDropsInExplorerModeReason[] =
    "explorer mode rebuilds its group from the cube, and keeps the calculations of a group only where the group "
    "holds calculations alone, measures, or the very categories the cube gives it";
const char kDropsInReporterMode[] = "the switch to reporter mode";
const char kDropsInReporterModeReason[] = "reporter mode keeps no place for it";
const char kDropsSetInExplorerModeReason[] =
    "explorer mode holds no custom set: it rebuilds the set's group from the cube, and the set's query stays in the "
    "report";
const char kDropsSetCalculationInExplorerModeReason[] =
    "explorer mode holds no custom set, and the report it writes cannot hold this calculation of the set's members "
    "without the set";
const char kDropsUnqueriedSetInExplorerModeReason[] =
    "the report holds no saved query of that key, so only the set's place stood, and explorer mode holds no custom "
    "set";
const char kDropsCategoryInExplorerModeReason[] =
    "explorer mode rebuilds its group from the cube, below one category of one dimension";
const char kUnrankedInExplorerMode[] = "explorer mode ranks no total";
const char kUnrankedInReporterMode[] = "reporter mode ranks no such member";

// Switches between explorer and reporter mode and warns of what the other mode cannot keep. What
// stands in the report is noted before anything changes, then the mode changes, the grid is
// recalculated, and the notes are compared with the result. Gives 0 without axes or when
// rebuilding them fails, else 1.
int CMainDoc::ToggleReportMode() {
  CWarningScope warnings;
  CReportAxes *pAxes = m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr;
  if (!pAxes) return 0;
  // Whatever layout the switch meets, a calculation, set or category it does
  // not keep is named.
  CCalculationCensus calculations(*m_pDatagrid, m_pStandardReporting);
  // Taken before the flag flips, because the warnings at the end still need the direction of the
  // switch.
  const BOOL bToExplorer = !m_bExplorer;
  // A set's calculation that only the set's element saves goes with the set,
  // before anything else notes it.
  for (int i = 0; bToExplorer && m_pStandardReporting && i < m_pStandardReporting->GetCount(); ++i)
    m_pStandardReporting->GetSet(i)->TakeOutUnsavableCalculations();
  CZRDataManager *pData = m_pDatagrid->GetDataManager();
  // Noted while the old ranks still stand; WarnOfUnranked compares against this list after the
  // recalculation.
  const std::vector<CZRDataManager::RankedMembers> ranked =
      pData ? pData->NoteRankedMembers() : std::vector<CZRDataManager::RankedMembers>();
  if (m_bExplorer) {
    m_bExplorer = 0;
    m_nValueMode = 0;
  } else {
    m_bExplorer = 1;
    // The written explorer report holds no set: the sets let go of their
    // members first, so that the groups are rebuilt as a load of that
    // report rebuilds them, the sets' calculations placed as plain ones.
    UpdateStandardReporting();
    if (pAxes->RebuildAll()) return 0;
  }
  // Makes the missing object on the way to reporter mode. On the way to explorer mode it was
  // already deleted above, and this call does nothing more.
  UpdateStandardReporting();
  // A nest the switch leaves without a position goes, as one a load finds
  // empty does: written, its empty group would read back as a reporter one.
  for (int axis = 0; axis < 3; ++axis) {
    CReportAxis *pAxis = pAxes->GetAxis(axis);
    for (CAxisNest *pNest = pAxis ? pAxis->GetFirstNest() : nullptr; pNest;) {
      // The successor is read first, because the nest may be removed in the next step and its link
      // must not be followed after that.
      CAxisNest *pNext = pNest->m_pNextNest;
      if (pNest->GetCrossCount() <= 0) pAxis->RemoveNest(pNest);
      pNest = pNext;
    }
  }
  pAxes->SetExplorerMode();
  m_pDatagrid->AddRefreshFlags(CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);
  const char *pszSwitch = bToExplorer ? kDropsInExplorerMode : kDropsInReporterMode;
  // Kept ranks are carried over before the recalculation, so that it works with them; the check
  // for lost ranks has to wait until after it.
  if (pData) pData->CarryKeptRanks(pszSwitch, !bToExplorer);
  m_pDatagrid->Recalculate(0, 0, 0, 0);
  if (pData) pData->WarnOfUnranked(ranked, pszSwitch, bToExplorer ? kUnrankedInExplorerMode : kUnrankedInReporterMode);
  // The reasons go by position: explorer mode has a text of its own for each of the five places,
  // while reporter mode repeats one text in all five.
  if (bToExplorer)
    calculations.WarnOfDropped(kDropsInExplorerMode,
                               {kDropsInExplorerModeReason, kDropsSetInExplorerModeReason,
                                kDropsSetCalculationInExplorerModeReason, kDropsUnqueriedSetInExplorerModeReason,
                                kDropsCategoryInExplorerModeReason});
  else
    calculations.WarnOfDropped(kDropsInReporterMode,
                               {kDropsInReporterModeReason, kDropsInReporterModeReason, kDropsInReporterModeReason,
                                kDropsInReporterModeReason, kDropsInReporterModeReason});
  return 1;
}

// ---- the ZRX report ------------------------------------------------------------

const char kZrxOpenError[] = "ZRX Load Error : The file failed to open.\n";
// The file's name comes first and the parser's fault second. The fault stands as a sentence of its
// own, which is why LoadReport capitalises it.
const char kZrxInvalidError[] = "ZRX Load Error : The file %s is not a valid zrx report. %s.\n";
const char kZrxSectionError[] =
    "ZRX Load Error : The file %s is not a valid zrx report. The section %s could not be located.\n";
const char kZrxSaveError[] = "ZRX Save Error : The file creation/open failed. %s: %s.\n";
const char kZrxWriteError[] = "ZRX Save Error : The file could not be written: %s: %s.\n";
const char kZrxUnwritableError[] = "ZRX Save Error : The file %s was not written: %s.\n";

namespace {

// The warning of a save that leaves out the encoding its source declared
// (the name): its bytes are written back as read, so the written report
// names it again only where it is a code page a report is written in.
const char kZrxEncodingLeftOutWarning[] =
    "The report's declaration names the encoding \"%s\", which is no code page a report is written in: it is "
    "written declaring none.";

const char kDocumentNamespace[] = "http://www.vorquay.example/zrx";
const char kHtmlNamespace[] = "http://www.w3.org/TR/REC-html40";
const char kReportNamespace[] = "http://www.vorquay.example/vorquay/report";

constexpr int kTitleOfMessage = 30099;
constexpr int kTitleFormatMessage = 30100;
constexpr int kExplorerTitleMessage = 30101;
constexpr int kReporterTitleMessage = 30102;
constexpr int kReadOnlyTitleMessage = 30103;

// The parameters are plain character pointers, so a CString argument is converted at the call and
// does not reach Format's variable arguments as an object. Being noreturn, it can close a function
// that has a value to give, as in SaveReport.
[[noreturn]] void ThrowFormatted(const char *format, const char *a, const char *b = "") {
  CString text;
  text.Format(format, a, b);
  ThrowErrorText(text);
}

// Sets the loading-or-saving flag for a scope; on every exit clears it and
// empties the name pool's working tables.
class LoadingOrSavingScope {
public:
  // Declared as a local, so the flag is also cleared when a load or save raises half-way.
  explicit LoadingOrSavingScope(CMainDoc &doc) : m_doc(doc) { m_doc.m_bLoadingOrSaving = 1; }
  ~LoadingOrSavingScope() {
    m_doc.m_bLoadingOrSaving = 0;
    if (CZRDatagrid *pGrid = m_doc.GetDatagrid())
      if (CDGNamePool *pPool = pGrid->GetNamePool()) pPool->Clear();
  }
  LoadingOrSavingScope(const LoadingOrSavingScope &) = delete;
  LoadingOrSavingScope &operator=(const LoadingOrSavingScope &) = delete;

private:
  CMainDoc &m_doc;
};

// The first TextFrame child whose Type is exactly the type, or null.
CXMLElement *FindTextFrame(CXMLElement *pReport, const char *type) {
  for (CXMLElement *p = pReport->FindChild("TextFrame"); p; p = p->FindNextSibling("TextFrame"))
    if (const CXMLAttribute *pType = p->FindAttribute("Type"); pType && std::strcmp(pType->GetValueText(), type) == 0)
      return p;
  return nullptr;
}

// Names the report children that the document's own objects read and write. LoadReport does not
// carry these along; a carried copy would be written a second time beside the new element.
bool IsModelledChild(const char *name) {
  static const char *const kModelled[] = {"ZRDSConnection", kReportLayoutElement, "ChartLayout", "Deployment",
                                          "Lumaport"};
  for (const char *m : kModelled)
    if (std::strcmp(name, m) == 0) return true;
  return false;
}

}  // namespace

// Gives callers a reference they need not test: a missing grid or session is raised as a memory
// exception.
CZRServerAPI &CMainDoc::GetSession() {
  CZRServerAPI *pSession = m_pDatagrid ? m_pDatagrid->GetSession() : nullptr;
  if (!pSession) ThrowMemoryException();
  return *pSession;
}

// Fills the document from a report file. The order matters: the mode is settled before the axes
// are read, the title is composed once the session's connection is known, and the sets are applied
// last. A file that cannot be read or lacks a required section raises before the parts are
// touched.
void CMainDoc::LoadReport(const char *path) {
  CWarningScope warnings;
  m_strFilePath = path ? path : "";
  std::string text;
  if (!ReadRegularFile(path, text)) ThrowErrorText(kZrxOpenError);
  SetPathName(m_strFilePath);

  CXMLDocument xml;
  xml.SetOwner(this);
  if (std::string fault; !ParseReportText(text, xml, &fault)) {
    // The fault follows a full stop in the message, so "unexpected end" is shown as "Unexpected
    // end". The cast to unsigned char is needed because toupper is undefined for negative values.
    if (!fault.empty()) fault[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(fault[0])));
    ThrowFormatted(kZrxInvalidError, m_strFilePath, fault.c_str());
  }

  CXMLElement *pRoot = xml.GetRoot();
  // The tree's root is the XML declaration itself, with Document below it, so a report without a
  // declaration is refused.
  if (!pRoot || pRoot->GetType() != XML_NODE_DECLARATION) ThrowFormatted(kZrxSectionError, m_strFilePath, "<?xml>");
  const char *encoding = xml.GetDeclaredEncoding();
  // Remembered for SaveToString, which declares the same encoding again where it can.
  m_strEncoding = encoding ? encoding : "";
  CXMLElement *pDocument = pRoot->FindChild("Document");
  if (!pDocument) ThrowFormatted(kZrxSectionError, m_strFilePath, "Document");
  CXMLElement *pReport = pDocument->FindChild("VorquayReport");
  if (!pReport) ThrowFormatted(kZrxSectionError, m_strFilePath, "VorquayReport");

  LoadingOrSavingScope scope(*this);
  // Without this, a second load into the same document would write the first report's extra
  // elements as well.
  m_carried.clear();

  // Page defaults a report does not state come from the default printer.
  CXMLElement *pPageInfo = pReport->FindChild("ChartLayout.PageLayout.PageInfo");
  DeviceMode printer;
  // The printer is asked only if the report lacks PageOrientation or PageTypeID; with both stated,
  // the && stops before the query.
  bool bPrinter = (!pPageInfo || !pPageInfo->FindAttribute("PageOrientation") ||
                   !pPageInfo->FindAttribute("PageTypeID")) &&
                  GetDefaultPrinterDeviceMode(printer);
  m_pPageLayout->ReadXml(pReport);
  if (bPrinter) {
    CPageLayout &page = *m_pPageLayout;
    if (printer.fields & DM_ORIENTATION) page.m_nOrientation = printer.orientation;
    if (printer.fields & DM_PAPERSIZE) {
      page.m_nPaperType = printer.paperSize;
      if (const PaperSize *pSize = FindPaperSize(printer.paperSize)) {
        // Turns hundredths of an inch into the tenths of a millimetre that printer settings use,
        // dropping fractions: a width of 850 gives 850 * 254 / 100 = 2159.
        page.m_nPageWidth = static_cast<int16_t>(pSize->width * 254 / 100);
        page.m_nPageHeight = static_cast<int16_t>(pSize->height * 254 / 100);
      }
    }
    // Comes after the paper type, so that a length or width the printer states itself wins over
    // the size found for its paper type.
    if (printer.fields & DM_PAPERLENGTH) page.m_nPageHeight = printer.paperLength;
    if (printer.fields & DM_PAPERWIDTH) page.m_nPageWidth = printer.paperWidth;
    if (printer.fields & DM_DEFAULTSOURCE) page.m_nPaperSource = printer.defaultSource;
  }
  UpdatePageSize();

  m_pDatagrid->GetNamePool()->ReadXml(pReport);

  CXMLElement *pLayout = pReport->FindChild(kReportLayoutElement);
  CXMLElement *pGroup = pLayout ? pLayout->FindChild("ReportAxis.NestGroup") : nullptr;
  // A RefId on the first nest group marks an explorer report. The flag and the standard-reporting
  // object must be settled before the settings are read, since the axes keep places for the sets.
  m_bExplorer = pGroup && pGroup->FindAttribute("RefId") ? 1 : 0;
  UpdateStandardReporting();

  m_pDatagrid->ReadReportSettings(pReport);

  CXMLElement *pTitle = pRoot->FindChild("Document.HEAD.TITLE");
  if (pTitle) {
    CXMLString title;
    pTitle->GetText(title);
    // An empty title leaves the one that came with the path name. Otherwise the title is set
    // first, because ComposeDisplayTitle starts from the document's current title.
    if (!title.IsEmpty()) {
      SetTitle(static_cast<const char *>(title));
      ComposeDisplayTitle();
    }
  }

  // The first TextFrame of each of the two types is the header's and the
  // footer's; further ones are carried through as read. The view reads
  // ChartLayout, the page rectangle beside it and the title frame.
  CXMLElement *pHeader = FindTextFrame(pReport, "header");
  CXMLElement *pFooter = FindTextFrame(pReport, "footer");
  const CXMLElement *pViews[] = {pReport->FindChild("Rect"), CMainView::FindTitleElement(pReport)};
  for (CXMLElement *p = pReport->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (p->GetType() != XML_NODE_ELEMENT || IsModelledChild(p->GetName().GetString())) continue;
    if (p == pHeader || p == pFooter || p == pViews[0] || p == pViews[1]) continue;
    // A deep copy is needed, as the parsed tree ends with this function while the carried elements
    // have to last until a save. Nodes other than elements, such as comments, are not carried.
    auto copy = std::make_unique<CXMLElement>();
    if (!copy->CopyFrom(*p)) ThrowMemoryException();
    m_carried.push_back(std::move(copy));
  }

  if (pHeader && GetHeaderFrame()) GetHeaderFrame()->ReadText(pHeader);
  if (pFooter && GetFooterFrame()) GetFooterFrame()->ReadText(pFooter);
  for (CTextFrame *pFrame : {GetHeaderFrame(), GetFooterFrame()})
    if (pFrame) pFrame->SetView(m_pView);
  if (m_pView) m_pView->ReadChartLayout(pReport);

  if (CXMLElement *pDeployment = pReport->FindChild("Deployment")) m_pDeployment->ReadXml(pDeployment);

  if (CXMLElement *pLumaport = pReport->FindChild("Lumaport")) {
    if (const CXMLAttribute *pId = pLumaport->FindAttribute("NewsItemId")) m_strNewsItemId = pId->GetValueText();
    if (const CXMLAttribute *pServer = pLumaport->FindAttribute("LumaportServer"))
      m_strPortalServer = pServer->GetValueText();
  }
  // The sets fill the places the axes kept for them once everything is read.
  if (m_pStandardReporting && m_pStandardReporting->GetCount() > 0) m_pStandardReporting->ApplySets();
}

// Builds the shown title from the report's title, the cube, the mode and, for a write-protected
// file, a read-only note.
void CMainDoc::ComposeDisplayTitle() {
  std::string cube = ConnectionTitleText(GetSession().GetConnectString());

  std::string title = static_cast<const char *>(GetTitle());
  CString of;
  LoadMessageText(of, kTitleOfMessage);
  // Looks for the joining text followed by the cube and cuts from there to the end, so composing
  // twice does not stack the parts. If the joining text were " of " and the cube "Sales", "Plan of
  // Sales (x)" would go back to "Plan".
  size_t at = title.find(std::string(static_cast<const char *>(of)) + cube);
  if (at != std::string::npos) title.erase(at);

  CString composed;
  FormatMessageById2(composed, kTitleFormatMessage, title.c_str(), cube.c_str());

  CString suffix;
  LoadMessageText(suffix, m_bExplorer ? kExplorerTitleMessage : kReporterTitleMessage);
  composed += suffix;
  struct stat st {};
  // Tests the write bits of owner, group and others together: mode 0444 leaves 0 and gets the
  // note, 0644 leaves 0200 and does not. A file that does not exist yet gets none.
  if (!GetPathName().IsEmpty() && ::stat(GetPathName(), &st) == 0 && (st.st_mode & 0222) == 0) {
    LoadMessageText(suffix, kReadOnlyTitleMessage);
    composed += suffix;
  }
  SetTitle(composed);
}

// Writes the document below the tree's root; a node that cannot be made raises, so a return means
// that the tree is built.
int CMainDoc::WriteXml(CXMLDocument &xml) {
  CXMLElement *pRoot = xml.GetRoot();
  CXMLElement *pDocument = pRoot ? pRoot->AddChild("Document") : nullptr;
  if (!pDocument || !pDocument->AddNamespace(kDocumentNamespace)) ThrowMemoryException();
  CXMLElement *pHead = pDocument->AddChild("HEAD");
  if (!pHead || !pHead->AddNamespace(kHtmlNamespace)) ThrowMemoryException();
  CXMLElement *pTitle = pHead->AddChild("TITLE");
  if (!pTitle) ThrowMemoryException();
  // The title is the name from m_strFilePath, not the composed display title; SaveReport therefore
  // sets the path before it asks for the text.
  pTitle->SetText(SplitReportPath(m_strFilePath).name.c_str(), TRUE);

  CXMLElement *pReport = pDocument->AddChild("VorquayReport");
  if (!pReport || !pReport->AddNamespace(kReportNamespace) || !pReport->SetAttribute("Version", "1.0") ||
      !pReport->SetAttribute("Author", "ZRWIN"))
    ThrowMemoryException();

  m_pDatagrid->RegisterDimensionLineNames();
  WriteConnectionElement(pReport, GetSession().GetConnectString());
  CXMLElement *pLayout = pReport->AddChild(kReportLayoutElement);
  if (!pLayout) ThrowMemoryException();
  m_pDatagrid->WriteReportSettings(pLayout);

  if (m_pView) m_pView->WriteChartLayout(pReport);
  // The page layout is stored inside ChartLayout, so the view has to write that element first.
  if (CXMLElement *pChartLayout = pReport->FindChild("ChartLayout")) m_pPageLayout->WriteXml(pChartLayout);

  // The header and footer go before any carried TextFrame, so that they
  // are the first of their type when the report is read again.
  bool framesWritten = false;
  for (const auto &carried : m_carried) {
    if (!framesWritten && std::strcmp(carried->GetName().GetString(), "TextFrame") == 0) {
      WriteTextFrames(pReport);
      framesWritten = true;
    }
    // An empty node is added under the report and filled by copying; m_carried keeps its own
    // elements and can serve the next save.
    CXMLElement *pCopy = CXMLElement::CreateNode(pReport, XML_NODE_ELEMENT, nullptr);
    if (!pCopy || !pCopy->CopyFrom(*carried)) ThrowMemoryException();
  }
  if (!framesWritten) WriteTextFrames(pReport);

  m_pDeployment->WriteXml(pReport);

  // The portal server is written only along with a news item id, as an attribute of the same
  // element.
  if (!m_strNewsItemId.IsEmpty()) {
    CXMLElement *pLumaport = pReport->AddChild("Lumaport");
    if (!pLumaport || !pLumaport->SetAttribute("NewsItemId", m_strNewsItemId)) ThrowMemoryException();
    if (!m_strPortalServer.IsEmpty() && !pLumaport->SetAttribute("LumaportServer", m_strPortalServer))
      ThrowMemoryException();
  }

  // Written last, into the connection element made further up, when the sections that may use
  // names have been written.
  m_pDatagrid->GetNamePool()->WriteXml(pReport->FindChild("ZRDSConnection"));
  return 1;
}

void CMainDoc::WriteTextFrames(CXMLElement *pReport) {
  const struct {
    CTextFrame *pFrame;
    const char *type;
  } frames[] = {{GetHeaderFrame(), "header"}, {GetFooterFrame(), "footer"}};
  for (const auto &frame : frames)
    if (frame.pFrame) frame.pFrame->WriteTypedElement(pReport, frame.type);
}

// Builds the report's text in memory, with the loading-or-saving flag set meanwhile. Text that
// could not be read back raises, so the caller receives either a readable report or nothing.
int CMainDoc::SaveToString(CString &out) {
  LoadingOrSavingScope scope(*this);
  CXMLDocument xml;
  xml.SetOwner(this);
  // A known encoding is declared again, an empty one is passed over in silence, and a name that no
  // report is written in is dropped with a warning.
  if (IsReportEncoding(m_strEncoding)) {
    if (!xml.SetDeclaredEncoding(m_strEncoding)) ThrowMemoryException();
  } else if (!m_strEncoding.IsEmpty()) {
    CString warning;
    warning.Format(kZrxEncodingLeftOutWarning, static_cast<const char *>(m_strEncoding));
    ReportWarning(warning);
  }
  WriteXml(xml);
  CXMLString text;
  xml.Write(text);
  // What the reader would refuse is not written: a text from the cube may
  // hold a control character that no XML holds.
  if (const std::string reason = UnwritableReason(xml, text.GetString(), size_t(text.GetLength())); !reason.empty())
    ThrowFormatted(kZrxUnwritableError, m_strFilePath, reason.c_str());
  out = static_cast<const char *>(text);
  return 1;
}

// Saves under the given path, or under the remembered one when the path is null. The whole text is
// made before the destination is opened, so a report refused by SaveToString leaves an existing
// file as it was.
int CMainDoc::SaveReport(const char *path) {
  CString remembered = m_strFilePath;
  if (path) m_strFilePath = path;
  CString text;
  if (!SaveToString(text)) {
    m_strFilePath = remembered;
    return 0;
  }
  const vqwin::SaveResult saved = vqwin::SaveFileWhole(m_strFilePath, static_cast<const char *>(text),
                                                       size_t(text.GetLength()), vqwin::SaveKind::kDocument);
  if (saved.Saved()) return 1;
  // The destination and why: refused, not made, or not written whole.
  const std::string reason = vqwin::SaveFailureReason(saved);
  // Failures while writing get the text about writing; other outcomes get the one about creating
  // or opening the file.
  ThrowFormatted(saved.outcome == vqwin::SaveOutcome::kNotWritten ? kZrxWriteError : kZrxSaveError, m_strFilePath,
                 reason.c_str());
}

