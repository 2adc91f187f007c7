// Runs the exported least-squares and spline routines on cases read from
// standard input and prints their answers with full precision, for
// check_fit_reference.py to compare with numpy and scipy.
//   svdfit BASIS MA N, then N lines "x y"  -> "status a1 .. aMA chisq"
//   corr N, then N lines "x y"             -> "r"
//   spline N YP1 YPN M, then N knots "x y" and M query x -> "status y" per query
// BASIS: line (x, 1), quad (x^2, x, 1), recip (1/x, 1), poly (1, x, ...),
// zero (x, 0, 1): a basis function zero at every point.
#include <cstdio>
#include <cstring>
#include <vector>

#include "c2d_fit.h"

namespace {

void Line(REAL x, REAL *f, INT16) { f[1] = x, f[2] = 1; }
void Quad(REAL x, REAL *f, INT16) { f[1] = x * x, f[2] = x, f[3] = 1; }
void Recip(REAL x, REAL *f, INT16) { f[1] = 1 / x, f[2] = 1; }
void Poly(REAL x, REAL *f, INT16 ma) {
    f[1] = 1;
    for (INT16 j = 2; j <= ma; ++j) f[j] = f[j - 1] * x;
}
void Zero(REAL x, REAL *f, INT16) { f[1] = x, f[2] = 0, f[3] = 1; }

FitBasisProc BasisOf(const char *name) {
    static const struct {
        const char *name;
        FitBasisProc proc;
    } kBases[] = {{"line", Line}, {"quad", Quad}, {"recip", Recip}, {"poly", Poly}, {"zero", Zero}};
    for (const auto &b : kBases)
        if (std::strcmp(b.name, name) == 0) return b.proc;
    return nullptr;
}

bool ReadPairs(int n, std::vector<REAL> &x, std::vector<REAL> &y) {
    x.assign(n + 1, 0);
    y.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i)
        if (std::scanf("%lf %lf", &x[i], &y[i]) != 2) return false;
    return true;
}

}  // namespace

int main() {
    char command[16], basis[16];
    std::vector<REAL> x, y;
    while (std::scanf("%15s", command) == 1) {
        if (std::strcmp(command, "svdfit") == 0) {
            int ma = 0, n = 0;
            if (std::scanf("%15s %d %d", basis, &ma, &n) != 3 || !BasisOf(basis) || !ReadPairs(n, x, y)) return 2;
            std::vector<REAL> sig(n + 1, 1.0), a(ma + 1, 0.0), w(ma + 1, 0.0);
            REAL **u = AllocMatrix(1, static_cast<INT16>(n), 1, static_cast<INT16>(ma));
            REAL **v = AllocMatrix(1, static_cast<INT16>(ma), 1, static_cast<INT16>(ma));
            REAL chisq = 0;
            const INT16 status = svdfit(x.data(), y.data(), sig.data(), static_cast<INT16>(n), a.data(),
                                        static_cast<INT16>(ma), u, v, w.data(), &chisq, BasisOf(basis));
            std::printf("%d", status);
            for (int j = 1; j <= ma; ++j) std::printf(" %.17g", a[j]);
            std::printf(" %.17g\n", chisq);
            FreeMatrix(u, 1, static_cast<INT16>(n), 1, static_cast<INT16>(ma));
            FreeMatrix(v, 1, static_cast<INT16>(ma), 1, static_cast<INT16>(ma));
        } else if (std::strcmp(command, "corr") == 0) {
            int n = 0;
            if (std::scanf("%d", &n) != 1 || !ReadPairs(n, x, y)) return 2;
            REAL r = 0;
            CorrelationCoefficient(x.data(), y.data(), static_cast<INT16>(n), &r);
            std::printf("%.17g\n", r);
        } else if (std::strcmp(command, "spline") == 0) {
            int n = 0, m = 0;
            REAL yp1 = 0, ypn = 0;
            if (std::scanf("%d %lf %lf %d", &n, &yp1, &ypn, &m) != 4 || !ReadPairs(n, x, y)) return 2;
            std::vector<REAL> y2(n + 1, 0.0);
            const INT16 built = spline(x.data(), y.data(), static_cast<INT16>(n), yp1, ypn, y2.data());
            for (int i = 0; i < m; ++i) {
                REAL at = 0, value = 0;
                if (std::scanf("%lf", &at) != 1) return 2;
                const INT16 status = built ? built : splint(x.data(), y.data(), y2.data(), static_cast<INT16>(n), at, &value);
                std::printf("%d %.17g\n", status, value);
            }
        } else {
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
