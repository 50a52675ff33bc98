#include "curve/record.h"

#include <utility>

namespace xor_curve {

namespace {

std::array<Extremes, xor_net::kPatterns> four(std::size_t columns, bool wanted) {
  const std::size_t n = wanted ? columns : 2;
  return {Extremes(n), Extremes(n), Extremes(n), Extremes(n)};
}

}  // namespace

Record::Record(xor_grid::GridValue rate_, xor_grid::GridValue beta_, std::size_t columns,
               bool with_outputs_)
    : rate(std::move(rate_)),
      beta(std::move(beta_)),
      error(columns),
      with_outputs(with_outputs_),
      outputs(four(columns, with_outputs_)) {
  learned.wsp_ucz = rate.value;
  learned.beta = beta.value;
  xor_net::load(learned);
  weights_before_ = learned.W;
}

std::string describe(const Record& r, std::int64_t limit) {
  const std::string run = "wsp_ucz " + r.rate.text + ", beta " + r.beta.text + ": ";
  const std::string epoch = std::to_string(r.outcome.epochs);
  switch (r.outcome.state) {
    case xor_run::State::trained:
      return run + "nauczona w epoce " + epoch;
    case xor_run::State::limit:
      return run + "nie nauczona w " + std::to_string(limit) + " epok";
    case xor_run::State::nan:
      return run + "wyjscia przestaly byc liczbami w epoce " + epoch;
    case xor_run::State::stalled:
      break;
  }
  return run + "zastoj w epoce " + epoch + ", wagi stoja";
}

}  // namespace xor_curve
