// A finished grid as the reports read it: its values and its cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plan/range.h"
#include "engine/sweep.h"

namespace xor_grid {

struct Grid {
  const std::vector<GridValue>& rates;  // rows
  const std::vector<GridValue>& betas;  // columns
  const std::vector<Cell>& cells;       // row by row
  std::int64_t limit;
  // The cells whose answer differs between arithmetics, row by row, when
  // each was trained under several; they are marked.
  const std::vector<bool>* differs = nullptr;
  // For those cells, what a picture's tooltip says of each answer.
  const std::vector<std::string>* notes = nullptr;
  // The arithmetic whose answers the cells show, when there are several.
  std::string shown{};

  bool differs_at(std::size_t rate, std::size_t beta) const {
    return differs != nullptr && (*differs)[rate * betas.size() + beta];
  }

  const Cell& at(std::size_t rate, std::size_t beta) const {
    return cells[rate * betas.size() + beta];
  }
};

// The values of a sweep's pairs: a grid's, every rate with every beta row
// by row, or a list's, rates[p] with betas[p].
struct PairValues {
  const std::vector<GridValue>& rates;
  const std::vector<GridValue>& betas;
  bool listed = false;

  std::uint64_t count() const {
    return listed ? rates.size() : static_cast<std::uint64_t>(rates.size()) * betas.size();
  }
  const GridValue& rate(std::uint64_t pair) const {
    return rates[static_cast<std::size_t>(listed ? pair : pair / betas.size())];
  }
  const GridValue& beta(std::uint64_t pair) const {
    return betas[static_cast<std::size_t>(listed ? pair : pair % betas.size())];
  }
};

}  // namespace xor_grid
