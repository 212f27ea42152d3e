// The reports of the sample replay, byte for byte. The expected files were
// read line by line once; tools/update-golden.sh rewrites them on purpose.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "process.h"

namespace {

struct GoldenCase {
    std::string name;
    std::vector<std::string> args;
};

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<GoldenCase> goldenCases() {
    std::ifstream in(std::string(LAPSIFT_SOURCE_DIR) + "/tests/golden/cases.txt");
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

TEST(GoldenReports, SampleReplay) {
    const auto cases = goldenCases();
    ASSERT_EQ(cases.size(), 8u);
    const std::string examples = std::string(LAPSIFT_SOURCE_DIR) + "/examples";
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::string> args{"--force", "-o", dir.file("report")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runProgram(LAPSIFT_EXE, args, {}, examples);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        std::string expected = readFileBytes(std::string(LAPSIFT_SOURCE_DIR) + "/tests/golden/" + c.name + ".out");
        EXPECT_EQ(readFileBytes(dir.file("report")), expected) << c.name;
    }
}
