/*
 * Gives run states their output words and supplies the train() overloads that watch nothing, by
 * handing the template an empty callback.
 */
#include "run/run.h"

#include <cstddef>

namespace xor_run {

const char* state_name(State state) {
  // Indexed by the enum's value, so the order must follow State's.
  constexpr std::array<const char*, 4> kNames = {"nauczona", "limit", "nan", "zastoj"};
  return kNames.at(static_cast<std::size_t>(state));
}

Outcome train(double wsp_ucz, double beta, std::int64_t limit) {
  return train(wsp_ucz, beta, limit, xor_net::Exp::platform);
}

Outcome train(double wsp_ucz, double beta, std::int64_t limit, xor_net::Exp exp) {
  return train(wsp_ucz, beta, limit, exp, [](const xor_net::Network&) {});
}

}  // namespace xor_run
