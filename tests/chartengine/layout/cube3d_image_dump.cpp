// Exports the frame cube of a 3D bar chart in view preset 0 as a 640 x 480
// BMP with one wall colour shaded face by face, and writes beside it the
// view, the cube colour and the virtual-to-device mapping;
// check_cube3d_image.py projects the faces itself in double precision and
// finds each face's shade inside it.
#include <cstdio>
#include <cstring>
#include <string>

#include "../types2d/image_dump.h"
#include "drawenv.h"
#include "graph.h"
#include "vz_3d.h"

namespace {

constexpr INT16 kSeries = 3, kGroups = 4;
constexpr UINT16 kWall[3] = {0xC8C8, 0x9696, 0x6464};

INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column < 0 || row >= kSeries || column >= kGroups) return 0;
    *value = 10 + 7 * row + column;
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "cube3d_image_dump", &dir)) return 2;
    Graph *graph = imagedump::NewHostGraph("3D.Bars", kSeries, kGroups, Value);
    if (!graph) return 1;
    graph->LObj.nEngineClass = 3;
    View3D view;
    std::memset(&view, 0, sizeof view);
    GetViewAngle3D(&view, 0);
    RestoreMatrix(graph, &view);
    graph->view3D.bSingleWallColor = 1;
    graph->objLines[29] = AllocLineInst();
    if (!imagedump::WhiteBackground(graph) ||
        !imagedump::PlainArea(graph->objAreas[28], kWall[0], kWall[1], kWall[2]) || !graph->objLines[29])
        return 1;
    imagedump::Paint(graph->objLines[29]->color, 0, 0, 0, true);

    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "matrix");
    for (REAL m : view.TransformMatrix) std::fprintf(f, " %.17g", m);
    std::fprintf(f, "\neye %d %d %d\ncube %d %d %d\nwall %d %d %d\npan %d %d\n", view.EyePoint[0],
                 view.EyePoint[1], view.EyePoint[2], view.CubeSize[0], view.CubeSize[1], view.CubeSize[2],
                 view.WallThickness[0], view.WallThickness[1], view.WallThickness[2], view.XPan, view.YPan);
    std::fprintf(f, "colour %d %d %d\n", kWall[0], kWall[1], kWall[2]);
    // Where two virtual corners land on the 640 x 480 device.
    DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
    const Rect32 dest{0, 0, 639, 479};
    DESetDestRect(env, &dest);
    Rect32 virt{};
    DEGetVirtRect(env, &virt);
    Rect32 device = virt;
    vdRect(env, &device);
    std::fprintf(f, "map %d %d %d %d %d %d %d %d\n", virt.left, virt.top, virt.right, virt.bottom, device.left,
                 device.top, device.right, device.bottom);
    std::fclose(f);
    FreeDrawEnvPtr(env);
    // The cube alone: no risers in front of the faces the check looks into.
    vz3d::DriverSeams seams = vz3d::ReplaceDriverSeams({});
    seams.risers = [](DrawEnvironment *, Graph *, DataAccess *) -> INT16 { return 0; };
    vz3d::ReplaceDriverSeams(seams);
    const INT16 status = ExportBMP(graph, (dir + "/cube.bmp").c_str(), 640, 480);
    FreeGraphPtr(graph);
    return status == 0 ? 0 : 1;
}
