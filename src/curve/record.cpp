#include "curve/record.h"

#include <charconv>
#include <utility>

#include "picture/svg.h"
#include "text/wording.h"

namespace xor_curve {

namespace {

std::array<Extremes, xor_net::kPatterns> four(std::size_t columns, bool wanted, Span span) {
  // Without outputs the four still exist as members, with two columns each; Record::draw adds
  // nothing to them.
  const std::size_t n = wanted ? columns : 2;
  return {Extremes(n, span), Extremes(n, span), Extremes(n, span), Extremes(n, span)};
}

Span span_of(const EpochAxis& axis) { return {axis.first, axis.log ? axis.last : 0}; }

// A value as a legend names it: its decimal, or when that is too long to
// read (1e300 spelled out), the shortest form of the same double.
std::string shown(const xor_text::Value& v) {
  constexpr std::size_t kLongest = 16;
  if (v.text.size() <= kLongest) {
    return v.text;
  }
  // The shortest form of a double takes at most 24 characters, so 32 are enough for to_chars;
  // 1e300 comes out as 1e+300.
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), v.value);
  return std::string(text.data(), end.ptr);
}

}  // namespace

Record::Record(xor_text::Value rate_, xor_text::Value beta_, std::size_t columns,
               bool with_outputs_, EpochAxis axis)
    : rate(std::move(rate_)),
      beta(std::move(beta_)),
      error(columns, span_of(axis)),
      with_outputs(with_outputs_),
      outputs(four(columns, with_outputs_, span_of(axis))),
      last_drawn_(axis.last) {
  learned.wsp_ucz = rate.value;
  learned.beta = beta.value;
  xor_net::load(learned);
  // The first add() hands these to `learned` as the weights behind the first epoch's outputs.
  weights_before_ = learned.W;
}

std::string describe(const Record& r, std::int64_t limit, Words words) {
  const bool picture = words == Words::picture;
  const auto number = [&](std::int64_t n) {
    return picture ? xor_picture::whole_number(n) : std::to_string(n);
  };
  const std::string run = xor_text::pair_text(shown(r.rate), shown(r.beta)) + ": ";
  const std::string epoch = number(r.outcome.epochs);
  switch (r.outcome.state) {
    case xor_run::State::trained:
      return run + "nauczona w epoce " + epoch;
    case xor_run::State::limit:
      return run + xor_text::not_trained_within(
                       limit, number(limit),
                       picture ? xor_text::Letters::polish : xor_text::Letters::plain);
    case xor_run::State::nan:
      return run + (picture ? "wyjścia przestały być liczbami" : "wyjscia przestaly byc liczbami") +
             " w epoce " + epoch;
    case xor_run::State::stalled:
      break;
  }
  return run + (picture ? "zastój" : "zastoj") + " w epoce " + epoch +
         (picture ? ", wagi stoją" : ", wagi stoja");
}

}  // namespace xor_curve
