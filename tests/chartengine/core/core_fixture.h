// Shared set-up of the chart engine runtime tests: captures the error
// callback and the formatted diagnostics, and lifts any heap limit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_vzsdk.h"
#include "vz_core.h"

struct ReportedError {
    void *record;
    INT16 id;
    INT16 errorClass;
    void *object;
    std::string module;
    INT32 line;
};

class CoreTest : public ::testing::Test {
protected:
    static inline std::vector<ReportedError> reported;

    static void Capture(void *record, INT16 id, INT16 cls, void *object, const char *module,
                        INT32 line) {
        reported.push_back({record, id, cls, object, module ? module : "", line});
    }

    void SetUp() override {
        reported.clear();
        vzcore::ResetDiagnostics();
        vzcore::SetHeapGrantLimit(-1);
        SetErrorCallBack(&CoreTest::Capture);
    }

    void TearDown() override {
        vzcore::SetHeapGrantLimit(-1);
        SetErrorCallBack(nullptr);
    }

    static std::string LastDiagnostic() { return vzcore::LastDiagnostic(); }
};
