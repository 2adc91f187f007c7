// The Graph record: one chart. It begins with the error fields that
// xReportError stores into; the graph object module adds its fields below.
#pragma once

#include <cstddef>

#include "kx_vzsdk.h"

struct Graph {
    INT16 nErrorID;
    INT16 nErrorClass;
};

static_assert(offsetof(Graph, nErrorID) == 0 && offsetof(Graph, nErrorClass) == 2);
