// Text-field substitution: page numbers and counts, date and time, cube
// file data, the current row, column and layer, and the dimension line,
// expanded in the texts of headers, footers and titles when they are shown.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "AxisMember.h"
#include "DateTimeText.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "MessageFormat.h"
#include "MessageTables.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// The values are indexes into GetTextFieldNames(), as FindTextField answers them, so the order
// here must match the order of that table. kCurrentRow, kCurrentColumn and kCurrentLayer must stay
// consecutive, since ExpandTextField subtracts kCurrentRow to get axis 0, 1 or 2.
enum Field {
  kPages = 0,
  kDate,
  kTime,
  kPage,
  kDisplay,
  kLayer,
  kMdcFileName,
  kMdcFileTime,
  kMdcFileDate,
  kMdcDescription,
  kDefaultMeasure,
  kCurrentPeriod,
  kCurrentRow,
  kCurrentColumn,
  kCurrentLayer,
  kDimension,
  kReportFileName,
  kReportFileDate,
  kReportFileTime,
  kDimensionLine,
};

constexpr int kPageMessage = 4462;
constexpr int kOfDisplayMessage = 18031;
constexpr int kOfLayerMessage = 18030;
constexpr int kLayerMessage = 19110;
constexpr int kDisplayMessage = 19111;
constexpr int kNoneMessage = 14015;
constexpr int kOpenBracketMessage = 14012;
constexpr int kCloseBracketMessage = 14013;

// Answers -1 for anything but a hexadecimal digit, so that a caller can tell a bad digit from the
// digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

CString Decimal(int n) { return CString(std::to_string(n).c_str()); }

// The label of the member at an axis position, at a level above it.
CString MemberLabel(CReportAxes *pAxes, int nAxis, int nIndex, int nLevel) {
  // Each lookup may come back null, and the next one is then skipped; a break anywhere in the
  // chain ends in the text for "none".
  CAxisMember *pMember = pAxes ? pAxes->GetMember(nAxis, nIndex, AXIS_LIST_DISPLAYED) : nullptr;
  CAxisMember *pAncestor = pMember ? pMember->GetAncestorAtLevel(nLevel) : nullptr;
  const char *pszLabel = pAncestor ? pAncestor->GetLabel(0) : nullptr;
  return pszLabel ? CString(pszLabel) : CResourceString(kNoneMessage);
}

}  // namespace

