// The one machinery of the charts' saved settings: a row binds an XML name
// to a chart member; a row is written only when its member differs from the
// row's omission value and read with its default (or left alone) when the
// report lacks it. Every group and chart class states its settings as rows.
#pragma once

#include <initializer_list>
#include <span>
#include <variant>
#include <vector>

#include "CString.h"
#include "wintypes.h"

class CXMLElement;

namespace ChartSettings {

enum class Kind : BYTE {
  Flag,     // "true"/"false"; reads "true" or "1" in any case as true
  Int,      // "%ld", read as atoi gives (narrowed to a short member)
  Unsigned, // "%lu" of the 32-bit value, read with strtoul narrowed to 32 bits
  Double,   // the XML library's double form, read with atof
  Text,
  Color,    // a colour child element, none for black
};

// What a row's missing attribute does to its member.
enum class Absent : BYTE {
  Default, // the row's default
  Keep,    // nothing
  Gated,   // the last row before it that is not gated decides: its
           // attribute missing keeps the member, present reads the default;
           // written only when that row was written
};

using Member = std::variant<int *, SHORT *, double *, CString *, COLORREF *>;

struct Row {
  const char *pszName = "";
  Kind kind = Kind::Int;
  Member member;
  double dOmit = 0.0;    // numbers, flags, colours
  double dDefault = 0.0; // read when absent
  const char *pszOmit = ""; // texts
  Absent absent = Absent::Default;
  bool bAlways = false; // written whatever its value
};

Row Flag(const char *pszName, int &member, bool bDefault);
Row Flag(const char *pszName, SHORT &member, bool bDefault);
Row Number(const char *pszName, int &member, int nOmit, Absent absent = Absent::Default);
Row Number(const char *pszName, SHORT &member, int nOmit, Absent absent = Absent::Default);
Row Unsigned(const char *pszName, int &member, unsigned nOmit);
Row Real(const char *pszName, double &member, double dOmit, Absent absent = Absent::Default);
// Written when it differs from the omission text; read as empty when absent
// unless kept.
Row Text(const char *pszName, CString &member, const char *pszOmit, Absent absent = Absent::Default);
// Written when not black; a missing element reads the default.
Row Color(const char *pszName, COLORREF &member, COLORREF crDefault);
Row Always(Row row);

// Writes the rows onto the element (whether any was written) or reads them.
bool Transfer(CXMLElement *pElement, bool bWrite, std::span<const Row> rows);
inline bool Transfer(CXMLElement *pElement, bool bWrite, std::initializer_list<Row> rows) {
  return Transfer(pElement, bWrite, std::span<const Row>(rows.begin(), rows.size()));
}

// Removes a child left without attributes and children; whether it stays.
bool KeepIfFilled(CXMLElement *pParent, CXMLElement *pChild);

// Visits the parent's children of a name in order until the visitor answers
// false.
template <class Visit> void WalkChildren(CXMLElement *pParent, const char *pszName, Visit visit);

// The parts' rows in order.
std::vector<Row> Join(std::initializer_list<std::vector<Row>> parts);

// The rows shared by several classes.
std::vector<Row> DepthRows(SHORT &bShowDepth, SHORT &nDepthSize, SHORT &nDepthAngle);
std::vector<Row> MarkerRows(SHORT &bShowMarker, SHORT &nMarkerSize, int &nMarkerShape);

}  // namespace ChartSettings

#include "XMLDocument.h"

template <class Visit> void ChartSettings::WalkChildren(CXMLElement *pParent, const char *pszName, Visit visit) {
  for (CXMLElement *pChild = pParent ? pParent->FindChild(pszName) : nullptr; pChild && visit(pChild);
       pChild = pChild->FindNextSibling(pszName)) {
  }
}
