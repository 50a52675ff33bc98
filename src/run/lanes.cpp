#include "run/lanes.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "network/vector.h"
#include "os/cpu.h"
#include "run/arithmetics.h"

namespace xor_run {

namespace {

constexpr std::size_t kRandomChecks = 4096;

// Why the vector path cannot be taken at all, if it cannot.
std::optional<std::string> no_vector_path() {
  const char* forced = std::getenv(kScalarVariable);
  if (forced != nullptr && *forced != '\0' && std::strcmp(forced, "0") != 0) {
    return std::string("skalarna: wymuszona zmienna ") + kScalarVariable;
  }
  if (!xor_net::vector_built()) {
    return "skalarna: ta kompilacja nie ma sciezki wektorowej (jest tylko dla x86-64 "
           "z biblioteka glibc)";
  }
  if (!xor_os::has_avx2_fma()) {
    return "skalarna: procesor nie ma AVX2 i FMA";
  }
  return std::nullopt;
}

Path decide() {
  if (const auto why_not = no_vector_path()) {
    return {false, *why_not};
  }
  const std::vector<double> xs = xor_net::exp_check_arguments(kRandomChecks);
  std::ostringstream why;
  why.precision(17);
  if (const auto x = xor_net::exp4_difference(xs)) {
    why << "skalarna: exp wektorowy rozni sie od exp biblioteki C dla x = " << *x;
    return {false, why.str()};
  }
  why << "wektorowa (AVX2 + FMA, 4 komorki naraz): exp zgodny bit w bit z exp biblioteki C na "
      << xs.size() << " argumentach sprawdzonych przy starcie";
  return {true, why.str()};
}

// The vector path of a copy: its vector form against its scalar copy,
// which must itself have passed the start check.
Path decide_for(xor_net::Exp build) {
  if (const auto why_not = no_vector_path()) {
    return {false, *why_not};
  }
  if (!trusted(build)) {
    return {false, "skalarna: kopia exp nie przeszla sprawdzenia przy starcie"};
  }
  const std::vector<double> xs = xor_net::exp_check_arguments(kRandomChecks);
  std::ostringstream why;
  why.precision(17);
  if (const auto x = xor_net::exp4_difference(xs, build, xor_net::exp_function(build))) {
    why << "skalarna: exp wektorowy rozni sie od swojej kopii skalarnej dla x = " << *x;
    return {false, why.str()};
  }
  why << "wektorowa (AVX2 + FMA, 4 komorki naraz): exp zgodny bit w bit z kopia skalarna na "
      << xs.size() << " argumentach sprawdzonych przy starcie";
  return {true, why.str()};
}

// A lane's end as the run's state.
State state_of(xor_net::LaneEnd end) {
  switch (end) {
    case xor_net::LaneEnd::broken_down:
      return State::nan;
    case xor_net::LaneEnd::trained:
      return State::trained;
    case xor_net::LaneEnd::stalled:
      return State::stalled;
    default:
      return State::limit;
  }
}

// Lane `to` runs a copy of lane `from` (whose results it does not report),
// so that it ends with it and costs no extra slow-path calls.
void copy_lane(xor_net::Lanes& lanes, int from, int to) {
  lanes.wsp_ucz[to] = lanes.wsp_ucz[from];
  lanes.beta[to] = lanes.beta[from];
  for (auto& w : lanes.W) {
    w[to] = w[from];
  }
  lanes.epoka[to] = lanes.epoka[from];
}

}  // namespace

const Path& path() {
  static const Path chosen = decide();
  return chosen;
}

const Path& path(xor_net::Exp exp) {
  static const Path fma = decide_for(xor_net::Exp::glibc_fma);
  static const Path sse2 = decide_for(xor_net::Exp::glibc_sse2);
  static const Path none{false, "skalarna: ta arytmetyka nie ma postaci wektorowej"};
  switch (exp) {
    case xor_net::Exp::platform:
      return path();
    case xor_net::Exp::glibc_fma:
      return fma;
    case xor_net::Exp::glibc_sse2:
      return sse2;
    default:
      return none;
  }
}

bool train_cells_in_lanes(std::int64_t limit, const NextCell& next, const CellDone& done,
                          const Stop& stop) {
  return train_cells_in_lanes(xor_net::Exp::platform, limit, next, done, stop);
}

bool train_cells_in_lanes(xor_net::Exp exp, std::int64_t limit, const NextCell& next,
                          const CellDone& done, const Stop& stop) {
  // The platform's exp is on the vector path only where it is the FMA build.
  const xor_net::Exp build = exp == xor_net::Exp::platform ? xor_net::Exp::glibc_fma : exp;
  xor_net::Lanes lanes;
  std::uint64_t ids[xor_net::kLanes] = {};
  bool busy[xor_net::kLanes] = {};
  bool more = true;
  // Fills an idle lane with the next cell; a cell with no epoch to run ends
  // at once, as train() ends it.
  const auto fill = [&](int lane) {
    Pair pair{};
    while (more && !busy[lane]) {
      more = next(ids[lane], pair);
      if (more && limit <= 0) {
        done(ids[lane], train(pair.wsp_ucz, pair.beta, limit, exp));
      } else if (more) {
        xor_net::load_lane(lanes, lane, pair.wsp_ucz, pair.beta);
        busy[lane] = true;
      }
    }
  };
  for (int lane = 0; lane < xor_net::kLanes; ++lane) {
    fill(lane);
  }
  for (;;) {
    int running = -1;
    for (int lane = 0; lane < xor_net::kLanes; ++lane) {
      running = busy[lane] ? lane : running;
    }
    if (running < 0) {
      return true;
    }
    if (stop && stop()) {
      return false;
    }
    for (int lane = 0; lane < xor_net::kLanes; ++lane) {
      if (!busy[lane]) {
        copy_lane(lanes, running, lane);
      }
    }
    xor_net::LaneEnd ends[xor_net::kLanes];
    const unsigned ended = xor_net::epochs4(lanes, limit, kEpochsBetweenStops, ends, build);
    for (int lane = 0; lane < xor_net::kLanes; ++lane) {
      if (busy[lane] && (ended & (1U << lane)) != 0) {
        busy[lane] = false;
        Outcome outcome{state_of(ends[lane]), lanes.epoka[lane]};
        if (outcome.state == State::trained) {
          xor_net::PerPattern y{};
          for (int i = 0; i < xor_net::kPatterns; ++i) {
            y[static_cast<std::size_t>(i)] = lanes.Y[i][lane];
          }
          outcome.results = results_of(y);
        }
        done(ids[lane], outcome);
        fill(lane);
      }
    }
  }
}

}  // namespace xor_run
