// Plays a host that hands profile node data over in memory: the documented
// flow (build a block, get_hexaddr, a "MEM" line) runs, and a line that
// names memory the host never announced is refused before it is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "tests/host/host_fixture.hpp"

namespace {

using namespace grating::testing_host;

class MemProfileHost : public OstrelHost {
 protected:
  // A check-only run (no levels) of a one-profile grating of 64 nodes.
  Outcome check(const std::string& geometry) {
    ParamRecord r = record();
    r.ndis = 64;
    r.nlevels = 0;
    return run(r, geometry, "res.txt");
  }

  // A host's block: a shallow sine over one period, 7 columns of N nodes.
  static std::vector<double> sine_block(int N) {
    std::vector<double> b(7 * static_cast<std::size_t>(N));
    const double a = 0.2;
    for (int j = 0; j < N; ++j) {
      const double t = 2 * std::numbers::pi * j / N;
      const double yp = a * std::cos(t), ypp = -a * std::sin(t);
      const double g = 1 + yp * yp;
      b[j] = t;
      b[N + j] = a * std::sin(t);
      b[2 * N + j] = 1;
      b[3 * N + j] = yp;
      b[4 * N + j] = ypp / g;
      b[5 * N + j] = std::log(g);
      b[6 * N + j] = yp * ypp / g;
    }
    return b;
  }

};

TEST_F(MemProfileHost, AnnouncedBlockIsAcceptedForeignMemoryIsNot) {
  std::vector<double> block = sine_block(64);
  const std::string hex = address_of(block.data());
  ASSERT_EQ(hex.size(), 16u);
  Outcome ok = check("MEM     " + hex + "    64\n");
  EXPECT_EQ(ok.status, 0) << ok.log;

  // The same layout at an address the host never announced.
  std::vector<double> other = sine_block(64);
  void* p = other.data();
  std::string foreign;  // the pointer's bytes in memory order, as get_hexaddr writes them
  for (std::size_t i = 0; i < sizeof p; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", reinterpret_cast<unsigned char*>(&p)[i]);
    foreign += two;
  }
  Outcome bad = check("MEM     " + foreign + "    64\n");
  EXPECT_EQ(bad.status, 1065);
  EXPECT_NE(bad.log.find("MEM line refused: address " + foreign +
                         " names no profile data block of the library"),
            std::string::npos)
      << bad.log;
}

}  // namespace
