#!/usr/bin/env python3
"""Tables of the near-singular rule's logarithmic panels (assembly/near_quadrature.cpp).

1. The 5-point generalized Gaussian rule on [0, 1] exact for x^m and
   x^m log x, m = 0..4 (kLogEndNode, kLogEndWeight): Newton's method on the
   ten moment equations in 60-digit decimal arithmetic, started from the
   Gauss-Legendre nodes squared.
2. The error of the n-point Gauss-Legendre rule on the integral of log x over
   [0.2, 1], divided by the width 0.8, n = 1..20 (kLogSubPanelError).

Usage: scripts/gen_log_rules.py [points]   (default 5)
"""
import math
import sys
from decimal import Decimal as D, getcontext

getcontext().prec = 60


def leggauss(n):
    """Gauss-Legendre nodes and weights on [-1, 1] (Newton on P_n)."""
    xs, ws = [], []
    for i in range(1, n + 1):
        x = math.cos(math.pi * (i - 0.25) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-16:
                break
        xs.append(x)
        ws.append(2 / ((1 - x * x) * dp * dp))
    return xs, ws


def solve(A, b):
    n = len(b)
    M = [row[:] + [bb] for row, bb in zip(A, b)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(M[r][c]))
        M[c], M[p] = M[p], M[c]
        for r in range(c + 1, n):
            f = M[r][c] / M[c][c]
            for k in range(c, n + 1):
                M[r][k] -= f * M[c][k]
    x = [D(0)] * n
    for r in range(n - 1, -1, -1):
        x[r] = (M[r][n] - sum(M[r][k] * x[k] for k in range(r + 1, n))) / M[r][r]
    return x


def log_endpoint_rule(n):
    mom = [D(1) / (m + 1) for m in range(n)] + [-D(1) / (m + 1) ** 2 for m in range(n)]
    g, wg = leggauss(n)
    x = [D(((t + 1) / 2) ** 2) for t in g]
    w = [D((t + 1) / 2) * D(wk) for t, wk in zip(g, wg)]
    for _ in range(200):
        F = [sum(w[k] * x[k] ** m for k in range(n)) - mom[m] for m in range(n)]
        F += [sum(w[k] * x[k] ** m * x[k].ln() for k in range(n)) - mom[n + m] for m in range(n)]
        J = [[(m * w[k] * x[k] ** (m - 1) if m > 0 else D(0)) for k in range(n)] + [x[k] ** m for k in range(n)]
             for m in range(n)]
        J += [[w[k] * ((m * x[k] ** (m - 1) * x[k].ln()) if m > 0 else D(0)) + w[k] * x[k] ** (m - 1)
               for k in range(n)] + [x[k] ** m * x[k].ln() for k in range(n)] for m in range(n)]
        d = solve(J, [-f for f in F])
        lam = D(1)
        while not all(0 < x[k] + lam * d[k] < 1 for k in range(n)):
            lam /= 2
        x = [x[k] + lam * d[k] for k in range(n)]
        w = [w[k] + lam * d[n + k] for k in range(n)]
        if max(abs(f) for f in F) < D(10) ** -50:
            break
    return sorted(zip(x, w))


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    print("log-endpoint rule, %d points (node, weight):" % n)
    for x, w in log_endpoint_rule(n):
        print("  %.17e %.17e" % (x, w))
    exact = -1 - (0.2 * math.log(0.2) - 0.2)
    errs = []
    for m in range(1, 21):
        g, wg = leggauss(m)
        s = sum(0.8 * wk / 2 * math.log(0.2 + 0.8 * (t + 1) / 2) for t, wk in zip(g, wg))
        errs.append(abs(s - exact) / 0.8)
    print("Gauss error on log x over [0.2, 1] per unit width, n = 1..20:")
    print("  " + ", ".join("%.1e" % e for e in errs))


if __name__ == "__main__":
    main()
