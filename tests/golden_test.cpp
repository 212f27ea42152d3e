// The reports of the sample replay, byte for byte. The expected files were
// read line by line once; tools/update-golden.sh rewrites them on purpose.
// One test per golden file, so that one difference hides no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "process.h"

namespace {

const std::string goldenDir = std::string(LAPSIFT_SOURCE_DIR) + "/tests/golden";

// The name is both the stem of the golden file and the source of the test's name; args are the
// options added to the run.
struct GoldenCase {
    std::string name;
    std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A line such as "plain | --laps --no-header" gives the name "plain" and two arguments. Arguments
// split at white space without quoting, so none can hold a space.
std::vector<GoldenCase> goldenCases() {
    std::ifstream in(goldenDir + "/cases.txt");
    std::vector<GoldenCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        auto bar = line.find('|');
        GoldenCase c{trim(line.substr(0, bar)), {}};
        std::istringstream words(line.substr(bar + 1));
        for (std::string w; words >> w;) c.args.push_back(w);
        cases.push_back(c);
    }
    return cases;
}

}  // namespace

TEST(GoldenCases, OneCasePerGoldenFile) {
    const auto cases = goldenCases();
    // An unreadable cases.txt gives an empty list, which this count catches. Change the number
    // when a case is added or removed.
    ASSERT_EQ(cases.size(), 10u);
    std::vector<std::string> named, files;
    for (const auto& c : cases) named.push_back(c.name + ".out");
    for (const auto& f : std::filesystem::directory_iterator(goldenDir))
        if (f.path().extension() == ".out") files.push_back(f.path().filename().string());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(named.begin(), named.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(named, files);
}

class GoldenReport : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReport, SampleReplay) {
    const GoldenCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args{"--force", "-o", dir.file("report")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = runProgram(LAPSIFT_EXE, args, {}, std::string(LAPSIFT_SOURCE_DIR) + "/examples");
    // Stops here on a failed run and shows its error text, rather than a confusing difference in
    // bytes.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFileBytes(dir.file("report")), readFileBytes(goldenDir + "/" + c.name + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenReport, testing::ValuesIn(goldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& test) {
                             std::string name = test.param.name;
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "a-b" becomes "a_b". Names that differ only in punctuation would
                             // collide.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });
