// The box-counting dimension of the boundary between two outcomes on a grid
// (trained cells and the rest). A pixel is on the boundary when its 2 x 2
// neighbourhood holds both outcomes; boxes of sizes 1, 2, 4, ... pixels are
// counted over the boundary pixels, and the dimension is the median of the
// local slopes of log(count) against log(1/size), over every box size of
// every frame measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace xor_grid {

// Which cells of a grid hold the one outcome, row by row.
struct Outcomes {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<bool> marked;  // rows * columns
};

// Boxes of `size` x `size` boundary pixels holding at least one of them.
// A box at the grid's far edges may be cut off by it and still counts.
struct BoxCount {
  std::size_t size;
  std::uint64_t boxes;
};

// log2(boxes at size / boxes at 2 * size): the dimension the boundary shows
// between these two sizes. `used` when it lies in the range the dimension
// is taken from.
struct Slope {
  std::size_t size;
  double value;
  bool used;
};

enum class Problem {
  none,
  too_small,    // fewer than kMinSide cells on a side
  no_boundary,  // every cell holds the same outcome
};

// Box sizes under this are shown but left out of the dimension: a shape
// drawn in pixels has no detail below a few of them, so there any curve
// looks straighter, and a filled area less full, than it is.
constexpr std::size_t kSmallestUsed = 4;

// Cells a grid needs on each side: boxes up to 16 across, so that one
// slope (from 4 to 8) is used.
constexpr std::size_t kMinSide = 65;

struct BoxDimension {
  std::vector<BoxCount> counts;  // sizes 1, 2, 4, ...
  std::vector<Slope> slopes;     // one for each size but the last
  Problem problem = Problem::none;
};

// The boundary pixels of a grid: (rows - 1) x (columns - 1), pixel (r, c)
// standing for cells r..r+1 by c..c+1.
Outcomes boundary(const Outcomes& grid);

// Counts and slopes of a grid's boundary. Box sizes go up to a quarter of
// the boundary's shorter side, so that every size has at least four boxes
// across. The sizes under kSmallestUsed and the slope up to the largest
// size (where a handful of boxes decide it) are shown but left out of the
// dimension.
BoxDimension measure(const Outcomes& grid);

// The median of the used slopes of all frames; nothing when there are none.
std::optional<double> dimension(const std::vector<BoxDimension>& frames);

}  // namespace xor_grid
