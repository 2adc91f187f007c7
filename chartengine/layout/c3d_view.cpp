// The three-dimensional view: the whole-degree sine table, the sixteen
// preset views, view editing with its overflow check, and the wireframe
// preview of the frame cube.
#include <array>
#include <cstddef>
#include <cmath>
#include <cstring>

#include "drawenv.h"
#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_fixed.h"
#include "vz_layout.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "C3d_view";
// Sines of 0 to 90 degrees with both ends included, as WholeDegrees reads entry 90 for a right
// angle.
constexpr INT32 kEntries = 91;
constexpr REAL kRadiansPerDegree = 0.017453292519943295;
using vzcodes::kNoDetect;

using vzfixed::TruncToInt32;
using vzfixed::Wrap32;

// MatchViewAngles compares whole records byte by byte, so the members must stay packed: 12 REALs
// up to 96, three INT32 triples up to 132 and two INT16 pans up to 136.
static_assert(sizeof(View3D) == 136 && offsetof(View3D, EyePoint) == 96 && offsetof(View3D, CubeSize) == 108 &&
              offsetof(View3D, WallThickness) == 120 && offsetof(View3D, XPan) == 132 &&
              offsetof(View3D, YPan) == 134);

// One state for the module, not one per graph. wireModel and wireProjected hold the points of
// whichever view was last worked out, while bWireframeValid is kept in the graph.
vz3d::ModuleState gState = {nullptr, {}, {}, {}, 1, 1000, {}};

// ---- Presets ---------------------------------------------------------

struct PresetRow {
    INT32 cube[3];
    INT32 wall[3];
    // Three rows of three for turn and scale, then the translation in elements 9 to 11. Points are
    // multiplied in as row vectors.
    REAL matrix[12];
    INT32 eye[3];
    INT16 xPan, yPan;
};

constexpr INT16 kPresetCount = 16;
// Kept apart from the rows so that MatchXPan can search them directly. No value occurs twice, so a
// match names one preset. The entries for 0 and 3 must agree with the constants below.
constexpr INT16 kXPans[kPresetCount] = {400, -1056, -448, -96, 352, -1616, 96, 1696,
                                        -912, 128, 7136, 1328, -9984, -32, -416, 688};
constexpr INT16 kYPans[kPresetCount] = {588, 268, -3940, -756, 12, 1308, 172, 492,
                                        140, 3756, 764, 3420, 828, 12, -580, 460};

constexpr PresetRow kPreset0 = {{8000, 5424, 8000}, {500, 724, 600},
                                {2.519063, -1.364235, -1.828197, 0.0328761, 2.745589, -2.003553,
                                 2.279711, 1.467509, 2.048366, -600, -2100, 34675.36},
                                {-250, -2490, -60680}, 400, 588};
constexpr PresetRow kPreset3 = {{8000, 13000, 7200}, {100, 100, 100},
                                {3.121323, -2.024253, -2.701249, 0.0523482, 3.708351, -2.718532,
                                 3.373641, 1.815101, 2.540879, -350.1, -3100, 49160},
                                {-250, -2490, -23169}, -96, -756};

INT32 PresetEyeZ(int p) {
    switch (p) {
        case 3: case 9: case 11: return -23169;
        case 5: return -39697;
        case 7: return -55736;
        case 13: return -64473;
        default: return -60680;
    }
}

// The rows not given are preset 0 turned about the view's y axis (yaw) and
// then its x axis (pitch); a positive pitch looks at the cube from below.
constexpr REAL kTurns[kPresetCount][2] = {{0, 0},   {-15, 0},  {0, 60},   {0, 0},
                                          {15, 0},  {-30, 10}, {10, -10}, {30, 10},
                                          {-45, 0}, {0, 20},   {60, 0},   {-20, -20},
                                          {-60, 0}, {5, 5},    {0, -30},  {20, 20}};

// Turns columns a and b of each row in place, from a towards b: with c = 0 and s = 1 the pair (1,
// 0) becomes (0, 1). Both old values are read before either is written.
void TurnRows(REAL *m, int rows, int a, int b, REAL c, REAL s) {
    for (int r = 0; r < rows; ++r) {
        const REAL u = m[3 * r + a], v = m[3 * r + b];
        m[3 * r + a] = c * u - s * v;
        m[3 * r + b] = s * u + c * v;
    }
}