// Turns each \'hh into the byte it names, in one pass from left to right. Decoded bytes are not
// scanned again: \'5c'41 becomes a backslash followed by '41, not the letter A.
void CMainApp::DecodeHexEscapes(CString &text) {
  std::string s(static_cast<const char *>(text), size_t(text.GetLength()));
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a whole escape of two hexadecimal digits is one.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == '\'') {
      const int high = HexDigit(s[i + 2]), low = HexDigit(s[i + 3]);
      // \'00 stays as written, because a NUL byte would end the text early for code that reads it
      // as a C string.
      if (high >= 0 && low >= 0 && (high | low) != 0) {
        // For \'e9, high is 14 and low is 9, which gives byte 233. The step of 3 and the loop's
        // own increment then pass over all four characters.
        out += char(high * 16 + low);
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  text = CString(out.data(), int(out.size()));
}

// Takes the text between the first '(' and the first ')' after it. On FALSE picture is left
// untouched; "()" answers TRUE with an empty picture, which is not the same as having none.
BOOL CMainApp::GetFieldPicture(const CString &field, CString &picture) {
  const char *text = field;
  const char *open = std::strchr(text, '(');
  if (!open) return FALSE;
  const char *close = std::strchr(open + 1, ')');
  if (!close) return FALSE;
  picture = CString(open + 1, int(close - open - 1));
  return TRUE;
}

// Answers the field's index in the name table, or -1 with *pId untouched. The name ends at the
// first digit or '(', so a number or a picture may follow it; case is ignored.
int CMainApp::FindTextField(const char *pszField, int *pId) {
  // The length test covers the whole text, number and picture included, not just the name.
  if (!pszField || std::strlen(pszField) <= 2) return -1;
  const size_t nameLength = std::strcspn(pszField, "0123456789(");
  const std::string name(pszField, nameLength);
  const CStringArray &names = GetTextFieldNames();
  for (int i = 0; i < names.GetSize(); ++i) {
    if (strcasecmp(names[i], name.c_str()) != 0) continue;
    // Names past the end of the identifier table are still found, but have identifier 0.
    if (pId) *pId = i < kTextFieldCount ? int(kTextFieldIds[i]) : 0;
    return i;
  }
  return -1;
}

// Answers 1 when the field was expanded. On 0 (an unknown name, no document or grid, a dimension
// without a number) the value is the field's own text. pValue must not be null.
int CMainApp::ExpandTextField(const char *pszField, CString *pValue, CMainDoc *pDoc, int nPage) {
  CString &value = *pValue;
  // Copied before value is written, so pszField may point into the text of *pValue.
  const CString field(pszField ? pszField : "");
  // Preset for the cases that assign nothing, such as the page counts when nPage is negative.
  value = field;
  const int index = FindTextField(field, nullptr);
  CZRDatagrid *pGrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  if (index < 0 || !pGrid) return 0;
  const CString name = GetTextFieldNames()[index];
  CString picture;
  const BOOL bPicture = GetFieldPicture(field, picture);
  const char *pszPicture = bPicture ? static_cast<const char *>(picture) : nullptr;
  CReportAxes *pAxes = pGrid->GetAxes();
  CZRDimensionList *pLine = pGrid->GetDimensionLine();
  const int32_t *counters = pDoc->m_nPageCounters;
  const auto orName = [&](const CString &text) { return text.IsEmpty() ? name : text; };

  switch (index) {
    case kPage:
      if (nPage < 0)
        value = name;
      else
        FormatMessageById1(value, kPageMessage, Decimal(nPage));
      break;
    case kPages:
      // With a negative nPage the counters are not read and the field text stays.
      if (nPage >= 0) {
        CString display, layer;
        FormatMessageById2(display, kOfDisplayMessage, Decimal(counters[CMainDoc::kDisplayPage]),
                           Decimal(counters[CMainDoc::kDisplayPages]));
        FormatMessageById2(layer, kOfLayerMessage, Decimal(counters[CMainDoc::kLayerPage]),
                           Decimal(counters[CMainDoc::kLayerPages]));
        value = Decimal(counters[CMainDoc::kTotalPages]) + display + layer;
      }
      break;
    case kDate:
      FormatDate(value, TRUE, nullptr, pszPicture);
      break;
    case kTime:
      FormatTime(value, TRUE, nullptr, pszPicture);
      break;
    case kLayer:
      // Positions count from 0 and are shown from 1: position 2 of 5 layers reads as 3 and 5.
      if (nPage >= 0)
        FormatMessageById2(value, kLayerMessage, Decimal(pDoc->GetCurrentPosition(2) + 1),
                           Decimal(pAxes ? pAxes->GetMemberCount(2, AXIS_LIST_DISPLAYED) : 0));
      break;
    case kDisplay:
      if (nPage >= 0)
        FormatMessageById2(value, kDisplayMessage, Decimal(counters[CMainDoc::kDisplayPage]),
                           Decimal(counters[CMainDoc::kDisplayPages]));
      break;
    case kMdcFileName:
    case kMdcFileDate:
    case kMdcFileTime:
    case kMdcDescription: {
      CConnectionInfo info;
      if (CZRServerAPI *pSession = pGrid->GetSession()) pSession->GetCubeFileInfo(info);
      if (index == kMdcFileName) {
        value = info.cubePath;
      } else if (index == kMdcDescription) {
        value = info.description;
      } else {
        SYSTEMTIME st{};
        value.Empty();
        // A file time that does not convert leaves the value empty, and the field name is then
        // shown in its place.
        if (GetAsSystemTime(info.fileTime, st)) {
          if (index == kMdcFileDate)
            FormatDate(value, TRUE, &st, pszPicture);
          else
            FormatTime(value, TRUE, &st, pszPicture);
        }
        value = orName(value);
      }
      break;
    }
    case kDefaultMeasure:
      value.Empty();
      if (pLine) pLine->GetMeasureLabel(value);
      break;
    case kCurrentPeriod: {
      value.Empty();
      CZRServerAPI *pSession = pGrid->GetSession();
      // Without a session the period is 0 as well, and the test below then stops before it would
      // call through the null pointer.
      const DWORD period = pSession ? pSession->GetCurrentPeriodId() : 0;
      // A cube naming no period, or one the server cannot label, has none.
      if (period == 0 || pSession->GetText(value, period, 2) != 0) value.Empty();
      if (value.IsEmpty()) value = CResourceString(kNoneMessage);
      break;
    }
    case kCurrentRow:
    case kCurrentColumn:
    case kCurrentLayer: {
      // 0 for the row, 1 for the column, 2 for the layer. Layers are labelled at level 0, the
      // other two at the level the document keeps for the current position.
      const int axis = index - kCurrentRow;
      const int position = pDoc->GetCurrentPosition(axis);
      value = position >= 0 ? MemberLabel(pAxes, axis, position, axis == 2 ? 0 : pDoc->GetCurrentPositionValue(axis))
                            : CResourceString(kNoneMessage);
      break;
    }
    case kDimension: {
      const char *digits = std::strpbrk(field, "0123456789");
      if (!digits) {
        value = field;
        return 0;
      }
      // The number counts from 1, so 3 means the object at index 2. Zero or a number past the
      // count gives an empty text, yet still counts as expanded.
      const long n = std::strtol(digits, nullptr, 10);
      CZRDimensionObject *pObject = pLine && n > 0 && n <= pLine->GetObjectCount() ? pLine->GetObject(int(n - 1)) : nullptr;
      value = pObject ? pObject->GetLabel() : CString();
      break;
    }
    case kReportFileName:
      value = orName(pDoc->GetTitle());
      break;
    case kReportFileDate:
    case kReportFileTime:
      value.Empty();
      if (index == kReportFileDate)
        FormatFileDate(value, pDoc->GetPathName(), TRUE, pszPicture);
      else
        FormatFileTime(value, pDoc->GetPathName(), pszPicture);
      value = orName(value);
      break;
    case kDimensionLine: {
      value.Empty();
      const CResourceString open(kOpenBracketMessage), close(kCloseBracketMessage);
      // Without a dimension line the loop does not run and the text stays empty. An object that is
      // null still gets its pair of brackets.
      for (int i = 0; pLine && i < pLine->GetObjectCount(); ++i) {
        value += open;
        if (CZRDimensionObject *pObject = pLine->GetObject(i)) value += pObject->GetLabel();
        value += close;
      }
      break;
    }
    default:
      return 0;
  }
  return 1;
}

// Appends to *pOut and does not clear it first. Fields stand between two markers; the values put
// in for them are not searched for further fields.
int CMainApp::ExpandTextFields(CString text, CString *pOut, CMainDoc *pDoc, int nPage) {
  std::string rest(static_cast<const char *>(text), size_t(text.GetLength()));
  while (!rest.empty()) {
    const size_t open = rest.find(kTextFieldMarker);
    if (open == std::string::npos) break;
    *pOut += CString(rest.data(), int(open));
    rest.erase(0, open);
    const size_t close = rest.find(kTextFieldMarker, 1);
    // A marker without a partner is ordinary text: it and what follows are appended as they stand.
    if (close == std::string::npos) break;
    // rest now begins with the marker, so with the closing one at index 5 the field is the 4
    // characters from index 1.
    CString field(rest.data() + 1, int(close - 1));
    // Decoded only after the closing marker is found, so an escaped marker inside a field does not
    // end it.
    DecodeHexEscapes(field);
    CString value;
    // rest still begins at the opening marker here, so a field that cannot be expanded is shown as
    // written, escapes included, along with all the text after it.
    if (!ExpandTextField(field, &value, pDoc, nPage)) break;
    *pOut += value;
    rest.erase(0, close + 1);
  }
  *pOut += CString(rest.data(), int(rest.size()));
  return 1;
}
