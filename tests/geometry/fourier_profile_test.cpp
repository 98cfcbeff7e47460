// Fourier profiles: the reading rules of the check pass, the records handed
// to the solver pass, the node table against the closed-form series and its
// finite differences, and the parallel table build.
#include "geometry/fourier_profile.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/units.hpp"

namespace grating {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr int kInputUnit = 4;
constexpr int kScratchUnit = 15;

// A text file opened on a unit for the duration of a test.
class UnitFile {
 public:
  UnitFile(int unit, const std::vector<std::string>& lines) : unit_(unit) {
    path_ = (std::filesystem::temp_directory_path() /
             ("fourier_" + std::to_string(::getpid()) + "_" + std::to_string(unit) + ".txt"))
                .string();
    std::FILE* f = std::fopen(path_.c_str(), "w");
    for (const auto& l : lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
    EXPECT_EQ(units().open(unit, path_, OpenStatus::Old), 0);
  }
  ~UnitFile() {
    units().close(unit_);
    std::filesystem::remove(path_);
  }
  // The next record of the unit, or "<eof>".
  std::string next() {
    std::string s;
    return units().read_record(unit_, s) == 0 ? s : "<eof>";
  }

 private:
  int unit_;
  std::string path_;
};

struct ReadResult {
  int status = 0;
  double param[4] = {0, 0, 0, 0};
  std::vector<double> cosc, sinc, table;
  double xtop = -1, ymax = 0, ymin = 0;
};

// Runs READFOURIER on the lines (then a layer line) with n nodes, order cap N.
ReadResult read_fourier(ProfileRecords& rec, const std::vector<std::string>& lines, double announced,
                        double shift, int n, int N, std::string* next_line = nullptr) {
  std::vector<std::string> all = lines;
  all.push_back("  0.5  1.5   layer");
  UnitFile in(kInputUnit, all);
  unit_table().input = kInputUnit;
  ReadResult r;
  r.param[0] = announced;
  r.param[1] = shift;
  r.cosc.assign(N, 9.0);
  r.sinc.assign(N + 1, 9.0);
  r.table.assign(static_cast<std::size_t>(7 * n), 0.0);
  READFOURIER(rec, n, N, r.param, Mat1<double>(r.table.data(), n, 7), r.xtop, r.ymax, r.ymin,
              r.cosc.data(), r.sinc.data(), r.status);
  if (next_line) *next_line = in.next();
  return r;
}

// The records the check pass writes after READFOURIER: every nonzero cosine
// up to param[2], then every nonzero sine up to param[3], format 3X,A1,I4,F24.16.
std::vector<std::string> scratch_records(const ReadResult& r) {
  std::vector<std::string> out;
  for (int k = 1; k <= static_cast<int>(r.param[2]); ++k)
    if (r.cosc[k - 1] != 0.0) out.push_back(fmt::Record().X(3).A("C").I(k, 4).F(r.cosc[k - 1], 24, 16).str());
  for (int k = 1; k <= static_cast<int>(r.param[3]); ++k)
    if (r.sinc[k - 1] != 0.0) out.push_back(fmt::Record().X(3).A("S").I(k, 4).F(r.sinc[k - 1], 24, 16).str());
  return out;
}

std::vector<std::string> cos_lines(int count) {
  std::vector<std::string> out;
  for (int k = 1; k <= count; ++k) out.push_back("C " + std::to_string(k) + " 0.001");
  return out;
}

TEST(ReadFourier, TwoTermExampleMatchesClosedFormAndFiniteDifferences) {
  ProfileRecords rec;
  const int n = 64;
  const double s = 0.125;
  ReadResult r = read_fourier(rec, {"# comment", "C 1 0.1", "s, 2, 0.05"}, 2, s, n, 16);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.param[0], 2);
  EXPECT_EQ(r.param[2], 1);
  EXPECT_EQ(r.param[3], 2);
  EXPECT_EQ(rec.corners.kind, kKindFourier);
  EXPECT_EQ(rec.corners.count, 0);
  EXPECT_EQ(r.cosc[0], 0.1);
  EXPECT_EQ(r.sinc[1], 0.05);
  EXPECT_EQ(r.cosc[1], 0.0);  // cleared by the reader

