// Shared set-up of the scale, position, label and stacking tests: a host
// data binding over a small value table, and axis helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graph.h"
#include "vz_scale.h"

namespace scaletest {

// The host's data: values[series][group] (NaN = missing) and names.
struct HostData {
    std::vector<std::vector<REAL>> values;
    std::vector<std::string> seriesNames;
    std::vector<std::string> groupNames;
};

inline INT16 HostValue(INT16 row, INT16 column, REAL *value, void *context) {
    const auto *d = static_cast<const HostData *>(context);
    if (row < 0 || column < 0 || row >= static_cast<INT16>(d->values.size())) return 0;
    const auto &r = d->values[row];
    if (column >= static_cast<INT16>(r.size()) || std::isnan(r[column])) return 0;
    *value = r[column];
    return 1;
}

inline INT16 HostString(INT16 column, INT16 row, char *text, INT16 size, void *context) {
    const auto *d = static_cast<const HostData *>(context);
    const std::vector<std::string> &names = column < 0 ? d->seriesNames : d->groupNames;
    const INT16 i = column < 0 ? row : column;
    if (i < 0 || i >= static_cast<INT16>(names.size()) || names[i].empty()) return 0;
    std::snprintf(text, size, "%s", names[i].c_str());
    return 1;
}

// A data access bound to the host callbacks over `data`.
struct Binding {
    DataBinding binding{};
    DataAccess access{};

    Binding(HostData *data, INT16 series, INT16 groups) {
        binding.info.pfnValue = HostValue;
        binding.info.pfnString = HostString;
        binding.info.pContext = data;
        access.pStorage = &binding.storage;
        access.seriesCount = access.seriesCountAbs = series;
        access.groupsCount = access.groupsCountAbs = groups;
        // As a host binding of one value per point lays them out.
        access.rowsPerSeries = access.columnsPerGroup = 1;
        access.seriesLabel = {0, 0, -1};
        access.groupLabel = {0, -1, 0};
    }
};

// An ascending value axis already scaled to min..max.
inline NumAxis ScaledAxis(REAL min, REAL max, REAL step, INT16 divisions, bool descending = false) {
    NumAxis axis{};
    axis.fMin = min;
    axis.fMax = max;
    axis.fStep = step;
    axis.nDivisions = divisions;
    axis.bDescending = descending;
    axis.fDrawStart = descending ? max : min;
    axis.fDrawEnd = descending ? min : max;
    axis.pfnPos = descending ? NumAxisPosAutoDes : NumAxisPosAutoAsc;
    return axis;
}

// The standard number-format table is there while the library runs.
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitVZGLIB(); }
    static void TearDownTestSuite() { FiniVZGLIB(); }
};

inline std::unique_ptr<Graph> ZeroGraph() { return std::make_unique<Graph>(); }

// The texts of a label set, null texts as "(null)".
inline std::vector<std::string> Texts(const ScaleLabelSet *set, INT16 n) {
    std::vector<std::string> out;
    for (INT16 i = 0; i < n; ++i) out.emplace_back(set->ppTexts[i] ? set->ppTexts[i] : "(null)");
    return out;
}

inline std::vector<INT16> Positions(const ScaleLabelSet *set, INT16 n) {
    return std::vector<INT16>(set->pPositions, set->pPositions + n);
}

}  // namespace scaletest
