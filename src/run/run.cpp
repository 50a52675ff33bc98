#include "run/run.h"

#include <charconv>
#include <cstddef>

namespace xor_run {

const char* state_name(State state) {
  // Indexed by the enum's value, so the order must follow State's.
  constexpr std::array<const char*, 4> kNames = {"nauczona", "limit", "nan", "zastoj"};
  return kNames.at(static_cast<std::size_t>(state));
}

std::uint16_t thousandths(double y) {
  // The shortest exact way to the trainer's rounding: the same correctly
  // rounded digits its printing gives, "0.010" or "1.000".
  std::array<char, 32> digits{};
  const char* const end =
      std::to_chars(digits.data(), digits.data() + digits.size(), y, std::chars_format::fixed, 3)
          .ptr;
  std::uint16_t value = 0;
  for (const char* p = digits.data(); p != end; ++p) {
    if (*p >= '0' && *p <= '9') {
      value = static_cast<std::uint16_t>(value * 10 + (*p - '0'));
    }
  }
  return value;
}

Results results_of(const xor_net::PerPattern& outputs) {
  Results r{};
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = thousandths(outputs[i]);
  }
  return r;
}

Outcome train(double wsp_ucz, double beta, std::int64_t limit, xor_net::Exp exp) {
  return train(wsp_ucz, beta, limit, exp, [](const xor_net::Network&) {});
}

}  // namespace xor_run