std::array<PresetRow, kPresetCount> BuildPresets() {
    std::array<PresetRow, kPresetCount> rows{};
    for (int p = 0; p < kPresetCount; ++p) {
        if (p == 3) {
            rows[p] = kPreset3;
            continue;
        }
        // Three rows are turned, not four, so preset 0's translation stays and the cube turns
        // about its model origin. Yaw has to come before pitch, as the two do not commute: preset
        // 5 takes -30 and then 10 degrees.
        PresetRow r = kPreset0;
        const REAL yaw = kTurns[p][0] * kRadiansPerDegree, pitch = kTurns[p][1] * kRadiansPerDegree;
        if (yaw != 0) TurnRows(r.matrix, 3, 0, 2, std::cos(yaw), std::sin(yaw));
        if (pitch != 0) TurnRows(r.matrix, 3, 1, 2, std::cos(pitch), std::sin(pitch));
        r.eye[2] = PresetEyeZ(p);
        r.xPan = kXPans[p];
        r.yPan = kYPans[p];
        rows[p] = r;
    }
    return rows;
}

const std::array<PresetRow, kPresetCount> &Presets() {
    static const std::array<PresetRow, kPresetCount> rows = BuildPresets();
    return rows;
}

// Sine and cosine of a whole number of degrees from the table; false for
// fractions, and for whole degrees before the table exists, which are then
// computed.
bool WholeDegrees(REAL d, REAL &sine, REAL &cosine) {
    const REAL *t = gState.rotationTable;
    // Infinities and NaN leave here too, and the limit keeps the cast to INT16 below exact.
    if (!t || d != std::trunc(d) || !(std::fabs(d) < 32768)) return false;
    INT32 n = static_cast<INT16>(d);
    // Adds just enough full turns: -90 becomes 270 and -360 becomes 0. The loop after it leaves
    // 360 alone, which falls into the default case and reads t[0] and t[90].
    if (n < 0) n += 360 * static_cast<INT32>(std::floor((359.0 - n) / 360.0));
    while (n > 360) n -= 360;
    // The other quadrants read the first one mirrored and negated. For 210 the case is 2, so the
    // sine is -t[30] = -0.5 and the cosine -t[60].
    switch (n / 90) {
        case 0: sine = t[n], cosine = t[90 - n]; break;
        case 1: sine = t[180 - n], cosine = -t[n - 90]; break;
        case 2: sine = -t[n - 180], cosine = -t[270 - n]; break;
        default: sine = -t[360 - n], cosine = t[n - 270]; break;
    }
    return true;
}

// ---- Matrix helpers --------------------------------------------------

enum Axis { kX = 0, kY = 1, kZ = 2 };

// Every one of the four rows turned about an axis by the angle of (c, s).
void RotateRows(REAL *m, Axis axis, REAL c, REAL s) {
    switch (axis) {
        case kX: TurnRows(m, 4, 1, 2, c, s); break;
        case kY: TurnRows(m, 4, 0, 2, c, s); break;
        case kZ: TurnRows(m, 4, 0, 1, c, s); break;
    }
}

void RotateDegrees(REAL *m, Axis axis, REAL degrees) { RotateRows(m, axis, CosDegrees(degrees), SinDegrees(degrees)); }

// A point through the whole REAL matrix.
void Apply(const REAL *m, const REAL p[3], REAL out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = p[0] * m[i] + p[1] * m[3 + i] + p[2] * m[6 + i] + m[9 + i];
}

// About a view axis through the view position of the model origin.
void RotateAboutViewAxis(REAL *m, Axis axis, REAL degrees) {
    // Subtracting the translation makes the fourth row zero, so the turn of all four rows cannot
    // move the model origin; this copy then puts it back.
    const REAL origin[3] = {m[9], m[10], m[11]};
    for (int i = 0; i < 3; ++i) m[9 + i] -= origin[i];
    RotateDegrees(m, axis, degrees);
    for (int i = 0; i < 3; ++i) m[9 + i] += origin[i];
}

