// Names of saved-report elements that the datagrid's readers and writers
// share with the document's.
#pragma once

// The element under VorquayReport that holds the axes and the report
// settings (the report's layout); its name is fixed by the file format.
inline constexpr char kReportLayoutElement[] = "ReportSpecification";
