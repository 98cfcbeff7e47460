// docs/status-codes.md against common/status_codes.hpp: every constant has
// its row (same name, same code) and every row names a constant, so the
// page a host reads cannot drift from the table the libraries raise.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kRoot = std::string(TEST_DATA_DIR) + "/../..";

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// name -> code, from "constexpr int kName = code;".
std::map<std::string, int> header_codes() {
  const std::string text = slurp(kRoot + "/common/status_codes.hpp");
  const std::regex def(R"(constexpr\s+int\s+(k\w+)\s*=\s*(-?\d+)\s*;)");
  std::map<std::string, int> codes;
  for (std::sregex_iterator it(text.begin(), text.end(), def), end; it != end; ++it)
    codes[(*it)[1]] = std::stoi((*it)[2]);
  return codes;
}

struct Row {
  int code;
  std::string library;
};

// name -> row, from "| code | `kName` | library | meaning |"; a name given
// twice is reported.
std::map<std::string, Row> page_rows(std::set<std::string>& twice) {
  std::istringstream in(slurp(kRoot + "/docs/status-codes.md"));
  const std::regex row(R"(^\|\s*(-?\d+)\s*\|\s*`(k\w+)`\s*\|\s*([a-z]+)\s*\|.*\S.*\|\s*$)");
  std::map<std::string, Row> rows;
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, row) && !rows.emplace(m[2], Row{std::stoi(m[1]), m[3]}).second)
      twice.insert(m[2]);
  return rows;
}

TEST(StatusCodesPage, EveryConstantHasItsRowAndEveryRowItsConstant) {
  const auto codes = header_codes();
  std::set<std::string> twice;
  const auto rows = page_rows(twice);
  ASSERT_GT(codes.size(), 50u) << "the header was not found or not parsed";
  EXPECT_TRUE(twice.empty()) << "named twice on the page: " << *twice.begin();
  for (const auto& [name, code] : codes) {
    const auto it = rows.find(name);
    if (it == rows.end()) {
      ADD_FAILURE() << name << " = " << code << " has no row in docs/status-codes.md";
      continue;
    }
    EXPECT_EQ(it->second.code, code) << name;
  }
  for (const auto& [name, row] : rows) {
    EXPECT_TRUE(codes.count(name)) << "docs/status-codes.md names " << name << ", which the header lacks";
    EXPECT_TRUE(row.library == "both" || row.library == "ostrelin" || row.library == "quelmara")
        << name << ": library " << row.library;
  }
}

}  // namespace
