// Every dispatcher reaches its slot of the procedure table with its
// arguments and detection tail; the detection-only procedures turn the
// primitives into nodes, and object id 9999 records none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drawenv.h"
#include "vz_core.h"

namespace {

// What the last recording procedure saw.
struct Call {
    // Minus one means that no procedure has run since the last reset, as slot numbers start at 0.
    int slot = -1;
    // Pointers and integers are both widened to this one type, so a single vector comparison
    // covers a call of any signature.
    std::vector<long long> args;
    const void *extra = nullptr;
};
// Shared by all the recorders, which are plain functions in a procedure table and have no object
// to write to. Each call overwrites the one before, so a check must follow its own call directly.
Call gCall;

// A pointer is recorded as its address: the tests prove that the same object is handed on, not an
// equal copy. A null pointer records as 0.
long long Arg(const void *p) { return static_cast<long long>(reinterpret_cast<intptr_t>(p)); }
long long Arg(long long v) { return v; }

// The argument types are deduced from the table field that the instance is assigned to, so one
// template fits every signature. The environment is left out of the recorded arguments. The
// status, 100 plus the slot, differs for each slot, which shows that the dispatcher hands back its
// procedure's own answer.
template <int Slot, typename... A>
INT16 Record(DrawEnvironment *, A... a) {
    gCall = Call{Slot, {Arg(a)...}, nullptr};
    return static_cast<INT16>(100 + Slot);
}

// The numbers are the labels that the tests expect back, so a field and its number must change
// together. There is no recorder 12, and no test here expects one.
DrawProcs RecordingProcs() {
    DrawProcs p{};
    p.drawLine = Record<0>;
    p.drawRect = Record<1>;
    p.drawRoundedRect = Record<2>;
    p.drawEllipse = Record<3>;
    p.drawSlice = Record<4>;
    p.drawSliceFace = Record<5>;
    p.drawSliceCrust = Record<6>;
    p.drawSliceRing = Record<7>;
    p.drawArc = Record<8>;
    p.drawPolygon = Record<9>;
    p.drawPolyline = Record<10>;
    p.drawLabel = Record<11>;
    p.drawPara = Record<13>;
    p.drawRotLabel = Record<14>;
    p.drawCharacter = Record<15>;
    p.drawExtText = Record<16>;
    p.setFontColors = Record<17>;
    p.setAreaColors = Record<18>;
    p.setLineColors = Record<19>;
    p.setFont = Record<20>;
    p.genericDrawFunction = Record<21>;
    return p;
}

// The environment comes from AllocDrawEnvPtr, so the smart pointer must release it through the
// matching call and not with delete.
struct EnvDeleter {
    void operator()(DrawEnvironment *env) const { FreeDrawEnvPtr(env); }
};

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        env.reset(AllocDrawEnvPtr(nullptr, 1));
        // Replaces the whole table, so a dispatcher called after this runs a recorder and draws
        // nothing.
        env->drawProcs = RecordingProcs();
    }
    // The slot reached, the status handed back and the detection tail.
    void ExpectCall(INT16 status, int slot, std::vector<long long> args) {
        // The dispatcher has already run as the first argument of this call, so gCall holds what
        // it passed on: DrawEllipse, for one, must return 103 and leave slot 3.
        EXPECT_EQ(status, 100 + slot);
        EXPECT_EQ(gCall.slot, slot);
        EXPECT_EQ(gCall.args, args) << "slot " << slot;
        // Without this reset, a dispatcher that reached no procedure could be checked against the
        // record of the call before it.
        gCall = {};
    }
    std::unique_ptr<DrawEnvironment, EnvDeleter> env;
    AreaInst area{};
    LineInst line{};
    FontInst font{};
    char extra[4] = "abc";
};

