"""Checks the engine's least-squares, correlation and spline routines (run
through fit_dump) against numpy and scipy on seeded random data, to a
relative 1e-9."""
import subprocess
import sys

import numpy as np
from scipy.interpolate import CubicSpline

RTOL = 1e-9
BASES = {
    "line": lambda x: np.column_stack([x, np.ones_like(x)]),
    "quad": lambda x: np.column_stack([x * x, x, np.ones_like(x)]),
    "recip": lambda x: np.column_stack([1 / x, np.ones_like(x)]),
    "zero": lambda x: np.column_stack([x, np.zeros_like(x), np.ones_like(x)]),
}


def poly(ma):
    return lambda x: np.column_stack([x ** k for k in range(ma)])


def close(got, want, scale=None):
    scale = np.maximum(np.abs(want), 1.0 if scale is None else scale)
    return np.all(np.abs(np.asarray(got) - want) <= RTOL * scale)


def main(program):
    rng = np.random.default_rng(20261215)
    script, checks = [], []

    def pairs(x, y):
        return "".join(f"{a!r} {b!r}\n" for a, b in zip(x, y))

    # Least squares: noisy samples of each basis, the x spread over a range
    # that keeps 1/x and the powers well conditioned.
    fits = []
    for name, ma in [("line", 2), ("quad", 3), ("recip", 2), ("zero", 3), ("poly", 4), ("poly", 2)]:
        for n in (ma, 7, 40):
            x = np.sort(rng.uniform(0.5, 6.0, n))
            y = rng.normal(0, 1, n) + 3 * np.sin(x)
            script.append(f"svdfit {name} {ma} {n}\n" + pairs(x, y))
            fits.append((name, ma, x, y))
    # Exactly collinear points: chisq 0 within rounding.
    x = np.arange(1.0, 9.0)
    script.append("svdfit line 2 8\n" + pairs(x, 2.5 * x - 4))
    fits.append(("line", 2, x, 2.5 * x - 4))

    corrs = []
    for n in (2, 5, 50):
        x, y = rng.normal(0, 3, n), rng.normal(0, 3, n)
        y = y + 0.7 * x
        corrs.append((x, y, np.corrcoef(x, y)[0, 1]))
    corrs.append((np.full(6, 2.0), rng.normal(size=6), 1.0))   # constant x
    corrs.append((rng.normal(size=6), np.full(6, -1.0), 1.0))  # constant y
    for x, y, _ in corrs:
        script.append(f"corr {len(x)}\n" + pairs(x, y))

    splines = []
    for ends in ("natural", "clamped"):
        for n in (3, 6, 12):
            x = np.cumsum(rng.uniform(0.2, 1.5, n))
            y = rng.normal(0, 2, n)
            slopes = (rng.normal(), rng.normal()) if ends == "clamped" else (1e30, 1e30)
            queries = np.concatenate([x, (x[:-1] + x[1:]) / 2, [x[0] - 0.7, x[-1] + 0.9]])
            bc = "natural" if ends == "natural" else ((1, slopes[0]), (1, slopes[1]))
            want = CubicSpline(x, y, bc_type=bc, extrapolate=True)(queries)
            splines.append((ends, n, want, y))
            script.append(f"spline {n} {slopes[0]!r} {slopes[1]!r} {len(queries)}\n" + pairs(x, y)
                          + "".join(f"{q!r}\n" for q in queries))

    out = subprocess.run([program], input="".join(script), capture_output=True, text=True, check=True)
    lines = out.stdout.splitlines()
    failures = []
    at = 0
    for name, ma, x, y in fits:
        fields = lines[at].split()
        at += 1
        status, got = int(fields[0]), np.array(list(map(float, fields[1:])))
        basis = BASES[name] if name in BASES else poly(ma)
        a, *_ = np.linalg.lstsq(basis(x), y, rcond=1e-5)
        chisq = float(np.sum((y - basis(x) @ a) ** 2))
        label = f"svdfit {name} ma={ma} n={len(x)}"
        if status != 0:
            failures.append(f"{label}: status {status}")
        elif not close(got[:ma], a, np.max(np.abs(a))):
            failures.append(f"{label}: a {got[:ma]} != {a}")
        elif not close(got[ma], chisq, np.sum(y * y)):
            failures.append(f"{label}: chisq {got[ma]} != {chisq}")
        if name == "zero" and status == 0 and got[1] != 0.0:
            failures.append(f"{label}: the zero basis got coefficient {got[1]}")
    for x, y, want in corrs:
        got = float(lines[at])
        at += 1
        if not close(got, want):
            failures.append(f"corr n={len(x)}: {got} != {want}")
    for ends, n, want, y in splines:
        for q, w in enumerate(want):
            status, got = lines[at].split()
            at += 1
            if int(status) != 0 or not close(float(got), w, np.max(np.abs(y))):
                failures.append(f"spline {ends} n={n} query {q}: {status} {got} != {w}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
