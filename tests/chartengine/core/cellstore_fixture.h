// Cell-store test set-up: a freshly opened store per test, and pages that
// are given back afterwards whatever the test did with them.
#pragma once

#include <vector>

#include "core_fixture.h"
#include "graph.h"
#include "vdm.h"

class StoreTest : public CoreTest {
protected:
    std::vector<INT16> pages;

    void SetUp() override {
        CoreTest::SetUp();
        CloseVirtual();
        ASSERT_EQ(InitVirtual(), 1);
        // Numbers format by the standard table, with no host formatter.
        vzcore::InitInternationalStrings();
        vzcore::RememberNumFormatHook(nullptr);
    }

    void TearDown() override {
        for (INT16 p : pages)
            if (vdm::PageOf(p)) DisposePage(p);
        CloseVirtual();
        vzcore::FreeInternationalFormatStrings();
        CoreTest::TearDown();
    }

    INT16 Page(Graph *owner = nullptr) {
        const INT16 p = NewPage(owner);
        EXPECT_GT(p, 0);
        pages.push_back(p);
        return p;
    }

    static VdmCell Cell(INT16 page, INT16 row, INT16 col) {
        VdmCell cell;
        GetCellRecord(page, row, col, &cell);
        return cell;
    }

    static REAL Real(INT16 page, INT16 row, INT16 col) {
        const VdmCell cell = Cell(page, row, col);
        return cell.type == vdm::kReal ? cell.data.rValue : -1.0;
    }

    static std::string Text(INT16 page, INT16 row, INT16 col) {
        const VdmCell cell = Cell(page, row, col);
        char text[VDM_TEXT_BYTES];
        GetCellAsString(&cell, text);
        return text;
    }

    // Ids of the errors reported since the test began.
    static std::vector<INT16> ReportedIds() {
        std::vector<INT16> ids;
        for (const ReportedError &e : reported) ids.push_back(e.id);
        return ids;
    }
};
