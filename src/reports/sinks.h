// What a sweep's cells go to. A sink is handed every cell in grid order
// (and, when it records them, the newly trained ones as they finish), is
// ticked now and then, and is finished by the program that chose it. Each
// works without a command line: give it the grid's values and where to
// write.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "console/output.h"
#include "engine/sweep.h"
#include "os/output_file.h"
#include "plan/range.h"
#include "reports/grid.h"
#include "reports/map_pictures.h"
#include "reports/text_report.h"

namespace xor_grid {

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  Sink(Sink&&) = delete;
  Sink& operator=(Sink&&) = delete;
  virtual ~Sink() = default;

  // Every cell, known or new, in grid order.
  virtual void add(const IndexedCell& /*cell*/) {}
  // Newly trained cells, in the order they finished.
  virtual void finished(const std::vector<IndexedCell>& /*cells*/) {}
  // Now and then, at least ten times a second, with the number of cells
  // added so far. False when the sink can take no more (its output failed):
  // the sweep then stops.
  virtual bool tick(std::uint64_t /*added*/) { return true; }
};

// The calls that hand a sweep's cells to every sink; the sweep goes on
// while every sink's tick says so and `stop` (when given) says nothing.
SweepCalls calls_to(const std::vector<Sink*>& sinks, const std::function<bool()>& stop);

// The values of an axis as the sweep takes them.
std::vector<double> values_of(const std::vector<GridValue>& values);

// A pair's cells under several arithmetics, one an arithmetic, gathered
// as they come in grid order; under this machine's own alone, one a pair.
class Answers {
 public:
  explicit Answers(std::size_t arithmetics) : each_(arithmetics > 0 ? arithmetics : 1) {}
  // True when `cell` is the last of its pair's: all() has them, pair()
  // says which pair, until the next add().
  bool add(const IndexedCell& cell) {
    if (cells_.size() == each_) {
      cells_.clear();
    }
    cells_.push_back(cell.cell);
    pair_ = cell.index / each_;
    return cells_.size() == each_;
  }
  const std::vector<Cell>& all() const { return cells_; }
  std::uint64_t pair() const { return pair_; }

 private:
  std::size_t each_;
  std::vector<Cell> cells_;
  std::uint64_t pair_ = 0;
};

enum class RowFormat {
  csv,    // "wsp_ucz,beta,epoki,stan"
  sheet,  // the same for a spreadsheet with Polish settings
  table,  // the table of a list of pairs, one line a pair
};

// One row a pair after the header, handed on at least every tenth of a
// second so that a reader sees rows as they come. Under several
// arithmetics (their names given), a pair's cells come one after another,
// one an arithmetic, and make one row; `with_results` gives each answer's
// results beside its epoch (see results()).
class Rows : public Sink {
 public:
  Rows(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas, RowFormat format,
       xor_console::Output& out);
  // A list's table wider than a terminal of `width` columns (0 for none)
  // is split into blocks of arithmetics: the first block's lines come as
  // the cells do, the others' at the end.
  Rows(const PairValues& pairs, RowFormat format, xor_console::Output& out, std::int64_t limit,
       const std::vector<std::string>& arithmetics, bool with_results = false, int width = 0);
  void add(const IndexedCell& cell) override;
  bool tick(std::uint64_t added) override;
  // Once every cell was added: what follows the rows (the table's legend).
  void end();
  // Rows handed on so far, of the rows of every pair.
  std::uint64_t written() const { return written_; }
  std::uint64_t total() const { return pairs_.count(); }

 private:
  void row(const std::string& text);

  PairValues pairs_;
  RowFormat format_;
  xor_console::Output& out_;
  std::vector<std::string> arithmetics_;
  bool with_results_;
  std::optional<ListTable> list_;
  std::vector<std::string> later_blocks_;  // held until the end, one a block after the first
  Answers answers_;
  std::uint64_t written_ = 0;
  std::chrono::steady_clock::time_point flushed_ = std::chrono::steady_clock::now();
};

// The table of a grid small enough for one, otherwise the summary.
class Overview : public Sink {
 public:
  // `width` as table() takes it. Under several arithmetics (named), the
  // table marks the pairs whose answers differ and lists them under it.
  Overview(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
           std::int64_t limit, int width = 0, const std::vector<std::string>& arithmetics = {});
  void add(const IndexedCell& cell) override;
  // Once every cell was added.
  std::string text() const;

 private:
  const std::vector<GridValue>& rates_;
  const std::vector<GridValue>& betas_;
  std::int64_t limit_;
  int width_;
  std::vector<std::string> arithmetics_;
  bool table_wanted_;
  Answers answers_;
  std::vector<Cell> cells_;  // for the table: the first arithmetic's answers
  std::vector<bool> differs_;
  std::vector<std::string> differing_pairs_;
  std::vector<std::vector<Cell>> differing_answers_;
  Summary summary_;
};

// The heatmap (SVG) and the PNG map, each to its file when given one.
class Pictures : public Sink {
 public:
  // Under several arithmetics (named), the heatmap shows the first one's
  // answers and outlines the cells whose answers differ.
  Pictures(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
           std::int64_t limit, xor_os::OutputFile* svg, xor_os::OutputFile* png, int scale,
           const std::vector<std::string>& arithmetics = {});
  void add(const IndexedCell& cell) override;
  // Once every cell was added: the pictures written and put in place. Why
  // each that could not be was not, in the order SVG, PNG.
  std::vector<std::string> write();

 private:
  const std::vector<GridValue>& rates_;
  const std::vector<GridValue>& betas_;
  std::int64_t limit_;
  xor_os::OutputFile* svg_;
  xor_os::OutputFile* png_;
  MapPictures maps_;
  std::vector<std::string> arithmetics_;
  Answers answers_;
  std::vector<Cell> cells_;  // for a heatmap that draws every cell
  std::vector<bool> differs_;
  std::vector<std::string> notes_;
};

// The progress bar of a sweep of `total` cells, redrawn a few times a
// second and at the last cell.
class Progress : public Sink {
 public:
  explicit Progress(std::uint64_t total);
  bool tick(std::uint64_t added) override;

 private:
  std::uint64_t total_;
  xor_cli::ProgressBar bar_;
  std::chrono::steady_clock::time_point drawn_ = std::chrono::steady_clock::now();
};

}  // namespace xor_grid
