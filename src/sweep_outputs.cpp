#include "sweep_outputs.h"

#include <algorithm>

#include "console/reasons.h"

namespace xor_grid {

namespace {

// Opens the output file `path` names, if any; false when it cannot be
// written, with `error` saying why.
bool open_output(const std::string& path, std::optional<xor_os::OutputFile>& file,
                 std::string& error) {
  if (!path.empty() && !file.emplace(path).open()) {
    error = xor_console::write_error(*file);
    return false;
  }
  return true;
}

template <typename S>
void use(std::optional<S>& sink, std::vector<Sink*>& sinks) {
  if (sink) {
    sinks.push_back(&*sink);
  }
}

}  // namespace

SweepOutputs::SweepOutputs(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                           std::int64_t limit, const OutputChoice& choice)
    : rates_(rates), betas_(betas), limit_(limit), choice_(choice) {}

std::optional<int> SweepOutputs::open_pictures(const xor_cli::Tool& tool) {
  std::string error;
  if (!open_output(choice_.svg_path, svg_file_, error) ||
      !open_output(choice_.png_path, png_file_, error) ||
      !open_output(choice_.dimension_svg_path, dimension_file_, error)) {
    return tool.failure(error);
  }
  return std::nullopt;
}

std::optional<int> SweepOutputs::open_state(const xor_cli::Tool& tool) {
  if (choice_.state_path.empty()) {
    return std::nullopt;
  }
  if (!state_.emplace().open(choice_.state_path, rates_, betas_, limit_)) {
    return state_->foreign() ? tool.usage_error(state_->error()) : tool.failure(state_->error());
  }
  const std::string said = state_->opened(tool.name());
  if (!said.empty()) {
    xor_cli::say(said);
  }
  return std::nullopt;
}

SweepCalls SweepOutputs::calls(const std::function<bool()>& stop) {
  const PairValues pairs{rates_, betas_, choice_.listed};
  if (choice_.rows || choice_.listed) {
    rows_.emplace(pairs, choice_.rows.value_or(RowFormat::table), out_, limit_, choice_.arithmetics,
                  choice_.results, choice_.width);
  } else {
    overview_.emplace(rates_, betas_, limit_, choice_.width, choice_.arithmetics);
  }
  if (svg_file_ || png_file_) {
    pictures_.emplace(rates_, betas_, limit_, svg_file_ ? &*svg_file_ : nullptr,
                      png_file_ ? &*png_file_ : nullptr, choice_.scale, choice_.arithmetics);
  }
  if (choice_.dimension || dimension_file_) {
    dimension_.emplace(rates_, betas_, limit_);
  }
  if (choice_.progress) {
    progress_.emplace(pairs.count() * std::max<std::size_t>(1, choice_.arithmetics.size()));
  }
  std::vector<Sink*> sinks;
  use(rows_, sinks);
  use(overview_, sinks);
  use(pictures_, sinks);
  use(progress_, sinks);
  use(dimension_, sinks);
  SweepCalls calls = calls_to(sinks, stop);
  if (state_) {
    // The state file alone takes the cells as they finish.
    calls.known = [this] { return state_->known(); };
    calls.finished = [this](const std::vector<IndexedCell>& cells) { state_->finished(cells); };
    calls.keep_going = [this, go_on = calls.keep_going](std::uint64_t added) {
      const bool recorded = state_->tick();
      return go_on(added) && recorded;
    };
  }
  return calls;
}

std::string SweepOutputs::stopped_note(const std::string& name) const {
  if (state_) {
    return state_->stopped(name) +
           (rows_ ? name + ": na standardowe wyjscie poszlo " + std::to_string(rows_->written()) +
                        " z " + std::to_string(rows_->total()) + " wierszy\n"
                  : "");
  }
  // Rows go out as their cells come in order, so a sweep stopped late has
  // printed most of them; the table, the summary and the pictures come only
  // at the end.
  std::string note = rows_ && rows_->written() > 0
                         ? name + ": przerwano; na standardowe wyjscie poszlo " +
                               std::to_string(rows_->written()) + " z " +
                               std::to_string(rows_->total()) + " wierszy, dalszych nie policzono" +
                               (pictures_ ? ", obrazow nie zapisano." : ".")
                         : name + ": przerwano; nic nie zapisano.";
  // Only a grid under this machine's arithmetic keeps a state file.
  if (!choice_.listed && choice_.arithmetics.empty() && !choice_.results) {
    note += " Z opcja --stan PLIK przerwane obliczenia mozna wznowic.";
  }
  return note + "\n";
}

int SweepOutputs::finish(const xor_cli::Tool& tool, bool all, int stopped) {
  if (state_ && !state_->close()) {
    (void)out_.flush();
    return tool.failure(state_->error());
  }
  if (!out_.flush()) {
    return tool.failure(xor_console::with_why("nie mozna wypisac wynikow", out_));
  }
  if (!all) {
    xor_cli::say(std::string(progress_ ? "\n" : "") + stopped_note(tool.name()));
    return stopped;
  }
  if (rows_) {
    rows_->end();
  }
  if (overview_) {
    out_.text(overview_->text());
  }
  const std::vector<std::string> problems =
      pictures_ ? pictures_->write() : std::vector<std::string>{};
  for (const std::string& problem : problems) {
    (void)tool.failure(problem);
  }
  int status = problems.empty() ? 0 : xor_cli::kFailure;
  if (choice_.dimension) {
    out_.text(dimension_->text());
  }
  if (dimension_file_ &&
      !(dimension_file_->write(dimension_->svg()) && dimension_file_->finish())) {
    const std::string why = xor_console::write_error(*dimension_file_);
    status = tool.failure(why.empty() ? "nie mozna zapisac wykresu wymiaru" : why);
  }
  return out_.flush() ? status
                      : tool.failure(xor_console::with_why("nie mozna wypisac wynikow", out_));
}

}  // namespace xor_grid
