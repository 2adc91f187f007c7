/*
 * Exercises error reporting and the diagnostic checks of the core. A reported error takes two
 * steps: its id and class go into the record passed, if there is one, and the same arguments then
 * reach the host callback, whose calls the tests read back from `reported`. The check helpers take
 * another path: a failed check leaves a text in LastDiagnostic() and adds nothing to `reported`.
 */
#include <string>

#include "core_fixture.h"
#include "drawenv.h"
#include "graph.h"

namespace {

class ErrsTest : public CoreTest {};

TEST_F(ErrsTest, NoRecordNoCallbackChangesNothing) {
    SetErrorCallBack(nullptr);
    EXPECT_EQ(xReportError(nullptr, 1111, 1, nullptr, "Tiff_rd", 12), 0);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ErrsTest, StoresIntoGraphAndPassesArgumentsUnchanged) {
    Graph graph{};
    int object = 0;
    EXPECT_EQ(xReportError(&graph, 2309, 1, &object, "Com_tchrt", 445), 0);
    EXPECT_EQ(graph.nErrorID, 2309);
    EXPECT_EQ(graph.nErrorClass, 1);
    ASSERT_EQ(reported.size(), 1u);
    const ReportedError &r = reported[0];
    EXPECT_EQ(r.record, &graph);
    EXPECT_EQ(r.id, 2309);
    EXPECT_EQ(r.errorClass, 1);
    EXPECT_EQ(r.object, &object);
    EXPECT_EQ(r.module, "Com_tchrt");
    EXPECT_EQ(r.line, 445);
}

TEST_F(ErrsTest, StoresIntoDrawEnvironmentWithoutTouchingTheRest) {
    // The record is passed through the same parameter as a Graph, so the neighbouring fields are
    // filled first: a store at the wrong place would show up in nPortKind or the virtual
    // rectangle.
    DrawEnvironment env{};
    env.nPortKind = 2;
    env.virtRect = {-16383, 16383, 16383, -16383};
    xReportError(&env, 1792, 2, nullptr, "Com_det", 7);
    EXPECT_EQ(env.nErrorID, 1792);
    EXPECT_EQ(env.nErrorClass, 2);
    EXPECT_EQ(env.nPortKind, 2);
    Rect32 r{};
    EXPECT_EQ(DEGetVirtRect(&env, &r), 0);
    EXPECT_EQ(r.left, -16383);
    EXPECT_EQ(r.bottom, -16383);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].record, &env);
}

TEST_F(ErrsTest, NoRecordOnlyCallsTheCallback) {
    // The six calls must arrive in order, one entry for one call, so entry 3 is code 28 and entry
    // 5 is code 1555.
    for (INT16 code : {5, 8, 21, 28, 1541, 1555}) xReportError(nullptr, code, 2, nullptr, "m", 1);
    ASSERT_EQ(reported.size(), 6u);
    EXPECT_EQ(reported[3].id, 28);
    EXPECT_EQ(reported[5].id, 1555);
    SetErrorCallBack(nullptr);
    xReportError(nullptr, 8, 1, nullptr, "m", 2);
    EXPECT_EQ(reported.size(), 6u);
}

// Data-access errors reach the host with class 2 and the access as record;
// a group index out of range is answered but not reported.
TEST_F(ErrsTest, DataAccessErrorsCarryClassTwo) {
    DataAccess access{};
    access.seriesCount = 2;
    access.groupsCount = 3;
    // With two series the valid indexes are 0 and 1, so 2 is the first one refused; likewise 3 is
    // the first group index refused below.
    EXPECT_EQ(AccSetCurSeries(&access, 2), 1537);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].record, &access);
    EXPECT_EQ(reported[0].id, 1537);
    EXPECT_EQ(reported[0].errorClass, 2);
    EXPECT_EQ(access.nErrorID, 1537);
    EXPECT_EQ(access.nErrorClass, 2);
    EXPECT_EQ(AccSetCurGroups(&access, 3), 1538);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(AccSetCurSeries(&access, 1), 0);
    EXPECT_EQ(access.curSeries, 1);
}

TEST_F(ErrsTest, ChecksFormatOnlyWhenTheyFail) {
    // Passing values differ by helper: nonzero for _assert, 0 for _FailOSErr, a non-null pointer
    // for _FailNIL. The diagnostic count is read before the first failing check, as it must still
    // be 0.
    _assert(1, "ok", "m", 1);
    _FailOSErr(0, "ok", "m", 1);
    int value = 0;
    EXPECT_EQ(_FailNIL(&value, "p", "m", 1), &value);
    EXPECT_EQ(vzcore::DiagnosticCount(), 0u);

    _assert(0, "pList->uItemCount == 0", "m", 1);
    EXPECT_EQ(LastDiagnostic(), "assert(pList->uItemCount == 0) failed!\n");
    // _FailNIL hands back its pointer on success and on failure, so it can wrap an expression
    // whose result is still needed.
    EXPECT_EQ(_FailNIL(nullptr, "hHandle", "m", 1), nullptr);
    EXPECT_EQ(LastDiagnostic(), "FailNIL(hHandle)\n");
    _FailOSErr(-43, "err", "m", 1);
    EXPECT_EQ(LastDiagnostic(), "FailOSErr(err)\n");
    EXPECT_TRUE(reported.empty());
}

TEST_F(ErrsTest, LongTextsAreCutToTheirBuffers) {
    // 2000 characters exceed all three limits. The sizes count the whole message, with its fixed
    // prefix: 511 and 255 characters are what buffers of 512 and 256 bytes hold beside the final
    // NUL.
    const std::string text(2000, 'x');
    _assert(0, text.c_str(), "m", 1);
    EXPECT_EQ(LastDiagnostic().size(), 511u);
    _FailOSErr(1, text.c_str(), "m", 1);
    EXPECT_EQ(LastDiagnostic().size(), 255u);
    GeneralAlert(0, text.c_str(), "t", "w");
    EXPECT_EQ(LastDiagnostic().size(), 1027u);
}

TEST_F(ErrsTest, ErrorMessageTitlesByType) {
    struct Case { INT16 type; const char *title; };
    // Type 542 lies between known types and still falls back to the same title as 0.
    for (const Case c : {Case{539, "Negative numbers - bad"}, Case{540, "<<LOOK>> not found"},
                         Case{541, "Must end with colon"}, Case{542, "UNKNOWN ERRORMESSAGE TYPE"},
                         Case{543, "<<DATA>> not found"}, Case{545, "Unknown graph type"},
                         Case{546, "Empty data range"}, Case{0, "UNKNOWN ERRORMESSAGE TYPE"}}) {
        _ErrorMessage("Com_look", 77, c.type, "detail");
        EXPECT_EQ(LastDiagnostic(),
                  std::string(c.title) + "\ndetail\nfile=\"Com_look\"\nline=77\n")
            << c.type;
    }
    // Null texts print as empty strings, so the message keeps its four lines.
    _ErrorMessage(nullptr, 3, 546, nullptr);
    EXPECT_EQ(LastDiagnostic(), "Empty data range\n\nfile=\"\"\nline=3\n");
}

}  // namespace
