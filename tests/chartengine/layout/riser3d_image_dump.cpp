// Exports a 4-series by 5-group chart of each 3D type that has risers as a
// 640 x 480 GIF, auto-fitted, with known colours for the cube's faces and
// for the series, and writes those colours beside them;
// check_riser3d_image.py decodes the images and looks for the colours and
// for a picture that fills the page.
#include <cstdio>
#include <string>

#include "../types2d/image_dump.h"
#include "drawenv.h"
#include "graph.h"
#include "vz_3d.h"

namespace {

constexpr INT16 kSeries = 4, kGroups = 5;
constexpr UINT16 kSeriesColours[kSeries][3] = {
    {0x3333, 0x6666, 0xCCCC}, {0xDDDD, 0x3333, 0x1111}, {0x1111, 0x9999, 0x2222}, {0xEEEE, 0xBBBB, 0x0000}};
// The floor, left wall and back wall, each face of a part its own grey.
constexpr UINT16 kFaceGreys[3][3] = {{0x9090, 0x9090, 0x9090}, {0xB0B0, 0xB0B0, 0xB0B0}, {0xD0D0, 0xD0D0, 0xD0D0}};

// Values that rise and fall, all positive: every riser and wall has height.
INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column < 0 || row >= kSeries || column >= kGroups) return 0;
    *value = 20 + 10 * row + ((row + column) % 3) * 15;
    return 1;
}

// The 3D look of the type in view preset 1, or false.
bool Look(Graph *graph, const std::string &type) {
    for (INT16 entry = 0; entry < vz3d::kTypes3D; ++entry) {
        if (SetGraphPresetType(graph, 0, entry) != 1 || type != GetGraphTypeName(graph)) continue;
        INT16 view = 1;
        if (SetGraphAttrSL(graph, nullptr, 336, &view) != 1) return false;
        for (INT16 part = 0; part < 3; ++part)
            for (INT16 face = 0; face < 3; ++face)
                if (SetObjectAttr(graph, static_cast<INT16>((part == 0 ? 521 : part == 1 ? 528 : 537) + face), -3,
                                  -3, 464, const_cast<UINT16 *>(kFaceGreys[face])) != 1)
                    return false;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "riser3d_image_dump", &dir)) return 2;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    for (const UINT16 *c : kSeriesColours) std::fprintf(f, "series %d %d %d\n", c[0] >> 8, c[1] >> 8, c[2] >> 8);
    for (const UINT16 *c : kFaceGreys) std::fprintf(f, "wall %d %d %d\n", c[0] >> 8, c[1] >> 8, c[2] >> 8);
    int failed = 0;
    for (INT16 t = 0; t < vz3d::kTypes3D; ++t) {
        if (t == 14) continue;  // the scatter chart has no risers
        const std::string type = vz3d::kTypeTable3D[t].name;
        Graph *graph = imagedump::NewHostGraph("Bars", kSeries, kGroups, Value);
        if (!graph || !Look(graph, type) || !imagedump::WhiteBackground(graph) ||
            !imagedump::PaintSeries(graph, kSeriesColours, kSeries)) {
            std::fprintf(stderr, "riser3d_image_dump: %s cannot be set up\n", type.c_str());
            if (graph) FreeGraphPtr(graph);
            return 1;
        }
        // Plain colours: by series, no shading, every face its own grey.
        graph->ColorMode3D() = 1;
        graph->view3D.bRiserShade = 0;
        graph->view3D.bSingleWallColor = 0;
        graph->view3D.bAutoFit = 1;
        const std::string file = type.substr(3) + ".gif";
        const INT16 status = ExportGIF(graph, (dir + "/" + file).c_str(), 640, 480, 0, 0, nullptr, 1);
        if (status != 0) {
            std::fprintf(stderr, "riser3d_image_dump: %s: export status %d\n", type.c_str(), status);
            failed = 1;
        }
        std::fprintf(f, "chart %s %s\n", type.c_str(), file.c_str());
        FreeGraphPtr(graph);
    }
    std::fclose(f);
    return failed;
}
