// No spline storage survives a quelma solve: the spline of a spline
// profile and its copy as the profile below are released after every
// solve of a sweep (run under the AddressSanitizer stage, which also checks
// that nothing leaks).
#include <gtest/gtest.h>

#include <filesystem>

#include "coupled/frame/quel_records.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/host/quel_host_driver.hpp"
#include "coupled/solver/quel_solver.hpp"
#include "geometry/spline_curve.hpp"
#include "tests/coupled/solver/spline_through_sine.hpp"
#include "tests/host/driver_run.hpp"
#include "tests/solver/solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

// A spline profile keeps its spline in the profile-curve module, and a
// second copy while it is the profile below; neither survives a solve.
// Over several wavelengths every solve starts with both released, and the
// run ends so (the AddressSanitizer stage checks that nothing leaks).
bool released(const SplineCurve& c) {
  return c.segments.capacity() == 0 && c.coef_x.capacity() == 0 && c.coef_y.capacity() == 0 &&
         c.node_t.capacity() == 0 && c.arc.capacity() == 0 && c.piece_end.capacity() == 0;
}
int solves = 0, unreleased = 0, lower_built = 0;
void watching_solver(coupled::SolverCall& call, coupled::SolverWork& work) {
  ++solves;
  if (!released(spline_curve()) || !released(coupled::lower_spline())) ++unreleased;
  coupled::QUELSOLVER(call, work);
  if (coupled::lower_spline().built()) ++lower_built;
}

TEST(SplineStorage, NoSplineSurvivesASolve) {
  coupled::SweepEntries entries = coupled::default_sweep_entries();
  entries.quelsolver = watching_solver;
  const std::filesystem::path dir = scratch_dir("spline_storage");
  const std::string g = spline_through_sine(12, 0.2, " 0 0 4096 -1") + layer(100.0, 1.7) + "SIN 0.15 0 4096 -1\n";
  solves = unreleased = lower_built = 0;
  for (double lambda : {600.0, 650.0, 700.0}) {
    SCOPED_TRACE(lambda);
    ParamRecord r = glass_record(2, 40, 2, 0, lambda);
    r.theta = 10.0;
    HostArrays a;
    ASSERT_EQ(run_driver(with_entries(coupled::HOSTDRIVER, entries), r, g.c_str(), a, dir), 0);
    EXPECT_TRUE(released(spline_curve()));
    EXPECT_TRUE(released(coupled::lower_spline()));
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(solves, 6);
  EXPECT_EQ(lower_built, 6);  // the spline profile was below the sinusoid
  EXPECT_EQ(unreleased, 0);
}

}  // namespace
}  // namespace grating::testing_host