TEST_F(Dispatch, EveryDispatcherReachesItsSlotWithItsTail) {
    DrawEnvironment *e = env.get();
    const Rect32 r{1, 2, 3, 4};
    const Point32 p1{5, 6}, p2{7, 8};
    const INT16 pts[4] = {1, 2, 3, 4};
    // The expected addresses are taken once here; the rows below then list the arguments in the
    // order in which the procedure receives them, without the environment.
    const long long a = Arg(&area), l = Arg(&line), f = Arg(&font), x = Arg(extra);
    const long long rr = Arg(&r), pp1 = Arg(&p1), pp2 = Arg(&p2), ps = Arg(pts);

    ExpectCall(DrawLine(e, &line, 1, 2, 3, 4, 258, 1, 2, extra, 3), 0, {l, 1, 2, 3, 4, 258, 1, 2, x, 3});
    ExpectCall(DrawRect(e, &area, &line, 1, 2, 3, 4, 286, 0, 1, extra, 3), 1, {a, l, 1, 2, 3, 4, 286, 0, 1, x, 3});
    ExpectCall(DrawRoundedRect(e, &area, &line, &r, 9, 9, 1, 2, 3, nullptr, 0), 2,
               {a, l, rr, 9, 9, 1, 2, 3, 0, 0});
    // The series and group of -3 must arrive with their sign, not clipped to zero.
    ExpectCall(DrawEllipse(e, &area, &line, 1, 2, 3, 4, 259, -3, -3, extra, 3), 3,
               {a, l, 1, 2, 3, 4, 259, -3, -3, x, 3});
    ExpectCall(DrawSlice(e, &area, &line, &r, &p1, &p2, 40, 256, 2, 3, extra, 3), 4,
               {a, l, rr, pp1, pp2, 40, 256, 2, 3, x, 3});
    ExpectCall(DrawSliceFace(e, &area, &line, &r, &p1, 50, 40, 256, 2, 3, extra, 3), 5,
               {a, l, rr, pp1, 50, 40, 256, 2, 3, x, 3});
    ExpectCall(DrawSliceCrust(e, &area, &line, &r, &p1, &p2, 50, 40, 256, 2, 3, extra, 3), 6,
               {a, l, rr, pp1, pp2, 50, 40, 256, 2, 3, x, 3});
    ExpectCall(DrawSliceRing(e, &area, &line, &r, &p1, &p2, 50, 40, 256, 2, 3, extra, 3), 7,
               {a, l, rr, pp1, pp2, 50, 40, 256, 2, 3, x, 3});
    ExpectCall(DrawArc(e, &line, &r, &p1, &p2, 258, 1, 1, extra, 3), 8, {l, rr, pp1, pp2, 258, 1, 1, x, 3});
    // The closing 100 belongs to the dispatcher alone: the procedure's arguments end with the
    // length of the extra data, 3.
    ExpectCall(DrawPolygon(e, &area, &line, &font, 2, pts, 256, 4, 5, extra, 3, 100), 9,
               {a, l, f, 2, ps, 256, 4, 5, x, 3});
    // The null font must still take its place in the list, as a 0, or the later arguments would
    // shift.
    ExpectCall(DrawPolyline(e, &area, &line, nullptr, 2, pts, 258, 4, 5, extra, 3), 10,
               {a, l, 0, 2, ps, 258, 4, 5, x, 3});
}

TEST_F(Dispatch, TextAndColourDispatchers) {
    DrawEnvironment *e = env.get();
    Box16 box{10, 20, 30, 5};
    const Rect32 clip{0, 0, 9, 9};
    const char *text = "label";
    const INT16 spacing[1] = {3};
    const long long f = Arg(&font), t = Arg(text), b = Arg(&box), x = Arg(extra);
    ExpectCall(DrawPara(e, &font, &area, &line, &box, text, 5, 7, 0, extra, 3), 13,
               {f, Arg(&area), Arg(&line), b, t, 5, 7, 0, x, 3});
    ExpectCall(DrawRotLabel(e, &font, &box, text, extra, &box, 272, 0, 1, nullptr, 0), 14,
               {f, b, t, x, b, 272, 0, 1, 0, 0});
    // The character is compared by its code, widened like the other integers.
    ExpectCall(DrawCharacter(e, 4, 5, 'Q'), 15, {4, 5, 'Q'});
    ExpectCall(DrawExtText(e, 4, 5, 6, &clip, text, 5, spacing), 16, {4, 5, 6, Arg(&clip), t, 5, Arg(spacing)});
    ExpectCall(SetFontColors(e, &font), 17, {f});
    ExpectCall(SetAreaColors(e, &area), 18, {Arg(&area)});
    ExpectCall(SetLineColors(e, &line), 19, {Arg(&line)});
    ExpectCall(SetFont(e, &font, extra, &box), 20, {f, x, b});
    ExpectCall(GenericDrawFunction(e, extra, nullptr, &box, nullptr, &font), 21, {x, 0, b, 0, f});
}

