// Convergence of quelma on cornered profiles with corner windows, by N: the
// largest change of an efficiency from the level before and the energy
// defect of a lossless grating, printed as the tables the notes quote.
// - A lamellar ridge alone, without windows (imod 0) and with them
//   (imod 4): the windows bring the level differences down markedly.
// - The ridge under a sinusoid whose troughs reach below the ridge's top
//   (overlapping height ranges, which only quelma handles): the differences
//   fall level by level and the balance closes with them, in TE, TM and
//   conical mounting.
// - A ridge graded too strongly for the windows' quadrature at N = 1280:
//   both libraries lower the exponent the same way and agree.
#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "tests/coupled/solver/mounts.hpp"
#include "tests/solver/solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

struct Ladder {
  std::vector<double> diff, defect;  // diff[k]: between levels k and k + 1
};

class CornerLadders : public LibraryRuns<QuelmaraLib> {
 protected:
  Ladder ladder(const Mount& m, int imod, const std::vector<int>& Ns, const std::string& g, int nprof) {
    Ladder t;
    Solved before;
    for (int n : Ns) {
      ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, n);
      r.nprof = nprof;
      r.imod = imod;
      const Solved s = solve(r, g);
      EXPECT_EQ(s.o.status, 0) << n << s.o.log;
      if (s.o.status != 0) break;
      if (n != Ns.front()) t.diff.push_back(max_difference(before, s));
      t.defect.push_back(defect(s));
      before = s;
    }
    return t;
  }
};

const std::vector<int> kNs{40, 80, 160, 320, 640};

TEST_F(CornerLadders, WindowsReduceTheLevelDifferencesOfALamellarRidge) {
  const std::string g = "LAM 0.2 0.5 4.0\n";
  for (const Mount& m : kMounts) {
    SCOPED_TRACE(m.name);
    const Ladder plain = ladder(m, 0, kNs, g, 1), windows = ladder(m, 4, kNs, g, 1);
    ASSERT_EQ(plain.defect.size(), kNs.size());
    ASSERT_EQ(windows.defect.size(), kNs.size());
    std::printf("%s\n     N   imod 0: max|diff|  defect      imod 4: max|diff|  defect\n", m.name);
    for (std::size_t k = 0; k < kNs.size(); ++k)
      std::printf("  %4d          %.3e   %.3e            %.3e   %.3e\n", kNs[k], k ? plain.diff[k - 1] : 0.0,
                  plain.defect[k], k ? windows.diff[k - 1] : 0.0, windows.defect[k]);
    // From N = 80 to 320 the windows' differences are 3 to 18 times
    // smaller. At N = 640 the graded fills alone change little too: they
    // converge, but to efficiencies about 1e-3 away.
    for (std::size_t k = 1; k <= 2; ++k) EXPECT_LT(windows.diff[k], plain.diff[k] / 3) << kNs[k + 1];
  }
}

TEST_F(CornerLadders, RidgeUnderOverlappingSinusoidConvergesByN) {
  const std::string g = "LAM 0.2 0.5 4.0\n" + layer(250.0, 1.7) + "SIN 0.3 0.25\n";
  for (const Mount& m : kMounts) {
    SCOPED_TRACE(m.name);
    const Ladder t = ladder(m, 4, kNs, g, 2);
    ASSERT_EQ(t.defect.size(), kNs.size());
    std::printf("%s, ridge under a sinusoid, imod 4\n     N   level difference   energy defect\n", m.name);
    for (std::size_t k = 0; k < kNs.size(); ++k)
      std::printf("  %4d   %16.3e   %13.3e\n", kNs[k], k ? t.diff[k - 1] : 0.0, t.defect[k]);
    // In every mounting the differences fall by more than a hundred over
    // the ladder, unevenly before the corners' asymptotic rate sets in, and
    // the balance closes by at least a factor 4 a doubling from N = 80 on.
    // (Conical mounting had stopped near 1e-5, for the faults of the
    // tangential block's corner windows that ostrel shared; now 4.3e-8 at
    // N = 640, as TE and TM.)
    EXPECT_LT(t.diff.back(), t.diff.front() / 100);
    for (std::size_t k = 2; k < t.defect.size(); ++k) EXPECT_LT(t.defect[k], t.defect[k - 1] / 4) << kNs[k];
  }
}

// At N = 1280 the steps next to the corners of a ridge graded with q = 5
// no longer move the rounded coordinates (this used to lower the exponent
// to 4), but the corner windows take the offsets of such pairs from their
// parameters: both libraries keep the exponent and agree.
TEST_F(CornerLadders, StrongGradingIsKeptOnFineMeshes) {
  void* other = dlopen(OSTRELIN_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(other, nullptr) << dlerror();
  const auto ostrel = reinterpret_cast<SolverEntry>(dlsym(other, "ostrel"));
  ParamRecord r = mounted(base(1.0, 2.25, 10.0), kMounts[0], 1280);
  r.imod = 4;
  const Solved q = solve(r, "LAM 0.2 0.5 5.0\n"), o = solve_with(ostrel, r, "LAM 0.2 0.5 5.0\n");
  dlclose(other);
  ASSERT_EQ(q.o.status, 0) << q.o.log;
  ASSERT_EQ(o.o.status, 0) << o.o.log;
  EXPECT_EQ(q.o.console.find("refinement changed"), std::string::npos) << q.o.console;
  EXPECT_EQ(o.o.console.find("refinement changed"), std::string::npos) << o.o.console;
  EXPECT_LT(max_difference(q, o), 1e-8);
}

}  // namespace
}  // namespace grating::testing_host