void Translate(REAL *m, REAL dx, REAL dy, REAL dz, bool alongModel) {
    // Along the model the step is multiplied by the linear rows and so follows the cube's turn and
    // scale; otherwise it is added to the translation as it is.
    for (int i = 0; i < 3; ++i)
        m[9 + i] += alongModel ? dx * m[i] + dy * m[3 + i] + dz * m[6 + i] : (i == 0 ? dx : i == 1 ? dy : dz);
}

void ScaleLinear(REAL *m, REAL f) {
    for (int i = 0; i < 9; ++i) m[i] *= f;
}

// One edit of the view (the operation table of Customize3DView).
void ApplyOperation(Graph *graph, INT16 op, INT16 amount) {
    // Rotations take the amount in half degrees, so 30 turns by 15. modelAxisMode, switched by
    // operations 26 and 29, decides whether turns and shifts follow the cube's axes or the view's.
    // The resize operations get their axis from their number: 16 - 15 = 1 is y.
    View3DState &v = graph->view3D;
    REAL *m = v.transformMatrix;
    const REAL a = amount;
    const bool model = gState.modelAxisMode != 0;
    const Point3D32 origin{0, 0, 0};
    auto aboutModel = [&](INT32 dx, INT32 dy, INT32 dz, REAL degrees) {
        const Point3D32 d{dx, dy, dz};
        RotateViewAboutAxis(graph, &origin, &d, degrees);
    };
    auto pan = [](INT16 &p, REAL delta) { p = static_cast<INT16>(Wrap32(p + static_cast<INT32>(delta))); };
    switch (op) {
        case 0: model ? aboutModel(100, 0, 0, -a / 2) : RotateAboutViewAxis(m, kX, -a / 2); break;
        case 1: model ? aboutModel(0, 100, 0, -a / 2) : RotateAboutViewAxis(m, kY, a / 2); break;
        case 2: model ? aboutModel(0, 0, 100, -a / 2) : RotateAboutViewAxis(m, kZ, -a / 2); break;
        case 3: model ? aboutModel(100, 0, 0, a / 2) : RotateAboutViewAxis(m, kX, a / 2); break;
        case 4: model ? aboutModel(0, 100, 0, a / 2) : RotateAboutViewAxis(m, kY, -a / 2); break;
        case 5: model ? aboutModel(0, 0, 100, a / 2) : RotateAboutViewAxis(m, kZ, a / 2); break;
        case 6: Translate(m, -16 * a, 0, 0, model); break;
        case 9: Translate(m, 16 * a, 0, 0, model); break;
        case 7: Translate(m, 0, -16 * a, 0, model); break;
        case 10: Translate(m, 0, 16 * a, 0, model); break;
        case 8: Translate(m, 0, 0, -32 * a, model); break;
        case 11: Translate(m, 0, 0, 32 * a, model); break;
        case 12: case 13: case 14: ResizeCube(graph, static_cast<INT16>(op - 12), -16 * amount); break;
        case 15: case 16: case 17: ResizeCube(graph, static_cast<INT16>(op - 15), 16 * amount); break;
        case 18: case 19: case 20: ResizeWall(graph, static_cast<INT16>(op - 18), -8 * amount); break;
        case 21: case 22: case 23: ResizeWall(graph, static_cast<INT16>(op - 21), 8 * amount); break;
        case 24: pan(v.xPan, -8 * a); break;
        case 27: pan(v.xPan, 8 * a); break;
        case 25: pan(v.yPan, -8 * a); break;
        case 28: pan(v.yPan, 8 * a); break;
        case 26: gState.modelAxisMode = 1; break;
        case 29: gState.modelAxisMode = 0; break;
        // Operations 30 and 33 are reciprocal: amount 25 scales by 1.2 or by 1 / 1.2, so one
        // undoes the other up to rounding. 31 and 34 pair up alike, except where the eye meets a
        // limit.
        case 30: ScaleLinear(m, 1 + 0.008 * a); break;
        case 33:
            ScaleLinear(m, 1 / (1 + 0.008 * a));
            InitWireframe(graph);
            break;
        case 31: ScaleEyeDistance(graph, 1 + 0.04 * a); break;
        case 34: ScaleEyeDistance(graph, 1 / (1 + 0.04 * a)); break;
        case 35: ResetViewRotation(graph); break;
        default: break;  // 32 and unknown numbers: the check alone
    }
}

