// xor_sweep --wymiar and --wymiar-svg as a user runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "reports/dimension.h"
#include "run_program.h"

namespace {

std::string sweep_vars() { return "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'"; }

Result sweep(const std::string& args) {
  return run_shell("", "$SWEEP " + args + " > \"$OUT\" 2> \"$ERR\"", sweep_vars());
}

// The cells that trained, from a sweep's CSV rows in grid order.
xor_grid::Outcomes trained_in(const std::string& csv, std::size_t rows, std::size_t columns) {
  xor_grid::Outcomes g{rows, columns, {}};
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    g.marked.push_back(line.substr(line.rfind(',') + 1) == "nauczona");
  }
  return g;
}

// The box sizes and counts of a report's table, one "size:count" each.
std::string counts_in(const std::string& report) {
  std::istringstream lines(report);
  std::string line;
  std::string s;
  bool in_table = false;
  while (std::getline(lines, line) && !(in_table && line.empty())) {
    std::istringstream fields(line);
    std::string size;
    std::string boxes;
    if (in_table && fields >> size >> boxes) {
      s.append(size).append(":").append(boxes).append(" ");
    }
    in_table = in_table || line == "  bok  pudelek  nachylenie";
  }
  return s;
}

std::string counts_of(const xor_grid::BoxDimension& d) {
  std::string s;
  for (const xor_grid::BoxCount& c : d.counts) {
    s += std::to_string(c.size) + ":" + std::to_string(c.boxes) + " ";
  }
  return s;
}

// A frame of 256 x 256 cells across the boundary at a limit of 1000 epochs,
// the report and the plot from one sweep, its cells read back from the
// state file as CSV: the counts are those of the very cells swept.
TEST(Dimension, OfASweptFrame) {
  const std::string grid = "--uczenie 0.502:1.012:0.002 --beta 4.744:5.254:0.002 --limit-epok 1000";
  Bounds bounds;
  bounds.seconds = 60;
  const Result r = run_shell("",
                             "$SWEEP " + grid +
                                 " --watki 4 --stan \"$IN.stan\" --wymiar "
                                 "--wymiar-svg \"$IN.svg\" > \"$OUT\" 2> \"$ERR\" && cp \"$OUT\" "
                                 "\"$IN.txt\" && $SWEEP " +
                                 grid +
                                 " --stan \"$IN.stan\" --csv > "
                                 "\"$OUT\" && cat \"$IN.txt\" \"$IN.svg\" > \"$ERR\"; s=$?; rm -f "
                                 "\"$IN.stan\" \"$IN.svg\" \"$IN.txt\"; exit $s",
                             sweep_vars(), bounds);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = r.err.substr(0, r.err.find("<?xml"));
  const std::string picture = r.err.substr(report.size());
  EXPECT_NE(report.find("Wymiar pudelkowy granicy miedzy komorkami nauczonymi a pozostalymi\n"
                        "(granica \"nauczona w limicie 1000 epok\" zalezy od limitu"),
            std::string::npos)
      << report;
  const xor_grid::BoxDimension d = xor_grid::measure(trained_in(r.out, 256, 256));
  ASSERT_EQ(d.counts.size(), 6U);  // 1 to 32: a quarter of 255
  EXPECT_EQ(counts_in(report), counts_of(d)) << report;
  char dimension[64];
  (void)std::snprintf(dimension, sizeof dimension, "\nwymiar: %.4f (mediana",
                      *xor_grid::dimension({d}));
  EXPECT_NE(report.find(dimension), std::string::npos) << report;
  EXPECT_NE(picture.find("Wymiar pudełkowy granicy"), std::string::npos);
  EXPECT_NE(picture.find("</svg>"), std::string::npos);
}

TEST(Dimension, NoBoundaryIsSaidNotCounted) {
  const Result r = sweep("--uczenie 1:65:1 --beta 1:65:1 --limit-epok 1 --wymiar");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nwymiar: brak granicy: zadna komorka nie jest nauczona w limicie 1 "
                       "epok\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("pudelek  nachylenie"), std::string::npos) << r.out;
}

}  // namespace
