// Records for the host: efficiencies against the order tables (the same
// power flux computed a second way), transversality of every record's field
// to its wave vector, the documented wave-vector edge cases, and the bounds
// of the host's arrays in the cases where the propagating range and the sign
// of beta^2 disagree.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "solver/host_records.hpp"
#include "solver/order_tables.hpp"
#include "tests/solver/unit_capture.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;
using testing_solver::combined;
using testing_solver::UnitCapture;
constexpr double kTwoPi = 6.283185307179586;

// A side's host arrays sized exactly as the host sizes them, each followed
// by canaries that no call may touch.
struct HostArrays {
  static constexpr int kCanaries = 12;
  static constexpr double kMark = -12345.0;
  int n_prop, n_evan;
  std::vector<int> orders, evan_orders;
  std::vector<double> records, evan_records;
  HostArrays(int propagating, int nscat)
      : n_prop(std::max(propagating, 0)),
        n_evan(2 * nscat),
        orders(n_prop + kCanaries, -999),
        evan_orders(n_evan + kCanaries, -999),
        records(kRecordDoubles * n_prop + kCanaries, kMark),
        evan_records(kRecordDoubles * n_evan + kCanaries, kMark) {}
  HostSide side(int n1, int n2, int nscat, const std::vector<double>& coef) {
    return {n1, n2, nscat, coef.data(), orders.data(), records.data(), evan_orders.data(),
            evan_records.data()};
  }
  const double* record(int k) const { return records.data() + kRecordDoubles * k; }
  const double* evan(int k) const { return evan_records.data() + kRecordDoubles * k; }
  // Canaries intact and every slot the host reads written with finite values.
  void expect_sound() const {
    for (int k = 0; k < kCanaries; ++k) {
      EXPECT_EQ(orders[n_prop + k], -999);
      EXPECT_EQ(evan_orders[n_evan + k], -999);
      EXPECT_EQ(records[kRecordDoubles * n_prop + k], kMark);
      EXPECT_EQ(evan_records[kRecordDoubles * n_evan + k], kMark);
    }
    for (int k = 0; k < n_prop; ++k) EXPECT_NE(orders[k], -999) << "order slot " << k;
    for (int k = 0; k < n_evan; ++k) EXPECT_NE(evan_orders[k], -999) << "evanescent slot " << k;
    for (int k = 0; k < kRecordDoubles * n_prop; ++k) EXPECT_TRUE(std::isfinite(records[k])) << k;
    for (int k = 0; k < kRecordDoubles * n_evan; ++k) EXPECT_TRUE(std::isfinite(evan_records[k])) << k;
  }
};

// Coefficients of M orders with generic, distinct values.
std::vector<double> coefficients(int m) {
  std::vector<cplx> u, v;
  for (int k = 0; k < m; ++k) {
    u.push_back({0.1 + 0.03 * k, 0.2 - 0.05 * k});
    v.push_back({-0.15 + 0.02 * k, 0.1 + 0.04 * k});
  }
  return combined(u, v);
}

// Cover n_c = 1, substrate sqrt(eps_s) = 1.6, sqrt(mu_s) = 1.1, kappa^2 = 4.
RecordWave wave(double phi_deg, double alpha) {
  RecordWave w;
  w.alpha = alpha;
  w.kappa2 = 4;
  w.phi_deg = phi_deg;
  w.sin_phi = std::sin(phi_deg / 57.29577951308232);
  const double s2 = w.sin_phi * w.sin_phi;
  w.beta0 = std::sqrt(4 * (1 - s2) - alpha * alpha);
  w.period = 800;
  w.a1 = {0.6, 0.3};
  w.a2 = {-0.2, 0.7};
  w.eps_s = 1.6;
  w.mu_s = 1.1;
  w.n_s = 1.76;
  w.sigma = {1.5, -0.5};
  return w;
}
// The orders n with |alpha + n| < sqrt(K).
void propagating(double k, double alpha, int& n1, int& n2) {
  n1 = static_cast<int>(std::ceil(-std::sqrt(k) - alpha));
  if (std::fabs(alpha + n1) >= std::sqrt(k)) ++n1;
  n2 = static_cast<int>(std::floor(std::sqrt(k) - alpha));
  if (std::fabs(alpha + n2) >= std::sqrt(k)) --n2;
}

cplx k2_cover(const RecordWave& w) { return 1 - w.sin_phi * w.sin_phi; }
cplx k2_substrate(const RecordWave& w) { return 1.76 * 1.76 - w.sin_phi * w.sin_phi; }

