#include "run/lanes.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "network/vector.h"
#include "os/cpu.h"

namespace xor_run {

namespace {

constexpr std::size_t kRandomChecks = 4096;

Path decide() {
  const char* forced = std::getenv(kScalarVariable);
  if (forced != nullptr && *forced != '\0' && std::strcmp(forced, "0") != 0) {
    return {false, std::string("skalarna: wymuszona zmienna ") + kScalarVariable};
  }
  if (!xor_net::vector_built()) {
    return {false,
            "skalarna: ta kompilacja nie ma sciezki wektorowej (jest tylko dla x86-64 "
            "z biblioteka glibc)"};
  }
  if (!xor_os::has_avx2_fma()) {
    return {false, "skalarna: procesor nie ma AVX2 i FMA"};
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
  // The vector exp is glibc's FMA build; where it passed the check against
  // the C library's, that library runs the same build.
  static const Path fma =
      path().vector ? path() : Path{false, "skalarna: exp glibc z FMA ma tu tylko kopie skalarna"};
  static const Path scalar{false, "skalarna: ta arytmetyka ma tylko kopie skalarna"};
  switch (exp) {
    case xor_net::Exp::platform:
      return path();
    case xor_net::Exp::glibc_fma:
      return fma;
    default:
      return scalar;
  }
}

bool train_cells_in_lanes(xor_net::Exp /*exp*/, std::int64_t limit, const NextCell& next,
                          const CellDone& done, const Stop& stop) {
  return train_cells_in_lanes(limit, next, done, stop);
}

bool train_cells_in_lanes(std::int64_t limit, const NextCell& next, const CellDone& done,
                          const Stop& stop) {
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
        done(ids[lane], train(pair.wsp_ucz, pair.beta, limit));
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
    const unsigned ended = xor_net::epochs4(lanes, limit, kEpochsBetweenStops, ends);
    for (int lane = 0; lane < xor_net::kLanes; ++lane) {
      if (busy[lane] && (ended & (1U << lane)) != 0) {
        busy[lane] = false;
        done(ids[lane], {state_of(ends[lane]), lanes.epoka[lane]});
        fill(lane);
      }
    }
  }
}

}  // namespace xor_run
