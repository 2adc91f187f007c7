"""Decodes the preset view records view3d_dump writes, field by field with
struct at the documented offsets (little-endian, packed): matrix at 0, eye
point at 96, cube size at 108, wall thickness at 120, pans at 132 and 134."""
import os
import struct
import subprocess
import sys
import tempfile

RECORD = 136
EYE_Z = {3: -23169, 9: -23169, 11: -23169, 5: -39697, 7: -55736, 13: -64473}
X_PANS = [400, -1056, -448, -96, 352, -1616, 96, 1696, -912, 128, 7136, 1328, -9984, -32, -416, 688]
Y_PANS = [588, 268, -3940, -756, 12, 1308, 172, 492, 140, 3756, 764, 3420, 828, 12, -580, 460]
GIVEN = {
    0: ((8000, 5424, 8000), (500, 724, 600),
        (2.519063, -1.364235, -1.828197, 0.0328761, 2.745589, -2.003553,
         2.279711, 1.467509, 2.048366, -600, -2100, 34675.36)),
    3: ((8000, 13000, 7200), (100, 100, 100),
        (3.121323, -2.024253, -2.701249, 0.0523482, 3.708351, -2.718532,
         3.373641, 1.815101, 2.540879, -350.1, -3100, 49160)),
}


def decode(r):
    return {
        "matrix": struct.unpack_from("<12d", r, 0),
        "eye": struct.unpack_from("<3i", r, 96),
        "cube": struct.unpack_from("<3i", r, 108),
        "wall": struct.unpack_from("<3i", r, 120),
        "pans": struct.unpack_from("<2h", r, 132),
    }


def main():
    fd, path = tempfile.mkstemp(suffix=".bin")
    os.close(fd)
    try:
        subprocess.run([sys.argv[1], path], check=True)
        data = open(path, "rb").read()
    finally:
        os.unlink(path)
    assert len(data) == 16 * RECORD, len(data)
    for p in range(16):
        v = decode(data[p * RECORD:(p + 1) * RECORD])
        assert v["eye"] == (-250, -2490, EYE_Z.get(p, -60680)), (p, v["eye"])
        assert v["pans"] == (X_PANS[p], Y_PANS[p]), (p, v["pans"])
        if p in GIVEN:
            cube, wall, matrix = GIVEN[p]
            assert v["cube"] == cube, (p, v["cube"])
            assert v["wall"] == wall, (p, v["wall"])
            assert v["matrix"] == matrix, (p, v["matrix"])
        # Every linear part is a turned copy of a scaled rotation: rows keep
        # the lengths of preset 0's (or preset 3's) rows.
        base = GIVEN[3 if p == 3 else 0][2]
        for r in range(3):
            got = sum(x * x for x in v["matrix"][3 * r:3 * r + 3])
            want = sum(x * x for x in base[3 * r:3 * r + 3])
            assert abs(got - want) < 1e-9 * want, (p, r, got, want)
    print("16 view records decoded")


if __name__ == "__main__":
    main()