// Classical mounting: a record's efficiency is |a1|^2 e_TE + |a2|^2 e_TM of
// the order tables, on both sides (the tables weigh unit amplitudes).
TEST(HostRecords, ClassicalEfficienciesAreTheWeightedTableEfficiencies) {
  RecordWave w = wave(0, 0.3);
  const double y_t = 0.7, y_b = -0.4;
  // Above: |0.3 + n| < 2 for n = -2..1; below: |0.3 + n| < 3.52 for n = -3..3.
  const int nscat = 1;
  const std::vector<double> top = coefficients(4 + 2 * nscat), bottom = coefficients(7 + 2 * nscat);
  HostArrays ht(4, nscat), hb(7, nscat);
  w.y = y_t;
  w.k2 = k2_cover(w);
  MODERECTOP(ht.side(-2, 1, nscat, top), w);
  w.y = y_b;
  w.k2 = k2_substrate(w);
  MODERECBOTTOM(hb.side(-3, 3, nscat, bottom), w);
  ht.expect_sound();
  hb.expect_sound();

  ClassicalWave cw;
  cw.alpha = 0.3;
  cw.beta0 = w.beta0;
  cw.kappa2 = 4;
  cw.e0 = std::exp(cplx(0, -w.beta0 * y_t));
  cw.re_nc = 1;
  cw.n_s = 1.76;
  cw.eps_s = 1.6;
  cw.mu_s = 1.1;
  UnitCapture cap("records_classical");
  for (int n = -2; n <= 1; ++n) {
    cw.y = y_t;
    const OrderTableSide side{false, -2, 1, n, n, nscat, top.data(), nullptr, 0};
    const double te = OUTTTE(side, cw).sum, tm = OUTTTM(side, cw).sum;
    EXPECT_EQ(ht.orders[n + 2], n);
    EXPECT_NEAR(ht.record(n + 2)[0], std::norm(w.a1) * te + std::norm(w.a2) * tm, 1e-12) << n;
  }
  for (int n = -3; n <= 3; ++n) {
    cw.y = y_b;
    const OrderTableSide side{false, -3, 3, n, n, nscat, bottom.data(), nullptr, 0};
    const double te = OUTBTE(side, cw).sum, tm = OUTBTM(side, cw).sum;
    EXPECT_EQ(hb.orders[n + 3], n);
    EXPECT_NEAR(hb.record(n + 3)[0], std::norm(w.a1) * te + std::norm(w.a2) * tm, 1e-12) << n;
  }
}

// Conical mounting: the records' efficiencies are those of the conical
// tables, whose polarisation basis and substrate angle are formed otherwise.
TEST(HostRecords, ConicalEfficienciesAreTheTableEfficiencies) {
  RecordWave w = wave(25, 0.4);
  const double y_t = 0.5, y_b = 0.3;
  const int nscat = 2;
  // Above: K = 4 cos^2 25 = 3.2856, |0.4 + n| < 1.8126 for n = -2..1;
  // below: K = 4 (1.76^2 - sin^2 25) = 11.676, |0.4 + n| < 3.417 for n = -3..3.
  const std::vector<double> top = coefficients(4 + 2 * nscat), bottom = coefficients(7 + 2 * nscat);
  HostArrays ht(4, nscat), hb(7, nscat);
  w.y = y_t;
  w.k2 = k2_cover(w);
  MODERECTOP(ht.side(-2, 1, nscat, top), w);
  w.y = y_b;
  w.k2 = k2_substrate(w);
  MODERECBOTTOM(hb.side(-3, 3, nscat, bottom), w);
  ht.expect_sound();
  hb.expect_sound();

  ConicalWave cw;
  cw.alpha = 0.4;
  cw.beta0 = w.beta0;
  cw.kappa2 = 4;
  cw.sin_phi = w.sin_phi;
  cw.phi_deg = 25;
  cw.k2_c = k2_cover(w);
  cw.k2_s = k2_substrate(w);
  cw.n_s = 1.76;
  cw.eps_s = 1.6;
  cw.mu_s = 1.1;
  UnitCapture cap("records_conical");
  for (int n = -2; n <= 1; ++n) {
    cw.y = y_t;
    const double e = OUTTCO({false, -2, 1, n, n, nscat, top.data(), nullptr, 0}, cw).sum;
    EXPECT_NEAR(ht.record(n + 2)[0], e, 1e-12) << n;
  }
  for (int n = -3; n <= 3; ++n) {
    cw.y = y_b;
    const double e = OUTBCO({false, -3, 3, n, n, nscat, bottom.data(), nullptr, 0}, cw).sum;
    EXPECT_NEAR(hb.record(n + 3)[0], e, 1e-12) << n;
  }
}

