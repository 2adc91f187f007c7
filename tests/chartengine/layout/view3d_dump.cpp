// Writes the 136-byte view records of all sixteen presets, one after the
// other, to the file named by the first argument, for the independent
// reader in check_view3d.py.
#include <cstdio>
#include <cstring>

#include "kx_vzsdk.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: view3d_dump FILE\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    for (INT16 p = 0; p < 16; ++p) {
        View3D v;
        std::memset(&v, 0, sizeof v);
        GetViewAngle3D(&v, p);
        if (std::fwrite(&v, sizeof v, 1, out) != 1) return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