// DrawLabel hands slot 11 a copy of the box fitted to the measured text;
// the caller's box stays as it was.
TEST_F(Dispatch, LabelsGoOutFittedToTheirText) {
    // Only slot 11 is exchanged in this copy; the other fields keep their recorders.
    DrawProcs p = env->drawProcs;
    // Static, because a lambda can become a plain function pointer only if it captures nothing.
    static Box16 seen;
    p.drawLabel = [](DrawEnvironment *, FontInst *, const Box16 *box, const char *, INT16 objectId, INT16,
                     INT16, void *, INT16) -> INT16 {
        // Copied by value, so the checks after the call don't depend on how long the box handed
        // over lives.
        seen = *box;
        return objectId;
    };
    env->drawProcs = p;
    const Rect32 dest{0, 0, 639, 479};  // the text is measured on the device
    DESetDestRect(env.get(), &dest);
    font.nSize = 300;
    font.nHJust = 0;
    font.nVJust = 0;
    // The box is 10 units wide, too narrow for the text, and starts 67 below the largest INT16.
    // The fitted right edge must stop at 32767 and not wrap round to a negative number.
    const Box16 box{32700, 5000, 32710, 4000};
    EXPECT_EQ(DrawLabel(env.get(), &font, &box, "wide text", 9, 0, 0, nullptr, 0), 9);
    EXPECT_EQ(seen.left, 32700);
    EXPECT_EQ(seen.right, 32767);
    EXPECT_EQ(seen.bottom, 4000);
    // The height depends on the measured font, so only its direction is checked: top lies above
    // bottom, with y growing upwards.
    EXPECT_GT(seen.top, seen.bottom);
    EXPECT_EQ(box.right, 32710);
}

// ---- The detection-only table --------------------------------------------

const DetNode *FirstNode(MEMHDL list) {
    // The list is one block, with its header in front and nodes found by byte offset from the
    // start; offset 0 means no node. The list must not be null, as the header is copied out
    // unchecked. New nodes go to the front, so this returns the latest one.
    DetListHeader h;
    std::memcpy(&h, list, sizeof h);
    return h.oFirst ? reinterpret_cast<const DetNode *>(reinterpret_cast<const BYTE *>(list) + h.oFirst) : nullptr;
}

class DryRun : public ::testing::Test {
protected:
    void SetUp() override {
        env.reset(AllocDrawEnvPtr(nullptr, 0));
        DESetDrawProcs(env.get(), 1);
        // The environment gets the address of the handle, so the first recorded node can set it;
        // until then it stays null, which the tests read as nothing recorded.
        DESetDetList(env.get(), &list);
    }
    void TearDown() override { FreeDetListHandle(&list); }
    std::unique_ptr<DrawEnvironment, EnvDeleter> env;
    MEMHDL list = nullptr;
    LineInst line{};
    AreaInst area{};
    FontInst font{};
};