// A plane wave's electric field is transverse: E . k = 0 (bilinear, so that
// it holds for the complex k_y of an evanescent order too).
TEST(HostRecords, FieldsAreTransverseToTheirWaveVectors) {
  for (double phi : {0.0, 25.0, -40.0}) {
    SCOPED_TRACE(phi);
    RecordWave w = wave(phi, 0.4);
    const int nscat = 3;
    int t1, t2, b1, b2;
    propagating(4 * k2_cover(w).real(), 0.4, t1, t2);
    propagating(4 * k2_substrate(w).real(), 0.4, b1, b2);
    const std::vector<double> top = coefficients(t2 - t1 + 1 + 2 * nscat);
    const std::vector<double> bottom = coefficients(b2 - b1 + 1 + 2 * nscat);
    HostArrays ht(t2 - t1 + 1, nscat), hb(b2 - b1 + 1, nscat);
    w.y = 0.25;
    w.k2 = k2_cover(w);
    MODERECTOP(ht.side(t1, t2, nscat, top), w);
    w.y = -0.6;
    w.k2 = k2_substrate(w);
    MODERECBOTTOM(hb.side(b1, b2, nscat, bottom), w);
    auto dot = [](const double* e, cplx kx, cplx ky, cplx kz) {
      return cplx(e[0], e[1]) * kx + cplx(e[2], e[3]) * ky + cplx(e[4], e[5]) * kz;
    };
    for (const HostArrays* h : {&ht, &hb}) {
      for (int k = 0; k < h->n_prop; ++k) {
        const double* r = h->record(k);
        const double scale = std::abs(cplx(r[8], r[9])) * std::hypot(r[1], r[2], r[3]);
        EXPECT_LT(std::abs(dot(r + 4, r[1], r[2], r[3])), 1e-13 * scale) << k;
      }
      for (int k = 0; k < h->n_evan; ++k) {
        const double* r = h->evan(k);
        const double scale = std::abs(cplx(r[8], r[9])) * std::hypot(r[0], r[1], r[3]);
        // The record's k_y, (0, |k|) above and (-0, -|k|) below, is the
        // complex wave number of a wave that decays away from the grating.
        const cplx ky(0, r[3]);
        EXPECT_LT(std::abs(dot(r + 4, r[0], ky, r[1])), 1e-13 * scale) << k;
      }
    }
  }
}

TEST(HostRecords, WaveVectorEdgeCases) {
  // Normal incidence, classical: k_z = 0 everywhere; order 0 has k_x = 0
  // and k_y = 2 pi beta0 / d above. kappa^2 = 3: orders -1..1 above,
  // -3..3 below.
  RecordWave w = wave(0, 0.0);
  w.kappa2 = 3;
  w.beta0 = std::sqrt(3.0);
  const int nscat = 1;
  const std::vector<double> top = coefficients(3 + 2), bottom = coefficients(7 + 2);
  HostArrays ht(3, nscat), hb(7, nscat);
  w.y = 0.0;
  w.k2 = k2_cover(w);
  MODERECTOP(ht.side(-1, 1, nscat, top), w);
  w.k2 = k2_substrate(w);
  MODERECBOTTOM(hb.side(-3, 3, nscat, bottom), w);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ht.record(k)[3], 0.0);
  EXPECT_EQ(ht.record(1)[1], 0.0);
  EXPECT_NEAR(ht.record(1)[2], kTwoPi * std::sqrt(3.0) / 800, 1e-15);
  // Below, k_y points down, and an evanescent record's k_y is (-0.0, -|k|).
  EXPECT_NEAR(hb.record(3)[2], -kTwoPi * 1.76 * std::sqrt(3.0) / 800, 1e-15);
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(std::signbit(hb.evan(k)[2]));
    EXPECT_EQ(hb.evan(k)[2], 0.0);
    EXPECT_LT(hb.evan(k)[3], 0.0);
    EXPECT_FALSE(std::signbit(ht.evan(k)[2]));
    EXPECT_GT(ht.evan(k)[3], 0.0);
  }
  EXPECT_EQ(ht.evan_orders[0], -2);
  EXPECT_EQ(ht.evan_orders[1], 2);

  // E_z = sigma e^{-i beta0 y_T} u_0 a1 for order 0 above.
  w.y = 0.5 * 3.141592653589793 / w.beta0;  // beta0 y_T = pi/2: e = -i
  w.k2 = k2_cover(w);
  HostArrays h2(3, nscat);
  MODERECTOP(h2.side(-1, 1, nscat, top), w);
  const cplx u0(top[2 * 2], top[2 * 2 + 1]);
  const cplx ez = w.sigma * cplx(0, -1) * u0 * w.a1;
  EXPECT_NEAR(h2.record(1)[8], ez.real(), 1e-15);
  EXPECT_NEAR(h2.record(1)[9], ez.imag(), 1e-15);

  // sigma = 0: fields vanish, efficiencies and wave vectors stay.
  RecordWave w0 = w;
  w0.sigma = 0;
  HostArrays h3(3, nscat);
  MODERECTOP(h3.side(-1, 1, nscat, top), w0);
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(h3.record(k)[j], h2.record(k)[j]);
    for (int j = 4; j < 10; ++j) EXPECT_EQ(h3.record(k)[j], 0.0);
  }

  // nscat = 0: no evanescent record, the evanescent arrays untouched.
  HostArrays h4(3, 1);
  MODERECTOP(h4.side(-1, 1, 0, coefficients(3)), w);
  EXPECT_EQ(h4.evan_orders[0], -999);
  EXPECT_EQ(h4.evan_records[0], HostArrays::kMark);
}

