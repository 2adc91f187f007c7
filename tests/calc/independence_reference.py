"""Reference for exception highlighting by independence.

Reads grids from the file named by the first argument: a line "rows columns
threshold", then one line of values (floats in C's %a form, or nan) per
row. For each grid it prints the residuals (value minus scipy's expected
frequency, cells without a number counting 0 and keeping residual 0), the
threshold deviation and the flags (1 high, 2 low, 0 none), one line each.
"""
import math
import sys

import numpy as np
from scipy.stats.contingency import expected_freq


def main():
    with open(sys.argv[1]) as f:
        words = f.read().split()
    at = 0
    while at < len(words):
        rows, columns, threshold = int(words[at]), int(words[at + 1]), float.fromhex(words[at + 2])
        at += 3
        values = np.array([float.fromhex(w) for w in words[at:at + rows * columns]]).reshape(rows, columns)
        at += rows * columns
        numbers = np.nan_to_num(values, nan=0.0)
        residuals = np.where(np.isnan(values), 0.0, numbers - expected_freq(numbers))
        effective = np.count_nonzero(numbers.any(axis=1)) * np.count_nonzero(numbers.any(axis=0))
        deviation = math.sqrt((residuals ** 2).sum() / (effective - 1)) * threshold
        flags = np.where(residuals > deviation, 1, np.where(residuals < -deviation, 2, 0))
        print(" ".join(float(r).hex() for r in residuals.flat))
        print(float(deviation).hex())
        print(" ".join(str(int(v)) for v in flags.flat))


main()