TEST_F(DryRun, ObjectId9999RecordsNoNode) {
    DrawEnvironment *e = env.get();
    const INT16 pts[6] = {0, 0, 10, 0, 10, 10};
    EXPECT_EQ(DrawLine(e, &line, 0, 0, 10, 10, 9999, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(DrawPolygon(e, &area, &line, nullptr, 3, pts, 9999, 0, 0, nullptr, 0, 100), 0);
    EXPECT_EQ(DrawRect(e, &area, &line, 0, 10, 10, 0, 9999, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(list, nullptr);
    // Raster export records nothing either.
    env->nDrawProcsMode = 2;
    // The procedure is called directly with the ordinary id 5, so the mode is the only reason for
    // recording nothing.
    EXPECT_EQ(NOP_DrawLine(e, &line, 0, 0, 10, 10, 5, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(list, nullptr);
    env->nDrawProcsMode = 1;
    // The same line and id in mode 1 do leave a node, which shows that the empty results above
    // were not due to a list that never records.
    EXPECT_EQ(DrawLine(e, &line, 0, 0, 10, 10, 5, 0, 0, nullptr, 0), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FirstNode(list)->objectId, 5);
}

TEST_F(DryRun, NodesCarryTheTailAndTheShape) {
    DrawEnvironment *e = env.get();
    const char extra[5] = "ext!";
    // The corners are given right to left, x from 100 to -100, and the node must hold them sorted.
    // The length 5 counts the terminator, so the bytes stored right behind the node can be read as
    // a string.
    ASSERT_EQ(DrawRect(e, &area, &line, 100, -50, -100, 50, 286, 3, 4, const_cast<char *>(extra), 5), 0);
    const DetNode *n = FirstNode(list);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, kDetRect);
    EXPECT_EQ(n->series, 3);
    EXPECT_EQ(n->group, 4);
    EXPECT_EQ(n->extraLength, 5);
    EXPECT_STREQ(reinterpret_cast<const char *>(n + 1), "ext!");
    Rect32 shape;
    // The shape is raw bytes whose type follows from the node's kind, so it is copied into the
    // matching struct.
    std::memcpy(&shape, n->shape.raw, sizeof shape);
    EXPECT_EQ(shape.left, -100);   // ordered like the virtual rectangle
    EXPECT_EQ(shape.top, 50);

    // A negative id: lines keep it, slices record its absolute value.
    ASSERT_EQ(DrawLine(e, &line, 0, 0, 10, 10, -260, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(FirstNode(list)->objectId, -260);
    const Rect32 pie{-1000, 1000, 1000, -1000};
    const Point32 a{1000, 0}, b{0, 1000};
    ASSERT_EQ(DrawSlice(e, &area, &line, &pie, &a, &b, 0, -260, 0, 0, nullptr, 0), 0);
    // Fetched again after each drawing call, since the newest node is now another one and the
    // block may have moved.
    n = FirstNode(list);
    EXPECT_EQ(n->objectId, 260);
    EXPECT_EQ(n->kind, kDetSlice);
    SliceInfo s;
    std::memcpy(&s, n->shape.raw, sizeof s);
    // The points lie at 0 and 90 degrees on a circle around the origin. Slices keep degrees, while
    // the arc below keeps radians.
    EXPECT_EQ(s.endAngle, 90);

    // The title's paragraph records series 0 whatever series it is given.
    const Box16 box{0, 100, 100, 0};
    ASSERT_EQ(DrawPara(e, &font, &area, &line, &box, "Title", 5, 7, 0, nullptr, 0), 0);
    EXPECT_EQ(FirstNode(list)->series, 0);
    EXPECT_EQ(FirstNode(list)->pFont, &font);

    // An arc whose second point lies at a smaller angle ends a turn later.
    const Point32 at90{0, 1000}, at0{1000, 0};
    // From 90 degrees to 0: the end becomes 0 + 360, so the arc runs from pi/2 to 2 pi and its end
    // stays above its start.
    ASSERT_EQ(DrawArc(e, &line, &pie, &at90, &at0, 258, 0, 0, nullptr, 0), 0);
    WedgeInfo w;
    std::memcpy(&w, FirstNode(list)->shape.raw, sizeof w);
    EXPECT_NEAR(w.startAngle, M_PI / 2, 1e-12);
    EXPECT_NEAR(w.endAngle, 2 * M_PI, 1e-12);
}

TEST_F(DryRun, SliceFaceOfNoDepthFoldsOntoItself) {
    // The odd sizes put the centre at 0.5 and -0.5. Truncation gives 0 for both, where rounding
    // down would give -1 for y.
    const Rect32 pie{-1000, 1000, 1001, -1001};
    const Point32 edge{1000, 0};
    ASSERT_EQ(DrawSliceFace(env.get(), &area, &line, &pie, &edge, 0, 0, 256, 0, 0, nullptr, 0), 0);
    const DetNode *n = FirstNode(list);
    EXPECT_EQ(n->kind, kDetPolygon);
    PolyHandle poly = reinterpret_cast<PolyHandle>(n->shape.hPoly);
    // Must hold before the loop, which reads exactly four points into arrays of four.
    ASSERT_EQ(GetPolyPointCount(poly), 4);
    INT16 x[4], y[4];
    for (INT16 i = 0; i < 4; ++i) GetPolyPoint(&poly, i, &x[i], &y[i]);
    EXPECT_EQ(x[0], 0);   // the centre, halves truncated
    EXPECT_EQ(y[0], 0);
    // With no depth, the two further corners repeat the first two in reverse order, so the face
    // has no area.
    EXPECT_EQ(x[2], x[1]);
    EXPECT_EQ(y[2], y[1]);
    EXPECT_EQ(x[3], x[0]);
    EXPECT_EQ(y[3], y[0]);
}

TEST_F(DryRun, CrustsAtTheBackRecordNothing) {
    const Rect32 pie{-1000, 1000, 1000, -1000};
    // Both points have a positive y, at 45 and 135 degrees, so the wall between them is on the far
    // side of the pie.
    const Point32 right{700, 700}, left{-700, 700};
    EXPECT_EQ(DrawSliceCrust(env.get(), &area, &line, &pie, &right, &left, 100, 0, 256, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(list, nullptr);
    // The ring over the same angles does record, under the crust's kind, and its id of -256 is
    // stored as 256.
    EXPECT_EQ(DrawSliceRing(env.get(), &area, &line, &pie, &right, &left, 100, 50, -256, 0, 0, nullptr, 0), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FirstNode(list)->kind, kDetCrust);
    EXPECT_EQ(FirstNode(list)->objectId, 256);
}

}  // namespace
