// Runs the built xor_sweep with --arytmetyki: each pair under every
// arithmetic of a lab, each column the trainer of that platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plan/arithmetic.h"
#include "run_program.h"

namespace {

Result sweep(const std::string& args, const Bounds& bounds = Bounds{}) {
  return run_shell("", "$SWEEP " + args + " > \"$OUT\" 2> \"$ERR\"",
                   "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'", bounds);
}

std::vector<std::string> fields_of(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string f; std::getline(in, f, ',');) {
    fields.push_back(f);
  }
  return fields;
}

// The epochs of each arithmetic's column of --arytmetyki --csv, by pair
// ("3/1.5"), and whether the row says they agree.
struct Columns {
  std::vector<std::string> names;                                     // "fma", ...
  std::map<std::string, std::map<std::string, std::int64_t>> epochs;  // pair, name
  std::map<std::string, bool> agree;
};

Columns columns_of(const std::string& csv) {
  Columns c;
  const std::vector<std::string> rows = lines_of(csv);
  const std::vector<std::string> head = fields_of(rows.at(0));
  for (std::size_t k = 2; k + 1 < head.size(); k += 2) {
    c.names.push_back(head[k].substr(std::string("epoki_").size()));
  }
  EXPECT_EQ(head.back(), "zgodne");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = fields_of(rows[r]);
    const std::string pair = f.at(0) + "/" + f.at(1);
    for (std::size_t a = 0; a < c.names.size(); ++a) {
      c.epochs[pair][c.names[a]] = std::stoll(f.at(2 + 2 * a));
    }
    c.agree[pair] = f.back() == "tak";
  }
  return c;
}

// Pairs whose stop differs between the arithmetics of lab machines: glibc's
// exp with FMA, without, and mingw-w64's of the 32-bit Windows build.
struct Answer {
  const char* pair;
  std::int64_t fma, sse2, windows;
};

constexpr Answer kFive[] = {
    {"1.75/1.5", 23198, 23198, 23205}, {"3/1.5", 13526, 13259, 13259},
    {"5.75/1.25", 9470, 9470, 56730},  {"2.5/2", 542924, 23345, 23345},
    {"8/0.875", 15030, 15030, 14968},
};

std::int64_t expected(const Answer& a, const std::string& column) {
  return column == "fma" ? a.fma : column == "sse2" ? a.sse2 : a.windows;
}

TEST(Arithmetics, GiveEachPlatformsStop) {
  std::string pairs;
  for (const Answer& a : kFive) {
    pairs += std::string(pairs.empty() ? "" : ",") + a.pair;
  }
  const Result r = sweep("--arytmetyki --csv --pary " + pairs + " --limit-epok 1000000");
  ASSERT_EQ(r.status, 0) << r.err;
  const Columns c = columns_of(r.out);
  EXPECT_GE(c.names.size(), 2U) << "both glibc copies are in every build";
  for (const Answer& a : kFive) {
    for (const std::string& column : c.names) {
      EXPECT_EQ(c.epochs.at(a.pair).at(column), expected(a, column)) << a.pair << " " << column;
    }
    EXPECT_FALSE(c.agree.at(a.pair) && c.names.size() == 3) << a.pair;
  }
}

// The stop of the trainer beside the tests for `pair`, in `environment`.
std::int64_t trainer_stop(const std::string& pair, const std::string& environment) {
  const std::string typed = pair.substr(0, pair.find('/')) + "\n" + pair.substr(pair.find('/') + 1);
  const Result t = run_shell(
      typed + "\n", environment + " $TRAINER < \"$IN\" 2> \"$ERR\" | tail -c 400 > \"$OUT\"");
  const std::size_t at = t.out.rfind("epoka: ");
  return at == std::string::npos ? -1 : std::stoll(t.out.substr(at + 7));
}

