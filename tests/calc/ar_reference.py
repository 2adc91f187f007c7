"""Reference for the autoregressive forecaster.

Reads one series a line (floats in C's %a form) from the file named by the
first argument. For each it prints three lines: the coefficients statsmodels'
Burg estimate gives the series, those it gives the reversed series (order
ceil(n/2), no demeaning), and the prediction of every value made from those
coefficients: values from position n - h on forwards from the values before
them, earlier ones backwards from the values after them, a lag outside the
series counting 0.
"""
import sys

import numpy as np
from statsmodels.regression.linear_model import burg


def predict(coefficients, lags):
    return sum(c * v for c, v in zip(coefficients, lags))


def main():
    with open(sys.argv[1]) as f:
        lines = [line.split() for line in f if line.strip()]
    for words in lines:
        x = np.array([float.fromhex(w) for w in words])
        n = len(x)
        h = (n + 1) // 2
        forward, _ = burg(x, order=h, demean=False)
        backward, _ = burg(x[::-1].copy(), order=h, demean=False)
        out = []
        for i in range(n):
            if i >= n - h:
                lags = [x[i - 1 - j] if i - 1 - j >= 0 else 0.0 for j in range(h)]
                out.append(predict(forward, lags))
            else:
                lags = [x[i + 1 + j] if i + 1 + j < n else 0.0 for j in range(h)]
                out.append(predict(backward, lags))
        for row in (forward, backward, out):
            print(" ".join(float(v).hex() for v in row))


main()
