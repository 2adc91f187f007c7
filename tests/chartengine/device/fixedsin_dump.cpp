// Prints FixedSin for every whole degree of one turn, "degree value" a line.
#include <cstdio>

#include "kx_vzsdk.h"

int main() {
    for (int d = 0; d < 360; ++d) std::printf("%d %d\n", d, static_cast<int>(FixedSin(static_cast<INT16>(d))));
    return 0;
}