// What the trainer's results block shows for `pair` in `environment`:
// "epoch,Y0,Y1,Y2,Y3", as --wyniki gives them.
std::string trainer_results(const std::string& pair, const std::string& environment) {
  const std::string typed = pair.substr(0, pair.find('/')) + "\n" + pair.substr(pair.find('/') + 1);
  const Result t = run_shell(
      typed + "\n", environment + " $TRAINER < \"$IN\" 2> \"$ERR\" | tail -c 400 > \"$OUT\"");
  std::string block = t.out.substr(std::min(t.out.rfind("Wyniki:"), t.out.size()));
  block.erase(std::remove(block.begin(), block.end(), '\r'), block.end());
  std::string results;
  std::istringstream in(block);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find(": ");
    if (line.rfind("epoka: ", 0) == 0) {
      results = std::to_string(std::stoll(line.substr(at + 2)));
    } else if (line.size() > 4 && line[0] == 'Y' && at == 2) {
      results += "," + line.substr(at + 2);
    }
  }
  return results;
}

// The columns whose platform's own trainer runs here, each with the
// environment that runs it: this machine's trainer, glibc told to take its
// SSE2 build, or the Windows trainer.
std::vector<std::pair<std::string, std::string>> trainers_here(
    const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> trainers;  // column, environment
  if (windows_build()) {
    trainers.emplace_back("windows", "");
  } else if (std::getenv("XOR_EMULATED") == nullptr) {
    const std::string own = xor_grid::arithmetic_name(xor_grid::arithmetic_fingerprint());
    if (own.find("z FMA") != std::string::npos) {
      trainers.emplace_back("fma", "");
    }
    if (own.find("glibc") != std::string::npos) {
      trainers.emplace_back("sse2", "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA");
    }
  }
  trainers.erase(std::remove_if(trainers.begin(), trainers.end(),
                                [&](const auto& t) {
                                  return std::find(names.begin(), names.end(), t.first) ==
                                         names.end();
                                }),
                 trainers.end());
  return trainers;
}

// Each column is what that platform's own trainer gives.
TEST(Arithmetics, ColumnsAreThoseTrainers) {
  const Result r = sweep("--arytmetyki --csv --pary 3/1.5,8/0.875,1.75/1.5 --limit-epok 100000");
  ASSERT_EQ(r.status, 0) << r.err;
  const Columns c = columns_of(r.out);
  const auto trainers = trainers_here(c.names);
  if (trainers.empty()) {
    GTEST_SKIP() << "no trainer here runs an arithmetic this build has a copy of";
  }
  for (const auto& [column, environment] : trainers) {
    for (const auto& [pair, by_column] : c.epochs) {
      EXPECT_EQ(trainer_stop(pair, environment), by_column.at(column)) << pair << " " << column;
    }
  }
}

// --wyniki gives each pair what the results block of the trainer shows:
// this machine's own without --arytmetyki (the Windows build's under Wine),
// and each column's platform's under it.
TEST(Arithmetics, ResultsAreThoseOfEachTrainer) {
  const std::string pairs = "3/1.5,8/0.875,1.75/1.5,5/1,0.5/5";
  const Result own = sweep("--wyniki --csv --pary " + pairs + " --limit-epok 100000");
  ASSERT_EQ(own.status, 0) << own.err;
  const std::vector<std::string> rows = lines_of(own.out);
  ASSERT_EQ(rows.size(), 6U) << own.out;
  EXPECT_EQ(rows[0], "wsp_ucz,beta,epoki,stan,Y0,Y1,Y2,Y3");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = fields_of(rows[r]);
    ASSERT_EQ(f.size(), 8U) << rows[r];
    EXPECT_EQ(f[2] + "," + f[4] + "," + f[5] + "," + f[6] + "," + f[7],
              trainer_results(f[0] + "/" + f[1], ""))
        << rows[r];
  }
  const Result each = sweep("--arytmetyki --wyniki --csv --pary " + pairs + " --limit-epok 100000");
  ASSERT_EQ(each.status, 0) << each.err;
  const std::vector<std::string> head = fields_of(lines_of(each.out).at(0));
  std::vector<std::string> names;  // each arithmetic's six columns begin "epoki_"
  for (std::size_t k = 2; k + 1 < head.size(); k += 6) {
    names.push_back(head[k].substr(std::string("epoki_").size()));
  }
  const auto trainers = trainers_here(names);
  if (trainers.empty()) {
    GTEST_SKIP() << "no trainer here runs an arithmetic this build has a copy of";
  }
  for (const std::string& row : lines_of(each.out)) {
    const std::vector<std::string> f = fields_of(row);
    for (std::size_t a = 0; a < names.size() && f[0] != "wsp_ucz"; ++a) {
      for (const auto& [column, environment] : trainers) {
        if (column == names[a]) {
          const std::size_t at = 2 + 6 * a;
          EXPECT_EQ(f.at(at) + "," + f.at(at + 2) + "," + f.at(at + 3) + "," + f.at(at + 4) + "," +
                        f.at(at + 5),
                    trainer_results(f[0] + "/" + f[1], environment))
              << row << " " << column;
        }
      }
    }
  }
}

