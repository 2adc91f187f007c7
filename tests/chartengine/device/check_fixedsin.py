"""Compares the engine's sine table with one computed here: sin(d degrees)
x 65536 truncated toward zero, entry 30 being 32768 and entry 330 -32767."""
import math
import subprocess
import sys


def expected():
    table = [math.trunc(math.sin(math.radians(d)) * 65536.0) for d in range(360)]
    table[30] = 32768
    table[330] = -32767
    return table


def main(dump_program):
    out = subprocess.run([dump_program], check=True, capture_output=True, text=True).stdout
    got = {}
    for line in out.split("\n"):
        if line.strip():
            degree, value = line.split()
            got[int(degree)] = int(value)
    want = expected()
    bad = [(d, got.get(d), want[d]) for d in range(360) if got.get(d) != want[d]]
    for d, g, w in bad:
        print(f"degree {d}: engine {g}, expected {w}")
    # The fixed points the table must hold whatever the library's sine does.
    for d, w in ((0, 0), (90, 65536), (150, 32767), (180, 0), (210, -32768), (270, -65536)):
        if got.get(d) != w:
            print(f"degree {d}: engine {got.get(d)}, required {w}")
            bad.append(d)
    print(f"{360 - len(bad)} of 360 entries agree")
    return 1 if bad or len(got) != 360 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
