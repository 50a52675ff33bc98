#include "sweep_outputs.h"

#include "os/signals.h"
#include "reports/dimension_output.h"
#include "reports/flush_text.h"
#include "reports/opened_file.h"
#include "reports/overview.h"
#include "reports/pictures.h"
#include "reports/progress.h"
#include "state/record.h"

namespace xor_sweep {

namespace {

using xor_grid::Ending;
using xor_grid::Plan;
using xor_grid::Reporter;

// From here on a signal stops the sweep in order, so that what was done is
// kept: the sweep goes on while none has come.
class StopInOrder : public xor_grid::Output {
 public:
  std::optional<int> open() override {
    xor_os::stop_in_order_on_signals();
    return std::nullopt;
  }
  bool tick(std::uint64_t /*pairs*/) override { return xor_os::stop_signal() == 0; }
};

// The state file: read before the sweep, every newly trained cell recorded,
// everything on the disk once it is over.
class StateOutput : public xor_grid::Output, public xor_grid::CellRecord {
 public:
  StateOutput(const Plan& plan, std::string path, xor_console::Output& out,
              const Reporter& reporter)
      : plan_(plan), path_(std::move(path)), out_(out), reporter_(reporter) {}

  std::optional<int> open() override {
    if (!record_.open(path_, plan_)) {
      return record_.foreign() ? reporter_.usage_error(record_.error())
                               : reporter_.failure(record_.error());
    }
    const std::string said = record_.opened(reporter_.name());
    if (!said.empty()) {
      reporter_.say(said);
    }
    return std::nullopt;
  }
  std::optional<xor_grid::IndexedCell> known() override { return record_.known(); }
  void finished(const std::vector<xor_grid::IndexedCell>& cells) override {
    record_.finished(cells);
  }
  bool tick(std::uint64_t /*pairs*/) override { return record_.tick(); }
  // A state file that cannot be closed ends the program at once, after what
  // was printed has gone out.
  Ending finish(bool /*all*/) override {
    if (!record_.close()) {
      (void)out_.flush();
      return {reporter_.failure(record_.error()), false};
    }
    return {};
  }

  const xor_grid::StateRecord& record() const { return record_; }

 private:
  const Plan& plan_;
  std::string path_;
  xor_console::Output& out_;
  const Reporter& reporter_;
  xor_grid::StateRecord record_;
};

// What a sweep stopped before its end says it wrote, and how to go on; the
// outputs after it are not finished.
class StopNote : public xor_grid::Output {
 public:
  StopNote(const OutputChoice& choice, const Plan& plan, const StateOutput* state,
           const Reporter& reporter, int stopped)
      : choice_(choice), plan_(plan), state_(state), reporter_(reporter), stopped_(stopped) {}
  // Says how many of these rows were written.
  void counts(const xor_grid::Rows& rows) { rows_ = &rows; }

  Ending finish(bool all) override {
    if (all) {
      return {};
    }
    reporter_.say(std::string(choice_.progress ? "\n" : "") + note(reporter_.name()));
    return {stopped_, false};
  }

 private:
  std::string rows_written() const {
    return std::to_string(rows_->written()) + " z " + std::to_string(rows_->total()) + " wierszy";
  }

  std::string note(const std::string& name) const {
    if (state_ != nullptr) {
      return state_->record().stopped(name) +
             (rows_ != nullptr ? name + ": na standardowe wyjscie poszlo " + rows_written() + "\n"
                               : "");
    }
    // Rows go out as their pairs come in order, so a sweep stopped late has
    // printed most of them; the table, the summary and the pictures come
    // only at the end.
    const bool pictures = !choice_.svg_path.empty() || !choice_.png_path.empty();
    std::string note = rows_ != nullptr && rows_->written() > 0
                           ? name + ": przerwano; na standardowe wyjscie poszlo " + rows_written() +
                                 ", dalszych nie policzono" +
                                 (pictures ? ", obrazow nie zapisano." : ".")
                           : name + ": przerwano; nic nie zapisano.";
    // Only a grid under this machine's arithmetic keeps a state file.
    if (!plan_.listed() && plan_.arithmetics().empty() && !choice_.results) {
      note += " Z opcja --stan PLIK przerwane obliczenia mozna wznowic.";
    }
    return note + "\n";
  }

  OutputChoice choice_;
  const Plan& plan_;
  const StateOutput* state_;
  const xor_grid::Rows* rows_ = nullptr;
  const Reporter& reporter_;
  int stopped_;
};

}  // namespace

SweepOutputs::SweepOutputs(const Plan& plan, const OutputChoice& choice, const Reporter& reporter,
                           int stopped)
    : out_(choice.text_on_stderr ? stderr : stdout) {
  // The outputs are opened, ticked and finished in this order. The files are
  // readied before anything else, signals stop the sweep in order only once
  // they are, the state file is read and at the end closed before any other
  // output finishes, and a stopped sweep says so once what was printed went
  // out, and then finishes nothing more.
  const auto file = [&](const std::string& path) {
    return path.empty() ? nullptr : &add<xor_grid::OpenedFile>(path, reporter);
  };
  xor_grid::OpenedFile* const svg = file(choice.svg_path);
  xor_grid::OpenedFile* const png = file(choice.png_path);
  xor_grid::OpenedFile* const plot = file(choice.dimension_svg_path);
  add<StopInOrder>();
  StateOutput* state = nullptr;
  if (!choice.state_path.empty()) {
    state = &add<StateOutput>(plan, choice.state_path, out_, reporter);
    list_.record_with(*state);
  }
  add<xor_grid::FlushText>(out_, reporter);
  // Made before the rows, it reads from them how many were written.
  StopNote& note = add<StopNote>(choice, plan, state, reporter, stopped);
  if (choice.rows || plan.listed()) {
    note.counts(add<xor_grid::Rows>(plan, choice.rows.value_or(xor_grid::RowFormat::table), out_,
                                    choice.results, choice.width));
  } else {
    add<xor_grid::Overview>(plan, out_, choice.width);
  }
  if (svg != nullptr || png != nullptr) {
    add<xor_grid::Pictures>(plan, svg, png, choice.scale);
  }
  if (choice.dimension || plot != nullptr) {
    add<xor_grid::BoundaryDimension>(plan, choice.dimension ? &out_ : nullptr, plot);
  }
  if (choice.progress) {
    add<xor_grid::Progress>(plan, reporter);
  }
  add<xor_grid::FlushText>(out_, reporter);
}

}  // namespace xor_sweep
