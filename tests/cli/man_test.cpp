// Each tool's manual page keeps up with its --help.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

struct Page {
  const char* variable;  // the environment variable that may name the program
  const char* built;
  const char* page;
};

void PrintTo(const Page& p, std::ostream* os) { *os << p.page; }

class ManualPages : public testing::TestWithParam<Page> {};

TEST_P(ManualPages, DescribeEveryOptionOfTheHelp) {
  const Page& p = GetParam();
  const Result help = run_shell("", "$TOOL --help > \"$OUT\" 2> \"$ERR\"",
                                "TOOL='" + program(p.variable, p.built) + "'");
  ASSERT_EQ(help.status, 0) << help.err;
  std::string page;
  for (const char c : read_file(std::string(XOR_MAN_DIR "/") + p.page)) {
    if (c != '\\') {
      page += c;  // roff writes a hyphen as \-
    }
  }
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  EXPECT_FALSE(options.empty()) << help.out;
  for (const std::string& o : options) {
    EXPECT_NE(page.find(o), std::string::npos) << o << " is missing from " << p.page;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ManualPages,
                         testing::Values(Page{"XOR_TRAINER", XOR_TRAINER_PATH, "xor_trainer.1"},
                                         Page{"XOR_SWEEP", XOR_SWEEP_PATH, "xor_sweep.1"},
                                         Page{"XOR_CURVE", XOR_CURVE_PATH, "xor_curve.1"}));

// Read from the source tree a page names the program in its footer; the
// page built for installing names its version there, and is otherwise the
// source's.
TEST(ManualPages, BuiltOnesNameTheVersion) {
  std::vector<std::string> pages = {"xor_trainer.1", "xor_sweep.1", "xor_curve.1"};
#ifdef XOR_ATLAS_PATH
  pages.emplace_back("xor_atlas.1");
#endif
  for (const std::string& page : pages) {
    std::string source = read_file(std::string(XOR_MAN_DIR "/") + page);
    const std::string built = read_file(std::string(XOR_BUILT_MAN_DIR "/") + page);
    EXPECT_EQ(source.find('@'), std::string::npos) << page << " holds a raw placeholder";
    const std::string footer = "\"xor_trainer\" ";
    const std::size_t at = source.find(footer);
    ASSERT_LT(at, source.find('\n')) << page << ": no footer in its first line";
    source.insert(at + footer.size() - 2, " " XOR_VERSION);
    EXPECT_EQ(built, source) << page;
  }
}

#ifdef XOR_ATLAS_PATH
// The atlas is built for Linux alone.
INSTANTIATE_TEST_SUITE_P(Atlas, ManualPages,
                         testing::Values(Page{"XOR_ATLAS", XOR_ATLAS_PATH, "xor_atlas.1"}));
#endif

}  // namespace