  Mat1<double> T(r.table.data(), n, 7);
  double best = -1e300, best_t = 0, least = 1e300;
  for (int j = 1; j <= n; ++j) {
    const double t = (j - 1) * (kTwoPi / n);
    const double y = 0.1 * std::cos(t) + 0.05 * std::sin(2 * t);
    const double yd = -0.1 * std::sin(t) + 0.1 * std::cos(2 * t);
    const double ydd = -0.1 * std::cos(t) - 0.2 * std::sin(2 * t);
    EXPECT_NEAR(T(j, 1), kTwoPi * s + t, 1e-14);
    EXPECT_NEAR(T(j, 2), y, 1e-15);
    EXPECT_EQ(T(j, 3), 1.0);
    EXPECT_NEAR(T(j, 4), yd, 1e-15);
    EXPECT_NEAR(T(j, 5), ydd / (1 + yd * yd), 1e-15);
    EXPECT_NEAR(T(j, 6), std::log(1 + yd * yd), 1e-15);
    EXPECT_NEAR(T(j, 7), yd * ydd / (1 + yd * yd), 1e-15);
    if (y > best + 1e-15) best = y, best_t = t;
    least = std::min(least, y);
  }
  EXPECT_NEAR(r.ymax, best, 1e-15);
  EXPECT_NEAR(r.xtop, best_t, 1e-15);  // measured from the shift
  EXPECT_NEAR(r.ymin, least, 1e-15);
}

// Each case: the lines, the announced count, N; the expected accepted count,
// highest orders and the line read next (the reader must stop exactly there).
struct ReadingRule {
  const char* name;
  std::vector<std::string> lines;
  double announced;
  int N;
  double count, oc, os;
  std::string next;
};

TEST(ReadFourier, ReadingRules) {
  const std::vector<ReadingRule> cases = {
      {"repeated order dropped, one term less expected",
       {"C 1 0.1", "C 1 0.2", "C 2 0.3"}, 2, 8, 1, 1, 0, "C 2 0.3"},
      {"cosine order 0 lowers the count",
       {"C 0 0.5", "S 1 0.1", "S 3 0.1"}, 2, 8, 1, -1, 1, "S 3 0.1"},
      {"sine order 0 is ignored and does not lower the count",
       {"S 0 0.5", "S 1 0.1", "c 2 0.1", "S 3 0.1"}, 2, 8, 2, 2, 1, "S 3 0.1"},
      {"orders above N and negative orders are ignored",
       {"C 9 0.5", "C -1 0.5", "S 8 0.25", "C 3 1"}, 2, 8, 2, 3, 8, "  0.5  1.5   layer"},
      {"a zero coefficient counts for the reading but gets no record",
       {"C 1 0.0", "S 2 0.5", "S 3 0.5"}, 2, 8, 1, 1, 2, "S 3 0.5"},
      {"a zero coefficient may be given again with a value",
       {"C 1 0", "C 1 0.5"}, 2, 8, 1, 1, 0, "  0.5  1.5   layer"},
      {"only zero coefficients: no record at all",
       {"C 1 0", "S 2 0.0"}, 2, 8, 0, 1, 2, "  0.5  1.5   layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileRecords rec;
    std::string next;
    ReadResult r = read_fourier(rec, c.lines, c.announced, 0.0, 16, c.N, &next);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.param[0], c.count);
    EXPECT_EQ(r.param[2], c.oc);
    EXPECT_EQ(r.param[3], c.os);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(static_cast<double>(scratch_records(r).size()), r.param[0]);
  }
}

TEST(ReadFourier, StopsAfterSixtyFourTerms) {
  ProfileRecords rec;
  std::string next;
  ReadResult r = read_fourier(rec, cos_lines(70), 70, 0.0, 8, 100, &next);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.param[0], 64);
  EXPECT_EQ(r.param[2], 64);
  EXPECT_EQ(next, "C 65 0.001");
  EXPECT_EQ(r.cosc[64], 0.0);
}

TEST(ReadFourier, BadInputGivesStatusAndMessage) {
  struct Case {
    std::vector<std::string> lines;
    int status;
    const char* message;
  };
  // The fixture appends a layer line: with fewer lines than announced the
  // reader reaches it and refuses its first character.
  const std::vector<Case> cases = {
      {{"C 1 0.1"}, kFourierBadLine, "Error reading coefficients"},
      {{"C x 0.1"}, kFourierBadLine, "Error reading coefficients"},
      {{"S 1"}, kFourierBadLine, "Error reading coefficients"},
      {{""}, kFourierBadLine, "Error reading coefficients"},
  };
  for (const auto& c : cases) {
    ProfileRecords rec;
    host_log().text.clear();
    ReadResult r = read_fourier(rec, c.lines, 2, 0.0, 8, 8);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(host_log().text.find(c.message), std::string::npos) << host_log().text;
  }
  // The input ends before the announced terms.
  ProfileRecords rec;
  UnitFile in(kInputUnit, {"# only a comment"});
  unit_table().input = kInputUnit;
  double param[4] = {1, 0, 0, 0};
  std::vector<double> cosc(8), sinc(9), table(7 * 8);
  double xtop, ymax, ymin;
  int status = 0;
  host_log().text.clear();
  READFOURIER(rec, 8, 8, param, Mat1<double>(table.data(), 8, 7), xtop, ymax, ymin, cosc.data(),
              sinc.data(), status);
  EXPECT_EQ(status, kFourierInputEnded);
  EXPECT_NE(host_log().text.find("Error fourier profile data"), std::string::npos);
}

