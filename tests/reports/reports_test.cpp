// The text reports and the heatmap of finished grids: every cell in its
// place, tables that fit a terminal, texts on the page and apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "heatmap_of.h"
#include "picture/svg.h"
#include "plan/range.h"
#include "reports/heatmap.h"
#include "reports/map_pictures.h"
#include "reports/text_report.h"
#include "text/number.h"

namespace {

using xor_run::State;

TEST(Reports, ShowEveryCellInItsPlace) {
  const xor_grid::Range rates = xor_grid::parse_range("0:0.5:0.5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:5:4", 10);
  const std::vector<xor_grid::Cell> cells = {
      {State::stalled, 1}, {State::stalled, 1}, {State::limit, 2000}, {State::trained, 221}};
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, 2000);
  const xor_grid::Grid grid(plan, cells);
  const std::string table = xor_grid::table(grid);
  EXPECT_NE(table.find("\n0.5             L  221\n"), std::string::npos) << table;
  EXPECT_NE(table.find("ciagu 2000 epok"), std::string::npos) << table;
  const std::string picture = xor_grid::svg(grid);
  EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
  EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n");
  EXPECT_NE(picture.find("wsp_ucz 0.5, beta 5: nauczona, 221 epok"), std::string::npos);
}

// On a narrow terminal the columns go in blocks, each with the rates again,
// no line as wide as the terminal.
TEST(Reports, TableFitsATerminalsWidthInBlocks) {
  const xor_grid::Range rates = xor_grid::parse_range("0.5:1:0.5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:4:1", 10);
  const std::vector<xor_grid::Cell> cells = {{State::trained, 181755}, {State::trained, 80854},
                                             {State::limit, 200000},   {State::trained, 28535},
                                             {State::trained, 90877},  {State::trained, 40427},
                                             {State::nan, 3},          {State::stalled, 1}};
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, 200000);
  const xor_grid::Grid grid(plan, cells);
  const std::string narrow = xor_grid::table(grid, 40);
  EXPECT_EQ(narrow.substr(0, narrow.find("\nLegenda")),
            "Epoka, w ktorej siec zostala nauczona\n"
            "\nwsp_ucz \\ beta       1      2    3\n"
            "0.5             181755  80854    L\n"
            "1                90877  40427  NaN\n"
            "\nwsp_ucz \\ beta      4\n"
            "0.5             28535\n"
            "1                   Z\n");
  // Wide enough, or no terminal: one block, as ever.
  EXPECT_EQ(xor_grid::table(grid, 80), xor_grid::table(grid));
  EXPECT_EQ(xor_grid::table(grid).find("\nwsp_ucz \\ beta       1      2    3      4\n"),
            std::string("Epoka, w ktorej siec zostala nauczona\n").size());
}

// The room a text of a heatmap takes on the page, from its position, anchor,
// turn and the writer's estimate of its length.
struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

struct Text {
  std::string content;
  double x, y, rotate;
  Box box;
};

double attribute(const std::string& attributes, const std::string& name, double otherwise) {
  std::smatch m;
  return std::regex_search(attributes, m, std::regex(" " + name + "=\"(-?[0-9.]+)\""))
             ? std::stod(m[1])
             : otherwise;
}

std::vector<Text> texts_of(const std::string& svg) {
  std::vector<Text> texts;
  const std::regex element("<text ([^>]*)>([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string a = " " + std::string((*it)[1]);
    Text t{(*it)[2], attribute(a, "x", 0), attribute(a, "y", 0), 0, {}};
    std::smatch m;
    if (std::regex_search(a, m, std::regex("rotate\\((-?[0-9.]+) "))) {
      t.rotate = std::stod(m[1]);
    }
    const double size = attribute(a, "font-size", 11);
    const double w = xor_picture::text_width(t.content, size);
    const double from = a.find("text-anchor=\"end\"") != std::string::npos      ? -w
                        : a.find("text-anchor=\"middle\"") != std::string::npos ? -w / 2
                                                                                : 0;
    // The corners about (x, y), above and below the baseline, then turned.
    const double turn = t.rotate * std::acos(-1.0) / 180;
    t.box = {1e9, 1e9, -1e9, -1e9};
    for (const double dx : {from, from + w}) {
      for (const double dy : {-0.8 * size, 0.25 * size}) {
        const double px = t.x + dx * std::cos(turn) - dy * std::sin(turn);
        const double py = t.y + dx * std::sin(turn) + dy * std::cos(turn);
        t.box = {std::min(t.box.left, px), std::min(t.box.top, py), std::max(t.box.right, px),
                 std::max(t.box.bottom, py)};
      }
    }
    texts.push_back(t);
  }
  return texts;
}

struct Page {
  double width = 0, height = 0;
  Box area{};
};