// The wireframe's points of the graph's view, projected.
void ProjectWireframe(Graph *graph) {
    // Needs wireModel filled by InitWireframe. It overwrites wireProjected, so a caller that still
    // needs the old points copies them first, as DrawWireframe does.
    for (INT16 i = 0; i < vz3d::kWirePoints; ++i) {
        Point3D32 p = gState.wireModel[i];
        Transform3DPointExact(graph, &p);
        Project3DPoint(graph, p.x, p.y, p.z, &gState.wireProjected[i]);
    }
}

// Pairs of indexes into the points InitWireframe lays out. Points 4, 5 and 6 occur in no edge:
// they are not drawn, yet they count in the range check and in the bounds.
constexpr INT16 kEdges[vz3d::kWireEdges][2] = {{0, 1},   {0, 2},   {0, 3},   {7, 3},   {1, 7},   {1, 8},
                                               {3, 9},   {9, 2},   {2, 8},   {10, 11}, {11, 12}, {12, 13},
                                               {13, 10}, {10, 14}, {11, 15}, {13, 16}, {14, 15}, {16, 14},
                                               {9, 16},  {15, 8},  {12, 7}};

}  // namespace

namespace vz3d {

ModuleState &State() { return gState; }

void ResetState() {
    // Carried across the reset, since a fresh state would lose the allocation that FreeRotation
    // has to release.
    REAL *table = gState.rotationTable;
    gState = ModuleState{};
    gState.rotationTable = table;
    gState.modelAxisMode = 1;
}

}  // namespace vz3d

namespace vzlayout {

const REAL *RotationTable() { return gState.rotationTable; }

}  // namespace vzlayout

