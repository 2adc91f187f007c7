// Names of saved-report elements that the datagrid's readers and writers
// share with the document's.
#pragma once

// The element under VorquayReport that holds the axes and the report
// settings (the report's layout). Every saved report carries this name, so
// it stays as written; nothing else in the code spells it out.
inline constexpr char kReportLayoutElement[] = "ReportSpecification";