Page page_of(const std::string& svg) {
  Page p;
  std::smatch m;
  if (std::regex_search(svg, m, std::regex("<svg [^>]*width=\"([0-9.]+)\" height=\"([0-9.]+)\""))) {
    p.width = std::stod(m[1]);
    p.height = std::stod(m[2]);
  }
  if (std::regex_search(svg, m,
                        std::regex("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" "
                                   "height=\"([0-9.]+)\" fill=\"none\" stroke=\"#000000\" "
                                   "stroke-width=\"1\""))) {
    const double x = std::stod(m[1]);
    const double y = std::stod(m[2]);
    p.area = {x, y, x + std::stod(m[3]), y + std::stod(m[4])};
  }
  return p;
}

struct Axes {
  const char* rates;
  const char* betas;
  std::int64_t limit;
};

void PrintTo(const Axes& a, std::ostream* os) { *os << a.rates << " x " << a.betas; }

// The heatmap of an all-limit grid on these axes, vector or raster as the
// sweep would draw it.
std::string heatmap(const Axes& a) {
  const xor_grid::Range rates = xor_grid::parse_list(a.rates, 1 << 20);
  const xor_grid::Range betas = xor_grid::parse_list(a.betas, 1 << 20);
  const std::uint64_t total = rates.values.size() * betas.values.size();
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, a.limit);
  xor_grid::MapPictures maps(plan, false, true, 1);
  const std::vector<xor_grid::Cell> cells(total, {State::limit, a.limit});
  if (maps.svg_from_cells()) {
    return heatmap_of(rates.values, betas.values, cells, a.limit);
  }
  for (std::uint64_t k = 0; k < total; ++k) {
    maps.set({k, cells[k]});
  }
  return maps.svg();
}

class Heatmaps : public testing::TestWithParam<Axes> {};

// Labels of any length stay on the page, off the cells and clear of the
// axis titles and the legend.
TEST_P(Heatmaps, KeepEveryTextOnThePageAndApart) {
  const std::string svg = heatmap(GetParam());
  const Page page = page_of(svg);
  const std::vector<Text> texts = texts_of(svg);
  ASSERT_GT(page.area.right, page.area.left) << svg.substr(0, 2000);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    const bool mark = t.x > page.area.left && t.x < page.area.right && t.y > page.area.top &&
                      t.y < page.area.bottom;
    if (mark) {
      continue;  // a cell's own mark
    }
    EXPECT_GE(t.box.left, 0) << t.content;
    EXPECT_GE(t.box.top, 0) << t.content;
    EXPECT_LE(t.box.right, page.width) << t.content;
    EXPECT_LE(t.box.bottom, page.height) << t.content;
    EXPECT_FALSE(t.box.overlaps(page.area)) << t.content;
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      // Labels turned alike lie side by side, whatever their boxes say.
      if (t.rotate != 0 && t.rotate == texts[j].rotate) {
        continue;
      }
      EXPECT_FALSE(t.box.overlaps(texts[j].box)) << t.content << " / " << texts[j].content;
    }
  }
}

// One value on an axis still gives an area a reader can see.
TEST_P(Heatmaps, HaveAnAreaOfReadableSides) {
  const Page page = page_of(heatmap(GetParam()));
  const double width = page.area.right - page.area.left;
  const double height = page.area.bottom - page.area.top;
  EXPECT_GE(width, 240);
  EXPECT_GE(height, 240);
  EXPECT_LE(width, 3 * height);
  EXPECT_LE(height, 3 * width);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Heatmaps,
    testing::Values(Axes{"0.123456789012345678,1.5", "2.12345678901234567,1", 100000},
                    Axes{"1e300,1", "1e300,2", 1000},
                    Axes{"-1.2345678901234567e-300,1", "-1.2345678901234567e-300,0.5",
                         1000000000000},
                    Axes{"0.5:5:0.5", "0.5:5:0.5", 200000}, Axes{"0.01:2:0.01", "1", 1000},
                    Axes{"1", "0.01:2:0.01", 1000}, Axes{"1", "1", 1000},
                    Axes{"1:400:1", "0.001:0.3:0.001", 1000},
                    Axes{"1e-300,2e-300", "1:5000:1", 1000}));

TEST(Heatmap, OfABigGridEmbedsItsRasterSharp) {
  const std::string svg = heatmap({"1", "1:5000:1", 1000});
  EXPECT_NE(svg.find("<image "), std::string::npos);
  EXPECT_NE(svg.find("image-rendering:pixelated"), std::string::npos);
  EXPECT_NE(svg.find("href=\"data:image/png;base64,"), std::string::npos);
  EXPECT_EQ(svg.find("<title>"), std::string::npos) << "cells drawn one by one";
  // 5000 values make blocks of two.
  EXPECT_NE(svg.find("piksel: 1 × 2 komórek"), std::string::npos);
}

}  // namespace
