// The check pass over the grating structure: refusals with their codes and
// log lines, and the cleaned structure, listing and layer table of a few
// representative gratings.
#include "input/structure.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/units.hpp"
#include "input/node_data.hpp"
#include "tests/input/console_capture.hpp"
#include "tests/input/input_test_support.hpp"

namespace grating {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing_support::file_lines;

// Strips blanks from the end, so "PLA   " becomes "PLA". Tabs and leading blanks stay, and a
// string of blanks ends up empty. The copy is by value, so the caller's string is untouched.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Applies rtrim to a whole file so that blank padding at the end of a record does not count in a
// comparison. Leading blanks survive, which matters because the expected listings check the column
// positions of formatted numbers.
Lines trimmed(const Lines& l) {
  Lines out;
  for (const auto& s : l) out.push_back(rtrim(s));
  return out;
}

// Splits the host log at its newlines. "a\n\nb" gives "a", "" and "b": inner empty lines are kept,
// and a last piece without a newline still counts as a line. A closing newline adds no empty
// entry, because the loop ends once pos reaches the size.
Lines log_lines() {
  Lines out;
  // A copy of the text, so the positions stay valid whatever happens to the host log later.
  std::string t = host_log().text;
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t e = t.find('\n', pos);
    if (e == std::string::npos) e = t.size();
    out.push_back(t.substr(pos, e - pos));
    // Steps over the newline. When none was found, e is the size and pos passes it, which ends the
    // loop.
    pos = e + 1;
  }
  return out;
}