// An order at grazing emergence counts as propagating with beta = 0.
TEST(HostRecords, GrazingOrderHasZeroEfficiency) {
  RecordWave w = wave(0, 0.0);
  w.kappa2 = 1;  // K = 1: orders -1 and 1 graze
  w.beta0 = 1;
  w.k2 = 1;
  HostArrays h(3, 1);
  const std::vector<double> c = coefficients(5);
  MODERECTOP(h.side(-1, 1, 1, c), w);
  h.expect_sound();
  EXPECT_EQ(h.record(0)[0], 0.0);
  EXPECT_EQ(h.record(0)[2], 0.0);
  EXPECT_GT(h.record(1)[0], 0.0);
}

// The propagating range and the sign of beta^2 may disagree at a Rayleigh
// anomaly (or when the range is given for other media). The arrays are
// sized from the range and nscat; nothing may go past them and every slot
// the host reads must hold a finite value.
TEST(HostRecords, NeverWritePastTheHostArrays) {
  struct Case {
    const char* name;
    bool bottom;
    int n1, n2, nscat;
    double kappa2;  // K = kappa2 * Re k2, with k2 = 1 above and 2.25 below
  };
  const double below4 = std::nextafter(4.0, 0.0), above4 = std::nextafter(4.0, 5.0);
  const Case cases[] = {
      {"substrate without propagating orders", true, 0, -1, 2, 4.0},
      {"substrate without orders, no margin", true, 0, -1, 0, 4.0},
      // |n| = 2 = sqrt(K) to the last bit, on either side of it.
      {"cover anomaly, in-range order evanescent", false, -2, 2, 1, below4},
      {"cover anomaly, out-of-range order propagating", false, -1, 1, 1, above4},
      {"cover anomaly, no margin", false, -2, 2, 0, below4},
      {"substrate anomaly, in-range order evanescent", true, -3, 3, 2, below4},
      {"substrate anomaly, out-of-range order propagating", true, -2, 2, 2, above4},
      // A range far narrower than the propagating orders, and one far wider.
      {"range clipped inside propagation", false, 0, 0, 2, 16.0},
      {"range wider than propagation", true, -4, 4, 1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWave w = wave(0, 0.0);
    w.kappa2 = c.kappa2;
    w.k2 = c.bottom ? 2.25 : 1.0;
    w.n_s = 1.5;
    w.eps_s = 1.5;
    w.mu_s = 1.0;
    w.y = 0.3;
    const int m = c.n2 - c.n1 + 1 + 2 * c.nscat;
    const std::vector<double> coef = coefficients(std::max(m, 0));
    HostArrays h(c.n2 - c.n1 + 1, c.nscat);
    if (c.bottom)
      MODERECBOTTOM(h.side(c.n1, c.n2, c.nscat, coef), w);
    else
      MODERECTOP(h.side(c.n1, c.n2, c.nscat, coef), w);
    h.expect_sound();
    for (int k = 0; k < h.n_prop; ++k) EXPECT_EQ(h.orders[k], c.n1 + k);
  }
}

}  // namespace
}  // namespace grating
