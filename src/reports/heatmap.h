// The sweep's heatmap as an SVG page: cells (or the map's raster), axes,
// the colour bar and the states' legend.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/png.h"
#include "picture/svg.h"
#include "plan/plan.h"
#include "plan/range.h"
#include "reports/grid.h"
#include "reports/map.h"

namespace xor_grid {

// Which of the four states occur, in the order of State.
using StatesPresent = std::array<bool, 4>;
constexpr StatesPresent kEveryState = {true, true, true, true};

// A heatmap: colour on a logarithmic scale of epochs, the other states in
// colours of their own (and, where cells are big enough, the table's marks
// and each trained cell's epoch, so that a printed map needs no tooltip),
// labelled axes and a legend with the scale. Each cell is a vector element
// with its figures as a tooltip. The legend names only the states the grid
// has, a map being read on its own; the colour bar of epochs that are all
// one value is that value's one colour and one tick. Cells whose
// arithmetics disagree (a note in grid.notes) are framed in black with white
// within, their tooltip each answer; the legend says what the frame means
// and the page which arithmetic the colours show (the plan's first).
std::string svg(const Grid& grid);

// A cell's tooltip when its arithmetics disagree: each one's answer, in
// the picture's words, each arithmetic named by its column.
std::string answers_note(const Plan& plan, const PairCells& pair);

// The colour bar's named epochs, each at its place on the scale (0 to 1):
// the fewest and the most at its ends and the round numbers between them
// that keep clear of those, or the one value of a range of one.
std::vector<xor_picture::Tick> bar_ticks(const EpochRange& range);

// The legend's entries for the states other than trained that the grid
// has, in the order of State.
std::vector<xor_picture::LegendEntry> state_entries(std::int64_t limit,
                                                    const StatesPresent& states);

// Where an axis of `values`, `length` pixels long, is named: every value
// when there is room for each (`room` pixels a label), else round numbers
// (1, 2 or 5 times a power of ten) when the values are evenly spaced, and
// else every so many values. `at` counts cells from the axis' start (0.5 is
// the first cell's middle); `tick` is set for a round number, which marks
// its place between the cells' middles.
struct AxisLabel {
  double at;
  std::string text;
  bool tick;
};
std::vector<AxisLabel> axis_labels(const std::vector<GridValue>& values, double length,
                                   double room);

// Whether the heatmap of a grid this size draws each cell as a vector
// element; a bigger one embeds the map's raster.
constexpr std::uint64_t kMaxVectorCells = 65536;
bool draws_cells(std::uint64_t rows, std::uint64_t columns);

// Most pixels on a side of the raster a heatmap embeds.
constexpr std::uint64_t kRasterSide = 4096;

// A grid's map as a raster: each block of cells (see Map) one pixel, or a
// square of them.
struct RasterGrid {
  const Plan& plan;  // a grid
  const xor_picture::Raster& pixels;
  EpochRange epochs;
  std::uint64_t rows_per_block;
  std::uint64_t columns_per_block;
  // The states the grid's cells end in, in the order of State: the legend
  // names these.
  StatesPresent states = kEveryState;
};

// The same heatmap with the raster, embedded as PNG, for the cell area;
// empty when the raster cannot be encoded.
std::string svg(const RasterGrid& grid);

}  // namespace xor_grid