// The check pass reads, the records go to the scratch with the layer record
// behind them, the solver pass reads them back: same table, layer record next.
TEST(FourierProfile, SolverPassReadsExactlyTheRecordsOfTheCheckPass) {
  const int n = 48, N = 16;
  const double s = -0.3;
  ProfileRecords check;
  ReadResult r = read_fourier(check, {"C 1 0.2", "C 2 0", "S 3 -0.07", "s 5 0.01"}, 4, s, n, N);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.param[0], 3);

  std::vector<std::string> scratch = scratch_records(r);
  scratch.push_back("LAYER 0.5");
  UnitFile sc(kScratchUnit, scratch);
  ProfileRecords rec;
  std::vector<double> table(7 * n, -5.0);
  int status = 99;
  FOURIERPROFILE(rec, kScratchUnit, n, r.param, Mat1<double>(table.data(), n, 7), status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(sc.next(), "LAYER 0.5");
  EXPECT_EQ(rec.corners.kind, kKindFourier);
  EXPECT_EQ(rec.shape(1), 3);
  EXPECT_DOUBLE_EQ(rec.shape(2), kTwoPi * s);
  for (int i = 0; i < 7 * n; ++i) EXPECT_NEAR(table[i], r.table[i], 1e-15) << i;

  // The evaluator agrees with the table at the nodes, and its y' with a
  // centred difference of its y between them.
  Mat1<double> T(table.data(), n, 7);
  for (int j = 1; j <= n; ++j) {
    const double t = (j - 1) * (kTwoPi / n);
    double x, y, xd, yd;
    FOURIEREVAL(rec, t, x, y, xd, yd);
    EXPECT_NEAR(x, T(j, 1), 1e-15);
    EXPECT_NEAR(y, T(j, 2), 1e-15);
    EXPECT_EQ(xd, 1.0);
    EXPECT_NEAR(yd, T(j, 4), 1e-15);
    const double tm = t + 0.37, h = 1e-5;
    double xp, yp, xm, ym, dummy, ydm;
    FOURIEREVAL(rec, tm + h, xp, yp, dummy, dummy);
    FOURIEREVAL(rec, tm - h, xm, ym, dummy, dummy);
    FOURIEREVAL(rec, tm, x, y, xd, ydm);
    EXPECT_NEAR((yp - ym) / (2 * h), ydm, 1e-9);
    EXPECT_NEAR((xp - xm) / (2 * h), 1.0, 1e-9);
  }
}

TEST(FourierProfile, SameTableWithOneAndEightThreads) {
  std::vector<std::string> records;
  for (int k = 1; k <= 64; ++k)
    records.push_back(fmt::Record().X(3).A(k % 2 ? "C" : "S").I(k, 4).F(1.0 / (k * k), 24, 16).str());
  const int n = 1000;
  const double param[4] = {64, 0.25, 0, 0};
  std::vector<std::vector<double>> tables;
  const int saved = omp_get_max_threads();
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    UnitFile sc(kScratchUnit, records);
    ProfileRecords rec;
    tables.emplace_back(7 * n, 0.0);
    int status = 1;
    FOURIERPROFILE(rec, kScratchUnit, n, param, Mat1<double>(tables.back().data(), n, 7), status);
    EXPECT_EQ(status, 0);
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(tables[0], tables[1]);
}

TEST(FourierProfile, MissingOrDamagedRecordIsReported) {
  const int n = 8;
  std::vector<double> table(7 * n, -5.0);
  for (const auto& records : std::vector<std::vector<std::string>>{
           {"   C   1      0.1000000000000000"},
           {"   C   1      0.1000000000000000", "   C   x      0.2"}}) {
    UnitFile sc(kScratchUnit, records);
    ProfileRecords rec;
    const double param[4] = {2, 0, 0, 0};
    int status = 0;
    FOURIERPROFILE(rec, kScratchUnit, n, param, Mat1<double>(table.data(), n, 7), status);
    EXPECT_EQ(status, kFourierBadLine);
    EXPECT_EQ(rec.shape(1), 1);  // the evaluator sees only the term loaded
    EXPECT_EQ(table[0], -5.0);   // table not built
  }
  // More terms than the list holds.
  UnitFile sc(kScratchUnit, {});
  ProfileRecords rec;
  const double param[4] = {65, 0, 0, 0};
  int status = 0;
  FOURIERPROFILE(rec, kScratchUnit, n, param, Mat1<double>(table.data(), n, 7), status);
  EXPECT_EQ(status, kFourierBadLine);
}

TEST(FourierEval, NoTermsGivesFlatLine) {
  ProfileRecords rec;
  rec.shape(1) = 0;
  rec.shape(2) = 1.5;
  double x, y, xd, yd;
  FOURIEREVAL(rec, 0.5, x, y, xd, yd);
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(xd, 1.0);
  EXPECT_EQ(yd, 0.0);
}

}  // namespace
}  // namespace grating
