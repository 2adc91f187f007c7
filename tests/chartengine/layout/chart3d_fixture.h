// A 3D chart over a host sheet, drawn into the 640 x 480 test environment
// with the driver's seams each test suite chooses.
#pragma once

#include "../core/acc_fixture.h"
#include "../core/test_draw_env.h"
#include "vz_3d.h"

namespace chart3dtest {

class Chart3DTest : public acctest::AccTest {
protected:
    DrawEnvironment *env = nullptr;
    vz3d::DriverSeams savedSeams{};

    // From SetUp: the suite's seams in place of the driver's own.
    void Begin(const vz3d::DriverSeams &seams) {
        AccTest::SetUp();
        vz3d::ResetState();
        env = NewTestDrawEnv();
        ASSERT_NE(env, nullptr);
        savedSeams = vz3d::ReplaceDriverSeams(seams);
    }
    void End() {
        vz3d::ReplaceDriverSeams(savedSeams);
        FreeDrawEnvPtr(env);
        AccTest::TearDown();
    }
    // A 3D chart of the type over a grid of values 1..series*100.
    void Sheet3D(const char *type, INT16 series, INT16 groups) {
        sheet = acctest::HostSheet::Grid(series, groups);
        SetType(type);
        graph->LObj.nEngineClass = 3;
        Install(acctest::Mode::kHost);
        ScaleSettings &values = graph->DLObj.scales[1];
        values.fRawMin = 0;
        values.fRawMax = static_cast<REAL>(series) * 100;
    }
};

}  // namespace chart3dtest
