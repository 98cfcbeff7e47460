#!/usr/bin/env python3
"""Expected order-table rows for tests/solver/order_tables_test.cpp.

Evaluates the table formulas directly in Python for the small fixtures the
test uses and prints each row with printf fields (Fw.d == %w.df, Iw == %wd).
The fixture values below must match the test's.
"""
import cmath
import math

DEG = 57.29577951308232


def f(x, w, d):
    s = "%*.*f" % (w, d, x)
    return s if len(s) <= w else "*" * w


def i(n, w):
    return "%*d" % (w, n)


# ---- classical fixture -------------------------------------------------------
kappa2, alpha, beta0 = 4.0, 0.0, 2.0
yT, yB = math.pi / 6, math.pi / 7
E0 = cmath.exp(-1j * beta0 * yT)
top_u = {-1: 0.5, 0: 0.3 + 0.4j, 1: 0.5j}
top_v = {-1: 0.2, 0: 0.6, 1: -0.2j}
bot_u = {-2: 0.1, -1: 0.2j, 0: 0.4, 1: 0.1 + 0.1j, 2: -0.3}
bot_v = {-2: 0.25, -1: 0.3, 0: 0.3, 1: 0.2j, 2: 0.1}
ns, eps_s, mu_s, eps_c, mu_c = 1.5, 1.5, 1.0, 1.0, 1.0

tables = {
    # code: (label, coefficients, K, phase sign, y, sign threshold, negate below, F, P)
    " TTE:": (" (E,s)=(", top_u, kappa2 * 1.0, -1, yT, -1e-15, -1e-15, 1.0, 1.0),
    " TTM:": (" (E,p)=(", top_v, kappa2 * 1.0, -1, yT, 1e-15, -1e-15, 1.0, 1.0),
    " BTE:": (" (E,s)=(", bot_u, kappa2 * ns * ns, 1, yB, -1e-15, -1e-15, (mu_c / mu_s) ** 2, 1.0),
    " BTM:": (" (E,p)=(", bot_v, kappa2 * ns * ns, 1, yB, 1e-15, 1e-15, (eps_c / eps_s) ** 2,
              eps_c * mu_s / (eps_s * mu_c)),
}
for code, (label, b, K, ps, y, s_at, neg_below, F, P) in tables.items():
    print(code)
    for n in sorted(b):
        an = alpha + n
        beta = math.sqrt(K - an * an)
        s = 1.0 if alpha >= s_at else -1.0
        c = b[n] * s * E0 * cmath.exp(1j * ps * beta * y)
        e = 100 * beta * abs(c) ** 2 / beta0 * F
        p = c * P
        theta = math.atan2(an, beta) * DEG if beta > 1e-15 else (-90.0 if an < 0 else 90.0)
        if theta < neg_below:
            p = -p
        om = math.atan2(p.imag, p.real) * DEG
        print('    "' + " i=" + i(n, 4) + " theta=" + f(theta, 7, 2) + label + f(p.real, 6, 3) + "," +
              f(p.imag, 6, 3) + ")" + " phase=" + f(om, 7, 2) + " eff=" + f(e, 8, 4) + '",')
        print('    "' + code + i(n, 6) + f(theta, 10, 3) + "   (" + f(p.real, 6, 3) + "," + f(p.imag, 6, 3) +
              ") " + f(om, 8, 2) + f(e, 10, 4) + '",  // e = %.15g' % e)

# ---- conical fixture ---------------------------------------------------------
print("conical")
phi = 30.0
sphi = math.sin(phi / DEG)
kappa2c, alphac = 4.0, 0.5
nc = 1.0
k2c = nc * nc - (sphi * nc) ** 2
Kc = kappa2c * k2c
beta0c = math.sqrt(Kc - alphac ** 2)
yTc = 0.3
cu = {-2: 0.1 - 0.2j, -1: 0.3, 0: 0.2 + 0.1j, 1: -0.1j}
cv = {-2: 0.2, -1: 0.1j, 0: -0.3 + 0.1j, 1: 0.15}


def conical_row(code, n, K, ps, y, lr, sphi_m, q, cross, g, phi_print, u_n, v_n):
    an = alphac + n
    beta = math.sqrt(K - an * an)
    en = cmath.exp(1j * ps * beta * y)
    U = en * u_n
    V = lr * en * v_n
    theta = math.atan2(an, beta) * DEG if beta > 1e-16 else (-90.0 if an < 0 else 90.0)
    st, ct = math.sin(theta / DEG), math.cos(theta / DEG)
    P = ct * sphi_m
    O = math.sqrt(st * st + ct * ct * sphi_m * sphi_m) * q
    A = (st * U + cross * P * V) / O
    B = (st * V - cross * P * U) / O
    e = 100 * beta * (abs(A) ** 2 + abs(B) ** 2) / beta0c * g
    delta = math.atan2(abs(A), abs(B)) * DEG
    psi = 0.0 if abs(A) <= 1e-16 or abs(B) <= 1e-16 else cmath.phase(B / A) * DEG
    print('    "' + " i=" + i(n, 4) + "  theta=" + f(theta, 6, 2) + " phi=" + f(phi_print, 6, 2) + "  delta=" +
          f(delta, 6, 2) + " psi=" + f(psi, 7, 2) + "  eff=" + f(e, 8, 4) + '",')
    print('    "' + code + i(n, 4) + f(theta, 9, 3) + f(phi_print, 8, 3) + " (" + f(A.real, 6, 3) + "," +
          f(A.imag, 6, 3) + ")" + " (" + f(B.real, 6, 3) + "," + f(B.imag, 6, 3) + ") " + f(delta, 6, 2) +
          f(psi, 8, 2) + f(e, 9, 4) + '",  // e = %.15g' % e)
    return e


print("TCO beta0 = %.17g" % beta0c)
for n in sorted(cu):
    conical_row(" TCO:", n, Kc, -1, yTc, 1.0, sphi, 1.0, 1.0, 1.0, phi, cu[n], cv[n])

# substrate: sqrt(eps_s) = 1.6, sqrt(mu_s) = 1.1 (n_s = 1.76), cover as above
eps_sc, mu_sc = 1.6, 1.1
nsc = eps_sc * mu_sc
k2s = nsc * nsc - (sphi * nc) ** 2
Ks = kappa2c * k2s
yBc = -0.4
sphi_s = 1.0 * 1.0 * sphi / nsc
phi_s = math.asin(sphi_s) * DEG
q = math.cos(phi_s / DEG) / math.cos(phi / DEG)
lr = (mu_sc * 1.0) / (eps_sc * 1.0)
g = (1.0 / mu_sc) ** 2
print("BCO")
bu = {0: 0.25 + 0.05j}
bv = {0: 0.1 - 0.2j}
for n in sorted(bu):
    conical_row(" BCO:", n, Ks, 1, yBc, lr, math.sin(phi_s / DEG), q, -1.0, g, phi_s, bu[n], bv[n])
