// A cancellation that arrives while the structure check pass runs: abort_dll
// closes the input and the geometry scratch under the pass, whose next
// rewind or read then fails. The run must end as a cancellation (300,
// "computation cancelled on demand"), not with the failed step's code
// (1083 "Error backspace"). The check pass entry of each library is wrapped
// so that the cancellation lands exactly as the pass begins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "coupled/frame/quel_frames.hpp"
#include "coupled/frame/quel_records.hpp"
#include "coupled/host/quel_host_driver.hpp"
#include "coupled/input/quel_geometry.hpp"
#include "frame/sweep_frame.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"
#include "input/structure.hpp"
#include "tests/host/driver_run.hpp"
#include "tests/support/test_library.hpp"

using namespace grating;
namespace fs = std::filesystem;

namespace {

// Runs the driver (see testing_host::with_entries) on a two-profile
// structure; returns the fatal code.
template <class Driver>
int cancelled_run(Driver drive, const std::string& tag) {
  const fs::path dir = fs::temp_directory_path() / ("check_cancel_" + tag + std::to_string(::getpid()));
  fs::create_directories(dir);
  ParamRecord r = testing_host::glass_record(2, 40, 1, 4, 633.0);
  testing_host::HostArrays arrays;
  host_log().text.clear();
  int code = 0, status = 0;
  testing::internal::CaptureStdout();
  try {
    drive(r, "SIN 0.1\n500 2.25 1.0\nPLA\n", (dir / "res.txt").string(), status, arrays.view());
  } catch (const FatalError& e) {
    code = e.code();
  }
  testing::internal::GetCapturedStdout();
  fs::remove_all(dir);
  return code;
}

void expect_cancelled(int code) {
  EXPECT_EQ(code, status::kCancelled) << host_log().text;
  EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
  EXPECT_EQ(host_log().text.find("Error backspace"), std::string::npos) << host_log().text;
}

}  // namespace

TEST(CheckPassCancel, OstrelinEndsWithTheCancellationCode) {
  FrameEntries entries = default_frame_entries();
  entries.read_structure = [](StructureArgs& a) {
    abort_dll();
    READSTRUCTURE(a);
  };
  const int code = cancelled_run(testing_host::with_entries(HOSTDRIVER, entries), "o");
  expect_cancelled(code);
}

TEST(CheckPassCancel, QuelmaraEndsWithTheCancellationCode) {
  set_test_library(quelmara_traits());
  coupled::SweepEntries entries = coupled::default_sweep_entries();
  entries.quelgeometry = [](coupled::GeometryCall& g) {
    abort_dll();
    coupled::QUELGEOMETRY(g);
  };
  const int code = cancelled_run(testing_host::with_entries(coupled::HOSTDRIVER, entries), "q");
  set_test_library(ostrelin_traits());
  expect_cancelled(code);
}
