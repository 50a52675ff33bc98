// The two pictures of xor_curve: the learning curve of one or more runs,
// and the surface one trained network computes over the input plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "curve/record.h"

namespace xor_curve {

// Columns a record keeps for the learning curve: two for every pixel of the
// plot's width, so that each pixel column gathers at least one whole column.
std::size_t columns_to_keep();

// Draws the largest squared error per epoch on a logarithmic axis, one line per
// run, the threshold and each run's end marked and named in a legend; for a
// single run (kept with its outputs) the four outputs under it.
// `axis` picks the epochs shown (the runs recorded with the same) and the
// scale.
std::string learning_curve(const std::vector<Record>& runs, std::int64_t limit,
                           const EpochAxis& axis = {});

// Draws the output of the network as its last epoch left it over x1, x2 from
// -0.5 to 1.5: a heatmap with its colour scale, the 0.5 contour and the four
// training patterns with their desired outputs.
std::string surface(const Record& run, std::int64_t limit);

}  // namespace xor_curve