extern "C" {

// A second call recomputes the table in place.
INT16 InitRotation(void) {
    // Bound to the state's pointer, so the allocation is stored there at once. If it fails the
    // pointer stays null, and SinDegrees and CosDegrees compute their values without a table.
    REAL *&table = gState.rotationTable;
    if (!table) table = static_cast<REAL *>(_AllocPtr(kEntries * static_cast<INT32>(sizeof(REAL)), kModule, __LINE__));
    if (!table) return 8;
    for (INT32 i = 0; i < kEntries; ++i) table[i] = std::sin(i * kRadiansPerDegree);
    return 0;
}

INT16 FreeRotation(void) {
    if (gState.rotationTable) _FreePtr(gState.rotationTable, kModule, __LINE__);
    gState.rotationTable = nullptr;
    return 0;
}

REAL SinDegrees(REAL d) {
    REAL sine, cosine;
    return WholeDegrees(d, sine, cosine) ? sine : std::sin(d * kRadiansPerDegree);
}

REAL CosDegrees(REAL d) {
    REAL sine, cosine;
    return WholeDegrees(d, sine, cosine) ? cosine : std::cos(d * kRadiansPerDegree);
}

// This and the next two turn the translation row as well, so the model swings about the view
// origin. RotateAboutViewAxis is the variant that holds the model origin still.
void RotateMatrixX(REAL *matrix, REAL degrees) {
    if (matrix) RotateDegrees(matrix, kX, degrees);
}
void RotateMatrixY(REAL *matrix, REAL degrees) {
    if (matrix) RotateDegrees(matrix, kY, degrees);
}
void RotateMatrixZ(REAL *matrix, REAL degrees) {
    if (matrix) RotateDegrees(matrix, kZ, degrees);
}

void SaveMatrix(Graph *graph, View3D *view) {
    if (!graph || !view) return;
    const View3DState &v = graph->view3D;
    std::memcpy(view->TransformMatrix, v.transformMatrix, sizeof view->TransformMatrix);
    std::memcpy(view->EyePoint, v.eyePoint, sizeof view->EyePoint);
    std::memcpy(view->CubeSize, v.cubeSize, sizeof view->CubeSize);
    std::memcpy(view->WallThickness, v.wallThickness, sizeof view->WallThickness);
    view->XPan = v.xPan;
    view->YPan = v.yPan;
}

void RestoreMatrix(Graph *graph, const View3D *view) {
    if (!graph || !view) return;
    View3DState &v = graph->view3D;
    std::memcpy(v.transformMatrix, view->TransformMatrix, sizeof v.transformMatrix);
    std::memcpy(v.eyePoint, view->EyePoint, sizeof v.eyePoint);
    std::memcpy(v.cubeSize, view->CubeSize, sizeof v.cubeSize);
    std::memcpy(v.wallThickness, view->WallThickness, sizeof v.wallThickness);
    v.xPan = view->XPan;
    v.yPan = view->YPan;
}

void GetViewAngle3D(View3D *view, INT16 preset) {
    if (!view || preset < 0 || preset >= kPresetCount) return;
    const PresetRow &r = Presets()[preset];
    std::memcpy(view->CubeSize, r.cube, sizeof r.cube);
    std::memcpy(view->WallThickness, r.wall, sizeof r.wall);
    std::memcpy(view->TransformMatrix, r.matrix, sizeof r.matrix);
    std::memcpy(view->EyePoint, r.eye, sizeof r.eye);
    view->XPan = r.xPan;
    view->YPan = r.yPan;
}

INT16 MatchViewAngles(const View3D *view) {
    if (!view) return -1;
    for (INT16 p = 0; p < kPresetCount; ++p) {
        View3D r;
        // Zeroed so that memcmp meets no undefined byte. The comparison is exact: a matrix element
        // off in its last bit matches no preset.
        std::memset(&r, 0, sizeof r);
        GetViewAngle3D(&r, p);
        if (std::memcmp(&r, view, sizeof r) == 0) return p;
    }
    return -1;
}

INT16 MatchXPan(INT16 xPan) {
    for (INT16 p = 0; p < kPresetCount; ++p)
        if (kXPans[p] == xPan) return p;
    return -1;
}

// Brings the axis onto the view's z axis, turns about z, then undoes the two aligning turns in
// reverse order. Both points go through the full matrix, so the axis runs from the first to the
// second; with the model origin as the first, as ApplyOperation passes it, the second is also the
// direction vector.
void RotateViewAboutAxis(Graph *graph, const Point3D32 *through, const Point3D32 *direction, REAL degrees) {
    if (!graph || !through || !direction) return;
    REAL *m = graph->view3D.transformMatrix;
    const REAL p[3] = {static_cast<REAL>(through->x), static_cast<REAL>(through->y), static_cast<REAL>(through->z)};
    REAL pv[3];
    Apply(m, p, pv);
    // From here the first point maps to the view origin, so turning all four rows leaves it in
    // place. The last loop adds its position back.
    for (int i = 0; i < 3; ++i) m[9 + i] -= pv[i];
    const REAL d[3] = {static_cast<REAL>(direction->x), static_cast<REAL>(direction->y),
                       static_cast<REAL>(direction->z)};
    REAL dv[3];
    Apply(m, d, dv);
    const REAL dyz = std::sqrt(dv[1] * dv[1] + dv[2] * dv[2]);
    const REAL len = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
    // A direction the view flattens to nothing has no axis to turn about.
    if (len > 0) {
        // This turn clears the y part and the next one the x part, leaving (0, 0, len). For dv =
        // (0, 3, 4), dyz is 5 and c and s are 0.8 and 0.6, so y = 2.4 - 2.4 = 0 and z = 1.8 + 3.2
        // = 5. With dyz 0 the axis already lies along x, and the test avoids a division by 0.
        if (dyz > 0) RotateRows(m, kX, dv[2] / dyz, dv[1] / dyz);
        RotateRows(m, kY, dyz / len, dv[0] / len);
        RotateDegrees(m, kZ, degrees);
        RotateRows(m, kY, dyz / len, -dv[0] / len);
        if (dyz > 0) RotateRows(m, kX, dv[2] / dyz, -dv[1] / dyz);
    }
    for (int i = 0; i < 3; ++i) m[9 + i] += pv[i];
}

void ResetViewRotation(Graph *graph) {
    if (!graph) return;
    REAL *m = graph->view3D.transformMatrix;
    // i % 4 picks elements 0, 4 and 8, the diagonal of the linear part. Any scale goes along with
    // the turn; the translation stays.
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

// Moves the eye and the model's z translation by one ratio: an eye at -40000 with factor 1.04 goes
// to -41600 and tz is multiplied by 1.04. When the eye is held at a limit, tz follows the ratio
// really applied, target / old.
void ScaleEyeDistance(Graph *graph, REAL factor) {
    if (!graph) return;
    INT32 &eye = graph->view3D.eyePoint[2];
    REAL &tz = graph->view3D.transformMatrix[11];
    const INT32 old = eye;
    const INT32 n = TruncToInt32(old * factor);
    INT32 target = n;
    if (n > vz3d::kNearestEye) target = vz3d::kNearestEye;
    if (n < vz3d::kFarthestEye) target = vz3d::kFarthestEye;
    if (target == n)
        tz *= factor;
    else if (old != 0)  // an eye at 0 (a bad file) has no ratio to follow
        tz *= static_cast<REAL>(target) / old;
    eye = target;
}

void ResizeCube(Graph *graph, INT16 axis, INT32 delta) {
    if (!graph || axis < 0 || axis > 2) return;
    View3DState &v = graph->view3D;
    const int64_t n = static_cast<int64_t>(v.cubeSize[axis]) + delta;
    // The cube must stay larger than its wall, which keeps the inner length used by InitWireframe
    // above zero. A cube of 8000 with a wall of 500 refuses -7500 and takes -7499; after a refusal
    // the old size stands.
    if (v.wallThickness[axis] < n && n < 32767) v.cubeSize[axis] = static_cast<INT32>(n);
    InitWireframe(graph);
}

void ResizeWall(Graph *graph, INT16 axis, INT32 delta) {
    if (!graph || axis < 0 || axis > 2) return;
    View3DState &v = graph->view3D;
    const int64_t n = static_cast<int64_t>(v.wallThickness[axis]) + delta;
    if (0 < n && n < 4095) {
        v.wallThickness[axis] = static_cast<INT32>(n);
        // The cube grows by as much as its wall, so the inner length, cube less wall, stays the
        // same.
        v.cubeSize[axis] = Wrap32(static_cast<int64_t>(v.cubeSize[axis]) + delta);
    }
    InitWireframe(graph);
}

// Returns 1 if all wireframe points still pass the range check after the edit; otherwise it puts
// the matrix, cube and walls back and returns 0. The copies must be taken before ApplyOperation,
// which writes straight into the graph.
INT16 Customize3DView(Graph *graph, INT16 operation, INT16 amount) {
    if (!graph) return 0;
    View3DState &v = graph->view3D;
    REAL matrix[12];
    INT32 cube[3], wall[3];
    std::memcpy(matrix, v.transformMatrix, sizeof matrix);
    std::memcpy(cube, v.cubeSize, sizeof cube);
    std::memcpy(wall, v.wallThickness, sizeof wall);
    ApplyOperation(graph, operation, amount);
    if (CheckWireframe(graph)) return 1;
    std::memcpy(v.transformMatrix, matrix, sizeof matrix);
    std::memcpy(v.cubeSize, cube, sizeof cube);
    std::memcpy(v.wallThickness, wall, sizeof wall);
    return 0;
}

void InitWireframe(Graph *graph) {
    if (!graph) return;
    const View3DState &v = graph->view3D;
    // Coordinates start at the inner corner, so X, Y and Z are cube sizes less walls, and the
    // outer faces in x and y are negative. Preset 0 gives X = 8000 - 500 = 7500, and point 4
    // overshoots that by a tenth, at 8250. kEdges relies on the order of the points.
    const int64_t X = static_cast<int64_t>(v.cubeSize[0]) - v.wallThickness[0];
    const int64_t Y = static_cast<int64_t>(v.cubeSize[1]) - v.wallThickness[1];
    const int64_t Z = static_cast<int64_t>(v.cubeSize[2]) - v.wallThickness[2];
    const int64_t wx = -static_cast<int64_t>(v.wallThickness[0]), wy = -static_cast<int64_t>(v.wallThickness[1]);
    const int64_t wz = v.wallThickness[2] + Z;
    const int64_t pts[vz3d::kWirePoints][3] = {
        {0, 0, Z},   {X, 0, Z},  {0, Y, Z},  {0, 0, 0},
        {TruncToInt32(1.1 * static_cast<REAL>(X)), 0, Z},
        {0, TruncToInt32(1.1 * static_cast<REAL>(Y)), Z},
        {0, 0, TruncToInt32(-0.1 * static_cast<REAL>(Z))},
        {X, 0, 0},   {X, Y, Z},  {0, Y, 0},  {wx, wy, wz}, {X, wy, wz}, {X, wy, 0},
        {wx, wy, 0}, {wx, Y, wz}, {X, Y, wz}, {wx, Y, 0}};
    for (INT16 i = 0; i < vz3d::kWirePoints; ++i)
        gState.wireModel[i] = {Wrap32(pts[i][0]), Wrap32(pts[i][1]), Wrap32(pts[i][2])};
}

INT16 CheckWireframe(Graph *graph) {
    if (!graph) return 0;
    // Rebuilt first, so that the check sees the sizes the graph has now. The loop ends at the
    // first point out of range.
    InitWireframe(graph);
    for (INT16 i = 0; i < vz3d::kWirePoints; ++i) {
        Point3D32 p = gState.wireModel[i];
        if (!Check3DPointRange(graph, &p)) return 0;
    }
    return 1;
}

void ClearWireframe(Graph *graph) {
    if (graph) graph->view3D.bWireframeValid = 0;
}

// Under pen mode 1 the raster device XORs lines with their colour: the old
// edges, drawn again where they were, are erased, and the white pen shows
// the new ones inverted against whatever lies under them.
INT16 DrawWireframe(DrawEnvironment *env, Graph *graph, INT16 keep) {
    if (!env || !graph) return 0;
    View3DState &v = graph->view3D;
    if (keep == 0) v.bWireframeValid = 0;
    gState.wireLine.nWidth = dvScaleWidth(env, 1);
    gState.wireLine.color.red = gState.wireLine.color.green = gState.wireLine.color.blue = 0xFFFF;
    DESetPenMode(env, 1);
    // While the flag stands, wireModel is used as the last edit left it; Customize3DView has it
    // rebuilt through CheckWireframe.
    if (!v.bWireframeValid) InitWireframe(graph);
    Point2D previous[vz3d::kWirePoints];
    // Copied before ProjectWireframe overwrites the points, because erasing needs exactly the ends
    // that were drawn last time.
    std::memcpy(previous, gState.wireProjected, sizeof previous);
    ProjectWireframe(graph);
    for (const auto &e : kEdges) {
        if (v.bWireframeValid)
            DrawLine(env, &gState.wireLine, previous[e[0]].x, previous[e[0]].y, previous[e[1]].x, previous[e[1]].y,
                     kNoDetect, 0, 0, nullptr, 0);
        const Point2D &a = gState.wireProjected[e[0]], &b = gState.wireProjected[e[1]];
        DrawLine(env, &gState.wireLine, a.x, a.y, b.x, b.y, kNoDetect, 0, 0, nullptr, 0);
    }
    v.bWireframeValid = 1;
    return DESetPenMode(env, 0);
}

INT16 GetWireFrameBounds(Graph *graph, Rect32 *bounds) {
    if (!graph || !bounds) return 0;
    // While the flag stands, the points last projected are used. Otherwise they are worked out
    // here, and the flag stays clear because nothing has been drawn.
    if (!graph->view3D.bWireframeValid) {
        InitWireframe(graph);
        ProjectWireframe(graph);
    }
    // Starts inside out, left at the high limit and right at the low one, so that the points pull
    // the sides to themselves. Top is the larger y.
    Rect32 r{16383, -16383, -16383, 16383};
    for (const Point2D &p : gState.wireProjected) {
        if (p.x < r.left) r.left = p.x;
        if (p.x > r.right) r.right = p.x;
        if (p.y > r.top) r.top = p.y;
        if (p.y < r.bottom) r.bottom = p.y;
    }
    *bounds = r;
    return 1;
}

}  // extern "C"
