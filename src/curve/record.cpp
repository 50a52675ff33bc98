#include "curve/record.h"

#include <charconv>
#include <utility>

namespace xor_curve {

namespace {

std::array<Extremes, xor_net::kPatterns> four(std::size_t columns, bool wanted) {
  const std::size_t n = wanted ? columns : 2;
  return {Extremes(n), Extremes(n), Extremes(n), Extremes(n)};
}

// A value as a legend names it: its decimal, or when that is too long to
// read (1e300 spelled out), the shortest form of the same double.
std::string shown(const xor_text::Value& v) {
  constexpr std::size_t kLongest = 16;
  if (v.text.size() <= kLongest) {
    return v.text;
  }
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), v.value);
  return std::string(text.data(), end.ptr);
}

}  // namespace

Record::Record(xor_text::Value rate_, xor_text::Value beta_, std::size_t columns,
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
  const std::string run = "wsp_ucz " + shown(r.rate) + ", beta " + shown(r.beta) + ": ";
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