// Runs the check pass on a grating text given as the input unit, in its own
// directory, with the results and the geometry scratch as named files.
class StructurePass : public ::testing::Test {
 protected:
  // Units, host log and working directory are process-wide, so the fixture puts them into a known
  // state before each test. Closing the units comes first, so that no file of an earlier test is
  // still held open.
  void SetUp() override {
    units().close_all();
    host_log().text.clear();
    // Must be read before the change to dir_ below, since TearDown goes back to it.
    saved_ = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The directory carries the test's name, so tests do not see each other's files. Leftovers of
    // a broken run are removed before it is created anew; otherwise checks that a file does not
    // exist could fail on old files.
    dir_ = fs::temp_directory_path() / ("structure_" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // The four text buffers are blank-filled character fields without a terminating null. The
    // copies below take exactly the 8 and 9 characters of their literals, leaving the terminator
    // out and the rest blank.
    std::memset(cover_, ' ', sizeof cover_);
    std::memset(substrate_, ' ', sizeof substrate_);
    std::memset(layer_, ' ', sizeof layer_);
    std::memset(file_, ' ', sizeof file_);
    std::memcpy(cover_, " 1.0 1.0", 8);
    std::memcpy(substrate_, " 2.25 1.0", 9);
    // Room for 32 values, preset to -7.0, so that an entry the pass did not write shows up as a
    // wrong number rather than a plausible 0 or 1.
    layers_.assign(4 * 8, -7.0);
  }
  // The order counts: units are closed before their files go, and the process leaves dir_ before
  // the directory is deleted.
  void TearDown() override {
    units().close_all();
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }

  // Returns the fatal code (0 when the pass ends normally).
  int run(const std::string& text, int nprof, bool check_only = false, bool profile_data = false) {
    // The file names are relative and land in dir_, the working directory set by SetUp. Each call
    // rewrites the input and opens scratch and results with Replace, so a test may call run
    // several times without seeing old content.
    std::ofstream("input.txt") << text;
    units().open(4, "input.txt", OpenStatus::Old);
    units().open(15, "scratch.txt", OpenStatus::Replace);
    units().open(7, "results.txt", OpenStatus::Replace);
    // The plot file exists only for runs that ask for profile data, though unit 9 is closed at the
    // end in either case.
    if (profile_data) units().open(9, "run.geo", OpenStatus::Replace);
    // Normally 4, the unit just opened. A test can set another number to point the pass at a unit
    // that is not open, while the input text still lies on unit 4.
    unit_table().input = input_unit_;
    unit_table().results = 7;
    // Must be set up before the pass starts, as it collects the console output that is read back
    // through cap.lines() below.
    testing_support::ConsoleCapture cap("structure_console_" + std::to_string(nprof) + ".txt");
    // Starts from fresh arguments, so has_inclusion, layer_count and the heights of an earlier run
    // cannot leak into this one. The text buffers and layers_ are not reset here; they keep what
    // the previous run left in them.
    a_ = StructureArgs{};
    a_.check_only = check_only;
    a_.profile_data = profile_data;
    // The arguments hold plain pointers into the fixture's members, which outlive the pass, so
    // tests can still read the results afterwards.
    a_.cover_text = cover_;
    a_.substrate_text = substrate_;
    a_.layer_text = layer_;
    a_.file_name = file_;
    a_.nprof = nprof;
    // Two levels, 16 and 32 nodes. The 32 of the finer level returns in the tests as the number of
    // node rows in the sine, ellipse and circle data files.
    a_.n = 16;
    a_.nmax = 32;
    // The tests convert lengths with this period: a scaled height of 0.1 on a profile line is 50
    // nm, and internal heights are in units of 500/(2 pi) = 79.58 nm.
    a_.period = 500.0;
    a_.base_height = 0.0;
    a_.eps_t = a_.mu_t = a_.mu_b = 1.0;
    // The refractive index, not the permittivity: 1.5 is the root of the 2.25 in the substrate
    // text, and the console's first line shows both numbers.
    a_.eps_b = 1.5;
    a_.layer_table = layers_.data();
    int code = 0;
    // A refusal arrives as a FatalError and is turned into its code. Other exceptions are not
    // caught and fail the test; the units still open then are closed by TearDown.
    try {
      READSTRUCTURE(a_);
    } catch (const FatalError& e) {
      code = e.code();
    }
    // Reads the console before the capture goes out of scope at the return.
    console_ = cap.lines();
    // Closing the output units completes the files before a test reads them by name. Unit 4 is not
    // closed here; TearDown's close_all takes care of what is still open.
    units().close(15);
    units().close(7);
    units().close(9);
    return code;
  }

  // Compares whole lines, not parts of them, so trailing blanks count. The expected permittivity
  // and permeability messages therefore carry the padding of their number fields.
  bool logged(const std::string& line) {
    for (const auto& l : log_lines())
      if (l == line) return true;
    return false;
  }

  int input_unit_ = 4;  // the unit the pass is told to read
  // Kept as a member so that the outputs of the last run (heights, layer count, inclusion flag)
  // can be checked after run returns.
  StructureArgs a_;
  char cover_[100], substrate_[100], layer_[100], file_[100];
  std::vector<double> layers_;
  Lines console_;
  fs::path saved_, dir_;
};

// One row of the refusal table: a grating text, the profile count given to the pass, and the fatal
// code and log line expected from it.
struct Refusal {
  // Printed when a check fails, since the whole table runs inside a single test.
  const char* name;
  // The count the pass is told to expect, which need not match the text: "too few profiles" asks
  // for 2 and supplies one.
  int nprof;
  // Includes the header line itself, so a misspelt header can be tested too. Null stands for the
  // overlong line that the test builds itself.
  const char* text;  // the lines after "Profiles"
  int code;
  // Null when only the code is to be checked. Otherwise it must equal one complete log line.
  const char* log;
};

// Every refusal of the profile kinds and the frame, each by a small text.
const Refusal kRefusals[] = {
    {"no profiles line", 1, "PROFILE\n", 1085, "Error reading data from input file"},
    {"too few profiles", 2, "Profiles\nPLA\n0.5 1 1\n", 1085, "Error reading data from input file"},
    {"missing structure file", 1, "Profiles\nDATAFILE: nothere.str\n", 1082,
     "Grating structure file \"nothere.str\" not found!"},
    {"layer line missing", 2, "Profiles\nSIN 0.1\n# no layer follows\n", 1010,
     "Error reading material data from input file"},
    {"layer thickness unreadable", 2, "Profiles\nSIN 0.1\nthick 1 1\nPLA\n", 1010,
     "Error reading material data from input file"},
    {"layer thickness zero", 3, "Profiles\nPLA\n100 1 1\nSIN 0.1\n0 1 1\nPLA\n", 1011,
     "Error, negative thickness for profile 2"},
    {"layer material short", 2, "Profiles\nPLA\n100 2.25\nPLA\n", 1012, "Error, I need more materials for profile 1"},
    {"layer material unreadable", 2, "Profiles\nPLA\n100 (2.25 1\nPLA\n", 1012,
     "Error reading material data above profile 1"},
    {"layer permittivity", 2, "Profiles\nPLA\n100 (1,-0.5) 1\nPLA\n", 1012,
     "Error, do not handle the permittivity: 1.000000000000                   , -0.500000000000                  "},
    {"layer permeability", 2, "Profiles\nPLA\n100 1 (1,-0.5)\nPLA\n", 1012,
     "Error, do not handle the permeability: 1.000000000000                   , -0.500000000000                  "},
    {"layer negative index", 2, "Profiles\nPLA\n100 -4 -1\nPLA\n", 1012,
     "Error, do not handle negativ index: -2.000000000000                  "},
    {"conductor layer", 2, "Profiles\nSIN 0.1\n0.5 Inf\nPLA\n", 1020,
     "Input error - perfect conductor only for inclusions!"},
    {"sine shift", 1, "Profiles\nSIN 0.1 0.6\n", 1021, "Horizontal shift not ok!"},
    {"lamellar parameters", 1, "Profiles\nLAM 0.2 1.0 2\n", 1024, "Parameters of lamell profile not ok!"},
    {"lamellar shift wins", 1, "Profiles\nLAM 0.2 1.0 7 0.7\n", 1025, "Horizontal shift not ok!"},
    {"lamellar grading", 1, "Profiles\nLAM 0.2 1.0 7\n", 1026, "Mesh grading parameter not ok!"},
    {"triangle parameters", 1, "Profiles\nTRI 0.2 2.5 2\n", 1028, "Parameters of triangle profile not ok!"},
    {"triangle shift", 1, "Profiles\nTRI 0.2 0 2 -0.6\n", 1029, "Horizontal shift not ok!"},
    {"triangle grading", 1, "Profiles\nTRI 0.2 0 0.5\n", 1030, "Mesh grading parameter not ok!"},
    {"triangle odd nodes", 1, "Profiles\nTRI 0.2 0 2 0 11\n", 1031, "Please choose even nmin !"},
    {"ellipse first", 1, "Profiles\nELL 0.2 0.2 0\n", 1040,
     "There must be a profile below the included ellipse on position: 1"},
    {"circles first", 1, "Profiles\n2CI 0 0.5 0.2\n", 1040,
     "There must be a profile below the included circles on position: 1"},
    {"rectangle first", 1, "Profiles\nREC 0.2 0.2 2\n", 1041,
     "There must be a profile below the included rectangle on position: 1"},
    {"ellipse parameters", 2, "Profiles\nPLA\n100 1 1\nELL 0 0.2 0\n", 1041, "Parameters of included ellipse not ok!"},
    {"ellipse shift", 2, "Profiles\nPLA\n100 1 1\nELL 0.2 0.2 0 0.6\n", 1042, "Horizontal shift not ok!"},
    {"ellipses intersect", 2, "Profiles\nPLA\n100 1 1\nELL 0.2 1.2 0\n", 1043, "Neighboring ellipses intersect !"},
    {"rectangle parameters", 2, "Profiles\nPLA\n100 1 1\nREC 0.2 1.2 2\n", 1044,
     "Parameters of included rectangle not ok!"},
    {"rectangle shift", 2, "Profiles\nPLA\n100 1 1\nREC 0.2 0.2 2 0.6\n", 1045, "Horizontal shift not ok!"},
    {"rectangle grading", 2, "Profiles\nPLA\n100 1 1\nREC 0.2 0.2 6\n", 1046, "Mesh grading parameter not ok!"},
    {"fourier no terms", 1, "Profiles\nFOU 0\n", 1048, "Need some terms in the Fourier series"},
    {"fourier shift", 1, "Profiles\nFOU 1 0.6\n", 1049, "Horizontal shift not ok!"},
    {"fourier bad coefficient", 1, "Profiles\nFOU 1\nC 1 abc\n", 1050, nullptr},
    {"node file missing", 1, "Profiles\nFIL nothere.dat\n", 1058, "Profile data file nothere.dat not found"},
    {"node file shift", 1, "Profiles\nFIL nodes.dat 0.7\n", 1057, "Horizontal shift not ok!"},
    {"node file without count", 1, "Profiles\nFIL nodes.dat\n", 1056, "Number of nodes in nodes.dat not found"},
    {"circles odd nodes", 2, "Profiles\nPLA\n100 1 1\n2CI 0 0.5 0.2 0 11\n", 1060,
     "Please choose even discretization number !"},
    {"circles intersect", 2, "Profiles\nPLA\n100 1 1\n2CI 0 0.1 0.2\n", 1060, "Included circles intersect!"},
    {"circles radius", 2, "Profiles\nPLA\n100 1 1\n2CI 0 0.5 -0.2\n", 1060, "Radius of included circles not ok!"},
    {"circles shift", 2, "Profiles\nPLA\n100 1 1\n2CI 0 0.5 0.2 0.6\n", 1061, "Horizontal shift not ok!"},
    {"memory shift", 1, "Profiles\nMEM 00000000000000AB 64 0.7\n", 1064, "Horizontal shift not ok!"},
    {"memory numbers", 1, "Profiles\nMEM 00000000000000AB xx\n", 1080, "Error reading the parameter of profile: 1"},
    {"sine numbers", 1, "Profiles\nSIN abc\n", 1080, "Error reading the parameter of profile: 1"},
    {"comment before values", 1, "Profiles\nLAM 0.2 0.5 # two values\n", 1080,
     "Error reading the parameter of profile: 1"},
    // Without the comment these lines are complete (omitted trailing values
    // default); with it before all their values they are refused.
    {"comment before omitted values", 1, "Profiles\nSIN 0.1 # deep\n", 1080,
     "Error reading the parameter of profile: 1"},
    {"comment before all values", 2, "Profiles\nPLA\n100 1 1\nELL 0.1 0.1 0 # ellipse\n", 1080,
     "Error reading the parameter of profile: 2"},
    {"comment behind a node file name", 1, "Profiles\nFIL nodes.dat # ramp\n", 1080,
     "Error reading the parameter of profile: 1"},
    {"inclusion on top", 2, "Profiles\nPLA\n100 1 1\nELL 0.2 0.2 0\n", 1070, "Please inlude plane interface !!"},
    {"not separated", 2, "Profiles\nSIN 0.4\n0.01 1 1\nPLA\n", 1072, "Profiles 1 and 2 not separated!"},
    {"overlong line", 1, nullptr, 1085, nullptr},
    {"spline node count", 1, "Profiles\nSPL 2 1\n", 1066, "Need more nodes for spline profile"},
    {"spline too many nodes", 1, "Profiles\nSPL 8096 1\n", 1066, "To much spline nodes"},
    {"spline grading", 1, "Profiles\nSPL 3 5.5\n", 1035, "Mesh grading parameter not ok!"},
    {"spline shift", 1, "Profiles\nSPL 3 0.5 0.6\n", 1036, "Horizontal shift not ok!"},
    {"spline body first", 1, "Profiles\nSPL 5 0\n0.4 0\n0.5 0.1\n0.6 0\n0.5 -0.1\n0.4 0\n", 1040,
     "There must be a profile below the included spline profile on position: 1"},
    {"node file body first", 1, "Profiles\nFIL body.dat\n", 1040,
     "There must be a profile below the inclusion given by file "},
    {"self-crossing spline", 1, "Profiles\nSPL 5 1\n0 0\n0.6 0.1\n0.4 0.2\n0.5 -0.1\n1 0\n", 1111,
     "Profile 1 is a selfintersecting spline profile !"},
    {"anticlockwise spline body", 2, "Profiles\nPLA\n100 1 1\nSPL 5 0\n0.4 0\n0.5 -0.1\n0.6 0\n0.5 0.1\n0.4 0\n",
     1113, "Corners of spline inclusion 2 not given in clockwise order!"},
    {"polygon corner count", 1, "Profiles\nPOL 1 1\n", 1034, "Polygonal profile must have at least 2 edges"},
    {"polygon grading", 1, "Profiles\nPOL 2 0.5\n", 1035, "Mesh grading parameter not ok!"},
    {"polygon shift", 1, "Profiles\nPOL 2 1 0.6\n", 1036, "Horizontal shift not ok!"},
    {"self-crossing polygon", 1, "Profiles\nPOL 4 1\n0.1 0\n0.5 0.2\n0.5 0\n0.1 0.2\n", 1110,
     "Profile 1 is a selfintersecting polygon!"},
    {"included polygon first", 1, "Profiles\nINC 3 1\n", 1040,
     "There must be a profile below the included polygon on position: 1"},
    {"included polygon count", 2, "Profiles\nPLA\n100 1 1\nINC 1 1\n", 1052, "Inluded polygon must have at least 2 edges"},
    {"included polygon grading", 2, "Profiles\nPLA\n100 1 1\nINC 3 6\n", 1053, "Mesh grading parameter not ok!"},
    {"included polygon shift", 2, "Profiles\nPLA\n100 1 1\nINC 3 1 -0.6\n", 1054, "Horizontal shift not ok!"},
    {"self-crossing inclusion", 2, "Profiles\nPLA\n100 1 1\nINC 4 1\n0.4 0\n0.6 0.1\n0.6 0\n0.4 0.1\n", 1112,
     "Profile 2 is a selfintersecting polygonal inclusion!"},
    {"anticlockwise inclusion", 2, "Profiles\nPLA\n100 1 1\nINC 3 1\n0.4 0\n0.6 0\n0.5 0.1\n", 1113,
     "Corners of polygonal inclusion 2 not given in clockwise order!"},
};

// Runs the whole table in one directory, with the two node files that its FIL rows name written
// beforehand.
TEST_F(StructurePass, EveryRefusalHasItsCodeAndLogLine) {
  // A file that exists but states no node count. It gives 1056 on a plain FIL line, yet 1057 when
  // the line also has the shift 0.7, which pins that the shift is judged before the count is
  // looked for.
  std::ofstream("nodes.dat") << "no count here\n";
  // A closed curve of 8 nodes. As the first profile it has nothing below it, which must end in
  // 1040.
  testing_input::NodeFile body;
  body.N = 8;
  body.inclusion = true;
  std::ofstream("body.dat") << body.text();
  for (const Refusal& r : kRefusals) {
    // Needed per row: several rows expect the same text, such as "Horizontal shift not ok!", and a
    // line left by an earlier row would satisfy the check for a later one.
    host_log().text.clear();
    // Two unrelated lines stand before the header, so the pass has to search for it. The row
    // without a text gets a line of 4 + 150 + 4 = 158 characters instead.
    std::string text = r.text ? std::string("Parameters before\nmore\n") + r.text
                              : "Profiles\nFIL " + std::string(150, 'x') + ".dat\n";
    // The codes also fix which error wins when a line has several. "LAM 0.2 1.0 7 0.7" reports the
    // shift (1025), without the 0.7 it reports the grading (1026), and with grading 2 the width
    // (1024). Reordering the checks in the pass breaks these rows. EXPECT lets the remaining rows
    // run after a failure.
    EXPECT_EQ(run(text, r.nprof), r.code) << r.name;
    if (r.log) {
      EXPECT_TRUE(logged(r.log)) << r.name << "\n" << host_log().text;
    }
  }
}

// "MEM"/"MEMI" lines as the host entry makes them from "mem" lines.
TEST_F(StructurePass, MemoryBlockRefusals) {
  // Writes a node file, has LOADPROFILEFILE load it, and returns the line as that routine rewrote
  // it in place. The call is made while the argument of run is being built, so the block is loaded
  // before the pass reads the line.
  auto mem = [](const std::string& name, int nodes, bool body) {
    testing_input::NodeFile f;
    f.N = nodes;
    f.inclusion = body;
    std::ofstream(name) << f.text();
    std::string line = "mem " + name;
    // The routine is given a field of 150 characters, so the string must really have that length,
    // blank-filled, before its data pointer is passed.
    line.resize(150, ' ');
    int status = 0;
    LOADPROFILEFILE(line.data(), status, 150);
    EXPECT_EQ(status, 0);
    return line.substr(0, 149);
  };
  // A closed body as the lowest profile gets the same code 1040 as one read from a file, but its
  // own message.
  EXPECT_EQ(run("Profiles\n" + mem("body.dat", 8, true) + "\n", 1), 1040);
  EXPECT_TRUE(logged("There must be a profile below the inclusion given in RAM ")) << host_log().text;
  // 97 nodes have no divisor for the 32 nodes of the two levels.
  host_log().text.clear();
  EXPECT_EQ(run("Profiles\n" + mem("prime.dat", 97, false) + "\n", 1), 1065);
  EXPECT_TRUE(logged("Number of nodes for interface 1 incompatible with discretization")) << host_log().text;
}

// The input unit is open throughout a run's check pass unless abort_dll
// closed it: a pass that finds it closed ends as a cancellation, not with
// the failed rewind's 1083 "Error backspace".
TEST_F(StructurePass, InputUnitClosedUnderThePassIsACancellation) {
  input_unit_ = 44;  // not open
  // run still opens unit 4 with a valid text. The code 300 therefore comes from unit 44 being
  // closed, not from the input.
  EXPECT_EQ(run("Profiles\nPLA\n", 1), 300);
  // Compares the complete log, so an additional error line would fail the test as well.
  EXPECT_EQ(log_lines(), (Lines{"computation cancelled on demand"}));
  EXPECT_TRUE(console_.empty());
  // The unit table is global and SetUp does not reset it, so the unusual number is taken back
  // here.
  unit_table().input = 4;
}

// Uses the texts that the refusal table expects to end with 1072 and 1070. With check_only set,
// the same faults are logged and the pass returns normally.
TEST_F(StructurePass, CheckOnlyRunReportsAndGoesOn) {
  EXPECT_EQ(run("Profiles\nSIN 0.4\n0.01 1 1\nPLA\n", 2, true), 0);
  EXPECT_TRUE(logged("Scattering solver would stop!"));
  // The log is not cleared between the two runs. That does no harm here because the two expected
  // messages differ.
  EXPECT_EQ(run("Profiles\nPLA\n100 1 1\nELL 0.2 0.2 0\n", 2, true), 0);
  EXPECT_TRUE(logged("Inclusion cannot be the upper profile"));
  // The results file of a check-only run is deleted.
  EXPECT_FALSE(fs::exists("results.txt"));
}

// Follows a small grating through all outputs. The text has lines before the header, a lower-case
// header with further words, a comment, and a line that names no profile kind, none of which may
// reach the scratch.
TEST_F(StructurePass, SineBelowAPlane) {
  ASSERT_EQ(run("any line\n# comment\nprofiles and layers\n# c\nnot a profile\nsinus 0.1 0 12 1000 # deep\n"
                "50 (2.25,0.1) 1 # layer\nPLA 7 7\n",
                2),
            0);
  // The scratch is what the solver pass reads. The profile keyword is in capitals and the profile
  // line keeps its comment, while a layer line is cut behind its "#".
  EXPECT_EQ(trimmed(file_lines("scratch.txt")),
            (Lines{"PROFILES", "SINUS 0.1 0 12 1000 # deep", "50 (2.25,0.1) 1 #", "PLA 7 7"}));
  // The listing keeps the profile comment but drops the "#" of the layer line. The numbers behind
  // PLA have no effect on it: a bare "PLA" in other tests gives the same "Plane" line.
  EXPECT_EQ(trimmed(file_lines("results.txt")),
            (Lines{std::string(70, '-'), "PROFILES", "Sinus 0.1 0 12 1000 # deep", "50 (2.25,0.1) 1", "Plane      5"}));
  ASSERT_EQ(a_.layer_count, 1);
  // The table stores the complex refractive index as real and imaginary part, the root of the
  // permittivity since the permeability is 1.
  EXPECT_DOUBLE_EQ(layers_[0], std::sqrt(std::complex<double>(2.25, 0.1)).real());
  EXPECT_DOUBLE_EQ(layers_[1], std::sqrt(std::complex<double>(2.25, 0.1)).imag());
  EXPECT_EQ(layers_[2], 1.0);
  // Heights: the plane stands 50 above the sine's zero level.
  const double s = 500.0 / (2 * std::numbers::pi);
  // The 50 nm come back in units of 500/(2 pi): 50 / 79.58 = 0.6283. Both heights agree because
  // the uppermost profile is a flat plane. The tolerance leaves room for rounding only.
  EXPECT_NEAR(a_.y0, 50 / s, 1e-14);
  EXPECT_NEAR(a_.y_top, 50 / s, 1e-14);
  EXPECT_FALSE(a_.has_inclusion);
  // Console: substrate, sine block, layer, plane block, cover, closing line.
  ASSERT_GE(console_.size(), 9u);
  // The dashed line at index 1 is skipped; the exact console layout is compared in the stack tests
  // below.
  EXPECT_EQ(console_[0], " Substrat : eps =   2.2500 , mu =    1.0000 , RI =    1.5000");
  EXPECT_EQ(console_[2], " Profile   1 :  Sinus ");
  EXPECT_EQ(console_.back(), " ======================================================================");
}

TEST_F(StructurePass, LayerTableOfPlanesAndBodies) {
  // A plane on a plane replaces the layer entry; a body adds none; the
  // uppermost of two planes removes the shared entry.
  ASSERT_EQ(run("Profiles\nPLA\n1 4 1\nPLA\n100 9 1\nELL 0.1 0.1 0\n100 Inf\nPLA\n1 16 1\nPLA\n", 5), 0);
  // Set by the ellipse, although it adds nothing to the layer table.
  EXPECT_TRUE(a_.has_inclusion);
  ASSERT_EQ(a_.layer_count, 1);
  // The root of 9. The first layer (permittivity 4, index 2) was replaced when the second plane
  // came directly on the first, and the layer with 16 between the two upper planes was removed
  // again, so neither 2 nor 4 may stand here.
  EXPECT_EQ(layers_[0], 3.0);
  const Lines scratch = trimmed(file_lines("scratch.txt"));
  // Index 5 follows from the header, two planes and two layer lines. Layers that drop out of the
  // table still have their lines in the scratch, which must stay in step with the profiles.
  EXPECT_EQ(scratch[5], "ELL 0.1 0.1 0");
  // Checks only the beginning and the final "#", because the material reader writes text of its
  // own behind "Inf".
  EXPECT_EQ(scratch[6].substr(0, 8), "100 Inf ");
  EXPECT_EQ(scratch[6].back(), '#');
}

// The header is searched for again inside the named file, and the "SIN 0.1" behind the DATAFILE
// line is not used. The file name has to keep its mixed case, or the file is not found on a
// case-sensitive system.
TEST_F(StructurePass, DatafileLineSwitchesToTheStructureFile) {
  std::ofstream("Grating.STR") << "header\nPROFILES\nFOU 2 0 16 1000 # two terms\n   C   1   0.1\n   S   2   0.05\n";
  ASSERT_EQ(run("Profiles\n# first a comment\nDATAFILE:Grating.STR\nSIN 0.1\n", 1), 0);
  // Fourier lines are written anew from the parsed values in fixed columns, so the comment and the
  // last number of the input line are gone, unlike a sine line, which is copied.
  EXPECT_EQ(trimmed(file_lines("scratch.txt")),
            (Lines{"PROFILES", "FOU    2    0.0000000000000000    16", "   C   1      0.1000000000000000",
                   "   S   2      0.0500000000000000"}));
  EXPECT_EQ(trimmed(file_lines("results.txt")),
            (Lines{std::string(70, '-'), "PROFILES", "Fourier    2    0.0000    16", "   C   1      0.1000000000000000",
                   "   S   2      0.0500000000000000"}));
  // y = 0.1 cos t + 0.05 sin 2t at the 32 nodes of two levels peaks at
  // t = 3*2pi/32 with 0.1 cos(0.589) + 0.05 sin(1.178) = 0.129341 (the true
  // peak 0.1299 at pi/6 is no node), -0.129341 at 13*2pi/32; times 500/2pi.
  ASSERT_GE(console_.size(), 5u);
  EXPECT_EQ(console_[2], " Profile   1 :  Fourier series with   2 terms");
  // 0.129341 * 79.58 nm = 10.29 nm. The extremes are those of the nodes, not of the curve, so a
  // change of nmax would change this line.
  EXPECT_EQ(console_[4], "    min=   -10.29 nm, max=    10.29 nm");
  EXPECT_TRUE(fs::exists("Grating.STR"));  // the user's file is kept
  EXPECT_FALSE(fs::exists("input.txt"));   // the input scratch is deleted
  // The pass now reads from another unit and leaves that number in the global table, so it is set
  // back on the next line.
  EXPECT_EQ(unit_table().input.load(), 11);
  unit_table().input = 4;
}

// A comment line between corners is skipped, and a corner line is copied to the scratch with its
// trailing comment, while the listing prints the parsed numbers in columns.
TEST_F(StructurePass, PolygonCornersAreEchoedAndListed) {
  ASSERT_EQ(run("Profiles\nPOL 3 2 0 16 50\n0 0\n# between\n0.5 0.2 # top\n0.7 0\n", 1), 0);
  EXPECT_EQ(trimmed(file_lines("scratch.txt")),
            (Lines{"PROFILES", "POL 3 2 0 16 50", "0 0", "0.5 0.2 # top", "0.7 0"}));
  EXPECT_EQ(trimmed(file_lines("results.txt")),
            (Lines{std::string(70, '-'), "PROFILES", "Polygon       3    2.0000    0.0000    16    50",
                   "        0.0000      0.0000", "        0.5000      0.2000", "        0.7000      0.0000"}));
}

// Data files are named after the lower-case kind and the position in the stack, so the ellipse is
// ell_3. A plane has no node table and gets no file.
TEST_F(StructurePass, ProfileDataOfACheckOnlyRun) {
  ASSERT_EQ(run("Profiles\nPLA\n100 4 1\nSIN 0.1\n100 4 1\nELL 0.1 0.1 0\n100 Inf\nPLA\n", 4, true, true), 0);
  EXPECT_FALSE(fs::exists("pla_1.prof"));
  EXPECT_TRUE(fs::exists("sin_2.prof"));
  EXPECT_TRUE(fs::exists("ell_3.prof"));
  // Six heading lines and one row for each of the 32 nodes of the finer level.
  EXPECT_EQ(file_lines("sin_2.prof").size(), 6u + 32u);
  const Lines geo = file_lines("run.geo");
  // The lowest plane is drawn as a line over two periods, from x = 0 to 1000 nm at height 0, and
  // an empty record ends the curve.
  EXPECT_EQ(geo[0], "      0.00000E+00    0.00000E+00");
  EXPECT_EQ(geo[1], "      0.10000E+04    0.00000E+00");
  EXPECT_EQ(geo[2], "");
}

// An 8-node open profile: node j at t_j = x_j = 2 pi (j-1)/8, y_j = 2 pi j/50
// (10 j nm at the period 500), x' = 1, the other columns 0.
void write_ramp(const char* name) {
  // Writes into the working directory, so it has to be called inside a StructurePass test to land
  // in that test's own directory.
  std::ofstream f(name);
  f << "NODES: 8\n";
  // Nodes run from t = 0 to 7/8 of the period. The end point is left out because it is the first
  // node of the next period.
  for (int j = 1; j <= 8; ++j) {
    const double t = 2 * std::numbers::pi * (j - 1) / 8;
    char buf[200];
    // 17 significant digits let the doubles be read back unchanged.
    std::snprintf(buf, sizeof buf, "%d %.17g %.17g %.17g 1 0 0 0 0 0\n", j, t, t, 2 * std::numbers::pi * j / 50);
    f << buf;
  }
}

// A node-data profile, a two-circle body on it and a plane on top: the
// scratch, the listing and the console blocks of a normal pass, then the
// profile data files and plot points of a check-only pass.
TEST_F(StructurePass, NodeFileAndTwoCirclesStack) {
  write_ramp("ramp.dat");
  // The comment stands behind all three numbers a FIL line can carry.
  const std::string text =
      "Profiles\nFIL ramp.dat 0 0 1000 # ramp\n200 2.25 1 # glass\n2CI 0.1 0.5 0.2 0\n300 4 1\nPLA\n";
  ASSERT_EQ(run(text, 3), 0) << host_log().text;
  // The FIL line passes through whole, with its comment and the lower-case file name, while "#
  // glass" behind the layer is reduced to "#".
  EXPECT_EQ(trimmed(file_lines("scratch.txt")),
            (Lines{"PROFILES", "FIL ramp.dat 0 0 1000 # ramp", "200 2.25 1 #", "2CI 0.1 0.5 0.2 0", "300 4 1 #",
                   "PLA"}));
  EXPECT_EQ(trimmed(file_lines("results.txt")),
            (Lines{std::string(70, '-'), "PROFILES", "File     ramp.dat    0.0000    16", "200 2.25 1",
                   "2circles  0.1 0.5 0.2 0", "300 4 1", "Plane      5"}));
  EXPECT_TRUE(a_.has_inclusion);
  // Of the two material lines only the one above the ramp makes an entry. The "300 4 1" belongs to
  // the circles and shows up as their material on the console.
  ASSERT_EQ(a_.layer_count, 1);
  EXPECT_DOUBLE_EQ(layers_[0], 1.5);
  // Heights: ramp 10..80 nm; circles of radius 50 nm centred 25 nm above
  // and below their zero level at 200 nm; the plane at 500 nm.
  const Lines dashes{std::string(71, '-')};
  // The circles' zero level is 200 nm. With centres at 225 and 175 nm and a radius of 50 nm, the
  // body reaches from 125 to 275 nm. The plane lies at 200 + 300 = 500 nm.
  EXPECT_EQ(console_, (Lines{" Substrat : eps =   2.2500 , mu =    1.0000 , RI =    1.5000",
                             std::string(71, '-'),
                             " Profile   1 :  Data from file \"ramp.dat\"",
                             "    Shift to zero level:       0.00 nm",
                             "    min=    10.00 nm, max=    80.00 nm",
                             " Layer  1 : eps =   2.2500 , mu =    1.0000 , RI =    1.5000",
                             "  Inclusion   2 :  2 Circles ",
                             "    Shift to zero level:     200.00 nm",
                             "    min=   125.00 nm, max=   275.00 nm",
                             "    Material:  eps =   4.0000 , mu =    1.0000 , RI =    2.0000",
                             std::string(71, '-'),
                             " Profile   3 :  Plane ",
                             "    Shift to zero level:     500.00 nm",
                             std::string(71, '-'),
                             " Covering : eps =   1.0000 , mu =    1.0000 , RI =    1.0000",
                             " ======================================================================"}));

  // The same text again, now as a check-only run with profile data, so the data files and plot
  // points below come from this second call.
  ASSERT_EQ(run(text, 3, true, true), 0) << host_log().text;
  // The node table of the ramp, t and seven columns (I4, 8F10.4).
  const Lines fil = file_lines("fil_1.prof");
  // Eight rows, the file's own node count, not the 32 of the finer level used for computed
  // profiles.
  ASSERT_EQ(fil.size(), 6u + 8u);
  // Index 7 is node 2, behind the six heading lines: t = x = 2 pi/8 = 0.7854 and y = 4 pi/50 =
  // 0.2513. The table is in internal units, not in nm.
  EXPECT_EQ(fil[7], "   2    0.7854    0.7854    0.2513    1.0000    0.0000    0.0000    0.0000    0.0000");
  EXPECT_EQ(fil[13], "   8    5.4978    5.4978    1.0053    1.0000    0.0000    0.0000    0.0000    0.0000");
  // 32 rows shared by two circles, which is why each circle has 16 plot points further down.
  EXPECT_EQ(file_lines("2ci_2.prof").size(), 6u + 32u);
  EXPECT_FALSE(fs::exists("pla_3.prof"));

  // Plot points: the ramp over two periods, then each circle (and its copy
  // one period on), then the plane.
  const Lines geo = file_lines("run.geo");
  // Builds a plot record in the layout of the file, two blanks and two numbers 15 wide with 5
  // digits, so points are compared as text.
  auto pt = [](double x, double y) { return fmt::Record().X(2).E(x, 15, 5).E(y, 15, 5).str(); };
  // Guards the indexing below: 8 points in each of two periods and the empty record at index 16.
  ASSERT_GE(geo.size(), 17u);
  for (int j = 1; j <= 8; ++j) {
    // The nodes lie 500/8 = 62.5 nm apart. The second period follows without a break, so its
    // points begin at index 8.
    EXPECT_EQ(geo[j - 1], pt(62.5 * (j - 1), 10.0 * j)) << j;
    EXPECT_EQ(geo[j + 7], pt(500 + 62.5 * (j - 1), 10.0 * j)) << j;
  }
  EXPECT_EQ(geo[16], "");
  // The circle blocks: 16 points of one circle, an empty record, the same
  // one period on, an empty record; every point 50 nm from its centre.
  std::size_t i = 17;
  // The upper circle comes first, at x = 125 nm, then the lower one half a period further on at
  // 375 nm. The index i runs on through all four blocks, so the order of both loops must match the
  // file.
  for (const double cy : {225.0, 175.0}) {
    const double cx = cy > 200 ? 125.0 : 375.0;
    for (const double shift : {0.0, 500.0}) {
      int points = 0;
      // Stops at the empty record or at the end of the file, so a shortened file fails the count
      // instead of being read past its end.
      for (; i < geo.size() && !geo[i].empty(); ++i, ++points) {
        const double x = std::stod(geo[i].substr(2, 15)), y = std::stod(geo[i].substr(17, 15));
        // Five digits resolve 0.01 nm below 1000 nm, so rounding moves a coordinate by at most
        // 0.005 nm and the radius by about 0.007 nm, well within 0.02.
        EXPECT_NEAR(std::hypot(x - cx - shift, y - cy), 50.0, 0.02) << geo[i];
      }
      EXPECT_EQ(points, 16);
      // Has to hold before i steps on. Otherwise i could pass the end and the range built from
      // geo.begin() + i below would be invalid.
      ASSERT_LT(i, geo.size());
      ++i;  // the empty record
    }
  }
  // The rest of the file must be exactly the plane at 500 nm over two periods and its closing
  // empty record, so surplus points are caught too.
  EXPECT_EQ(Lines(geo.begin() + static_cast<std::ptrdiff_t>(i), geo.end()),
            (Lines{pt(0, 500), pt(1000, 500), ""}));
}

// Cornered kinds: a lamellar profile, an open spline with a corner and an
// included polygon under a plane.
TEST_F(StructurePass, CorneredKindsStack) {
  // The corners of the included polygon go left, top, right, bottom. This clockwise order is
  // required; the opposite one ends with 1113, as the refusal table shows.
  const std::string text =
      "Profiles\nLAM 0.2 0.4 2 0.1\n200 2.25 1\nspline 5 2 0 16 40\nC 0 0\n# node comment\n0.25 0.1\n0.5 0\n"
      "0.75 -0.1\nC 1 0\n150 2.25 1\nINC 4 3 0.5\n0.4 0\n0.5 0.1\n0.6 0\n0.5 -0.1\n150 Inf\nPLA\n";
  ASSERT_EQ(run(text, 4), 0) << host_log().text;
  // Spline nodes as checked (3X/A1 mark, 2F20.15), corner lines as read, the
  // body's "Inf" as the material reader rewrote it.
  EXPECT_EQ(trimmed(file_lines("scratch.txt")),
            (Lines{"PROFILES", "LAM 0.2 0.4 2 0.1", "200 2.25 1 #", "SPLINE 5 2 0 16 40",
                   "   C   0.000000000000000   0.000000000000000", "       0.250000000000000   0.100000000000000",
                   "       0.500000000000000   0.000000000000000", "       0.750000000000000  -0.100000000000000",
                   "   C   1.000000000000000   0.000000000000000", "150 2.25 1 #", "INC 4 3 0.5", "0.4 0", "0.5 0.1",
                   "0.6 0", "0.5 -0.1", "150 Inf   (1.0,0.)  #", "PLA"}));
  // The listing has its own, shorter number formats. It still shows both corner marks "C" of the
  // spline, because it repeats the nodes as given, and prints 16 for the polygon, whose line
  // states no node count.
  EXPECT_EQ(trimmed(file_lines("results.txt")),
            (Lines{std::string(70, '-'), "PROFILES", "Lamell 0.2 0.4 2 0.1", "200 2.25 1",
                   "Spline       5    2.0000    0.0000    16    40", "   C      0.0000000000      0.0000000000",
                   "          0.2500000000      0.1000000000", "          0.5000000000      0.0000000000",
                   "          0.7500000000     -0.1000000000", "   C      1.0000000000      0.0000000000",
                   "150 2.25 1", "Inclusion       4    3.0000    0.5000    16", "        0.4000      0.0000",
                   "        0.5000      0.1000", "        0.6000      0.0000", "        0.5000     -0.1000",
                   "150 Inf   (1.0,0.)", "Plane      5"}));
  // Ridge 200..400 nm wide and 100 nm high (centred on 0.1 + 0.5 periods);
  // the spline's flat corner at its seam is dropped, so its block lists no
  // corners; the polygon moved by half a period (250 nm) and lifted to its
  // zero level at 350 nm.
  const std::string dashes(71, '-');
  // Five spline nodes are given but four are counted, since the one at x = 1 is the first node one
  // period on. The polygon corner at 0.6 becomes (0.6 + 0.5) * 500 = 550 nm: a shifted body may
  // cross the end of the period and is not folded back.
  EXPECT_EQ(console_, (Lines{" Substrat : eps =   2.2500 , mu =    1.0000 , RI =    1.5000",
                             dashes,
                             " Profile   1 :  Lamelle ",
                             "    Shift to zero level:       0.00 nm",
                             "    min=     0.00 nm, max=   100.00 nm",
                             "    mesh scaling factor:     2.00",
                             "   Corner coordinates:",
                             "        1     200.000          0.000",
                             "        2     200.000        100.000",
                             "        3     400.000        100.000",
                             "        4     400.000          0.000",
                             " Layer  1 : eps =   2.2500 , mu =    1.0000 , RI =    1.5000",
                             " " + dashes,
                             " Steffen algorithm deletes corner at scaled nodes",
                             "           0.0000      0.0000",
                             " Profile   2 :  Spline profile with   4 nodes",
                             "    Shift to zero level:     200.00 nm",
                             "    min=   150.00 nm, max=   250.00 nm",
                             " Layer  2 : eps =   2.2500 , mu =    1.0000 , RI =    1.5000",
                             "  Inclusion   3 :  Closed polygon with  4 corners ",
                             "    Shift to zero level:     350.00 nm",
                             "    min=   300.00 nm, max=   400.00 nm",
                             "    mesh scaling factor:    3.00",
                             "   Corner coordinates:",
                             "        1     450.000        350.000",
                             "        2     500.000        400.000",
                             "        3     550.000        350.000",
                             "        4     500.000        300.000",
                             "    Material:   perfect conductor,     RI =    Inf",
                             dashes,
                             " Profile   4 :  Plane ",
                             "    Shift to zero level:     500.00 nm",
                             dashes,
                             " Covering : eps =   1.0000 , mu =    1.0000 , RI =    1.0000",
                             " ======================================================================"}));
  EXPECT_TRUE(a_.has_inclusion);
  // Two layers of 150 and 200 nm with index 1.5 make two entries, though their values are equal.
  // The "Inf" line is the polygon's material and is not counted.
  EXPECT_EQ(a_.layer_count, 2);
}

}  // namespace
}  // namespace grating