// On the grid of 768 pairs, the pairs whose stop differs between the
// arithmetics, each one's stop (limit 100000).
constexpr Answer kGridDiffers[] = {
    {"1.5/2.25", 10622, 11255, 10622},     {"1.75/1.5", 23198, 23198, 23205},
    {"2.5/1.25", 23459, 23447, 23447},     {"2.5/2", 100000, 23345, 23345},
    {"3/1.5", 13526, 13259, 13259},        {"3/1.625", 11084, 11057, 11084},
    {"3.25/1.375", 14892, 14902, 14892},   {"3.5/0.875", 34120, 34117, 34120},
    {"3.5/1.75", 100000, 100000, 32422},   {"4.75/1", 19355, 19343, 19343},
    {"5.25/1.375", 100000, 100000, 88451}, {"5.75/1.25", 9470, 9470, 56730},
    {"6.25/0.875", 19207, 19215, 19207},   {"6.5/1.125", 11036, 11449, 11449},
    {"6.75/1", 13490, 13556, 13556},       {"7/0.75", 23345, 23351, 23345},
    {"7.5/0.625", 31274, 31283, 31283},    {"7.5/1", 12203, 12199, 12203},
    {"7.5/1.125", 31633, 100000, 31633},   {"7.75/0.625", 30273, 30273, 30278},
    {"8/0.625", 29349, 29347, 29349},      {"8/0.875", 15030, 15030, 14968},
};

// Every pair of the grid agrees or differs as the table says, under the
// arithmetics this build has; 22 of 768 differ under all three.
TEST(Arithmetics, MarkThePairsOfAGridThatDiffer) {
  if (windows_build() || std::getenv("XOR_EMULATED") != nullptr) {
    GTEST_SKIP() << "the native build covers the grid; here it would take minutes";
  }
  const Result r =
      sweep("--arytmetyki --csv --uczenie 0.25:8:0.25 --beta 0.125:3:0.125 --limit-epok 100000",
            Bounds{std::uint64_t{4} << 20, 120});
  ASSERT_EQ(r.status, 0) << r.err;
  const Columns c = columns_of(r.out);
  ASSERT_EQ(c.epochs.size(), 768U);
  std::map<std::string, Answer> listed;
  for (const Answer& a : kGridDiffers) {
    listed[a.pair] = a;
  }
  std::size_t disagreeing = 0;
  for (const auto& [pair, by_column] : c.epochs) {
    const auto found = listed.find(pair);
    bool differs = false;
    for (const std::string& column : c.names) {
      if (found != listed.end()) {
        EXPECT_EQ(by_column.at(column), expected(found->second, column)) << pair << " " << column;
      }
      differs = differs || by_column.at(column) != by_column.at(c.names[0]);
    }
    EXPECT_TRUE(found != listed.end() || !differs) << pair << " differs, not in the table";
    EXPECT_EQ(c.agree.at(pair), !differs) << pair;
    disagreeing += differs ? 1 : 0;
  }
  if (c.names.size() == 3) {
    EXPECT_EQ(disagreeing, 22U);
  }
}

}  // namespace
