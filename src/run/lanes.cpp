#include "run/lanes.h"

#include <array>
#include <cassert>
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
constexpr const char* kScalar = "skalarna: ";

// The variable's value; empty where it is unset or "0".
std::string value_of(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr || std::strcmp(value, "0") == 0 ? std::string() : std::string(value);
}

bool set(const char* variable) { return !value_of(variable).empty(); }

// Why `form` cannot run here at all, if it cannot.
std::optional<std::string> cannot_run(xor_net::Form form) {
  if (!xor_net::vector_built()) {
    return "ta kompilacja nie ma sciezki wektorowej (jest tylko dla x86-64 z biblioteka glibc)";
  }
  if (form == xor_net::Form::avx512 && !xor_os::has_avx512()) {
    return "procesor nie ma AVX-512 (F i DQ)";
  }
  if (form == xor_net::Form::avx2 && !xor_os::has_avx2_fma()) {
    return "procesor nie ma AVX2 i FMA";
  }
  return std::nullopt;
}

// `form` under `exp`: its vector exp against the C library's (against the
// routine's scalar copy for a copy, which must itself have passed the start
// check).
Path check(xor_net::Form form, xor_net::Exp exp) {
  if (const auto why_not = cannot_run(form)) {
    return {false, kScalar + *why_not};
  }
  const bool copy = exp != xor_net::Exp::platform;
  if (copy && !trusted(exp)) {
    return {false, "skalarna: kopia exp nie przeszla sprawdzenia przy starcie"};
  }
  // The platform's exp is on the vector path only where it is the FMA build.
  const xor_net::Exp build = copy ? exp : xor_net::Exp::glibc_fma;
  const xor_net::ExpFunction reference = copy ? xor_net::exp_function(exp) : xor_net::exp_platform;
  const char* against = copy ? "swojej kopii skalarnej" : "exp biblioteki C";
  const std::vector<double> xs = xor_net::exp_check_arguments(kRandomChecks);
  std::ostringstream why;
  why.precision(17);
  if (const auto x = xor_net::exp_difference(form, xs, build, reference)) {
    why << "skalarna: exp wektorowy " << xor_net::form_name(form) << " rozni sie od " << against
        << " dla x = " << *x;
    return {false, why.str()};
  }
  const int lanes = xor_net::lanes_of(form);
  // 2, 3, 4, 22, 23, 24 ... komorki; 5 to 21 ... komorek.
  const bool few = lanes % 10 >= 2 && lanes % 10 <= 4 && (lanes % 100 < 12 || lanes % 100 > 14);
  why << "wektorowa (" << xor_net::form_name(form) << ", " << lanes << " komor"
      << (few ? "ki" : "ek") << " naraz";
  if (form == xor_net::Form::avx512) {
    why << ": " << lanes / 8 << " grupy po 8";
  }
  why << "): exp zgodny bit w bit z " << (copy ? "kopia skalarna" : "exp biblioteki C") << " na "
      << xs.size() << " argumentach sprawdzonych przy starcie";
  return {true, why.str(), form};
}

// The form a value of kPathVariable names, if it names one.
std::optional<xor_net::Form> named_form(const std::string& name) {
  if (name == "avx512") {
    return xor_net::Form::avx512;
  }
  if (name == "avx2") {
    return xor_net::Form::avx2;
  }
  return std::nullopt;
}

// The fastest form that passes, and why each faster one did not.
Path decide(xor_net::Exp exp) {
  if (set(kScalarVariable)) {
    return {false, std::string(kScalar) + "wymuszona zmienna " + kScalarVariable};
  }
  if (!xor_net::vector_built()) {
    return {false, kScalar + *cannot_run(xor_net::Form::avx2)};
  }
  const std::string forced = value_of(kPathVariable);
  const std::string by_variable = std::string("wymuszona zmienna ") + kPathVariable;
  if (forced == "skalarna") {
    return {false, kScalar + by_variable};
  }
  if (!forced.empty()) {
    const auto form = named_form(forced);
    if (!form) {
      return {false, std::string(kScalar) + "zmienna " + kPathVariable + " ma nieznana wartosc \"" +
                         forced + "\" (avx512, avx2 albo skalarna)"};
    }
    Path p = form_path(*form, exp);
    p.why += " (" + by_variable + ")";
    return p;
  }
  std::string not_taken;
  for (const xor_net::Form form : xor_net::kForms) {
    Path p = form_path(form, exp);
    if (p.vector) {
      p.why += not_taken;
      return p;
    }
    not_taken += std::string("; nie ") + xor_net::form_name(form) + ": " +
                 p.why.substr(std::strlen(kScalar));
  }
  return {false, kScalar + not_taken.substr(2)};
}

// An ended lane's end as the run's state.
State state_of(xor_net::LaneEnd end) {
  assert(end != xor_net::LaneEnd::running);
  switch (end) {
    case xor_net::LaneEnd::broken_down:
      return State::nan;
    case xor_net::LaneEnd::trained:
      return State::trained;
    case xor_net::LaneEnd::stalled:
      return State::stalled;
    case xor_net::LaneEnd::limit:
    case xor_net::LaneEnd::running:
      return State::limit;
  }
  return State::limit;
}

// Where the paths of `exp` are kept, for the arithmetics with a vector
// form; mingw-w64's routine has none.
std::optional<std::size_t> place_of(xor_net::Exp exp) {
  switch (exp) {
    case xor_net::Exp::platform:
      return 0;
    case xor_net::Exp::glibc_fma:
      return 1;
    case xor_net::Exp::glibc_sse2:
      return 2;
    case xor_net::Exp::mingw:
      return std::nullopt;
  }
  return std::nullopt;
}

constexpr xor_net::Exp kPlaced[] = {xor_net::Exp::platform, xor_net::Exp::glibc_fma,
                                    xor_net::Exp::glibc_sse2};

const Path& without_vector_form() {
  static const Path none{false, "skalarna: ta arytmetyka nie ma postaci wektorowej"};
  return none;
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

const Path& path(xor_net::Exp exp) {
  // Kept apart from the forms' own checks, which deciding asks for.
  static const std::array<Path, 3> chosen = {decide(kPlaced[0]), decide(kPlaced[1]),
                                             decide(kPlaced[2])};
  const std::optional<std::size_t> at = place_of(exp);
  if (!at) {
    return without_vector_form();
  }
  return chosen[*at];
}

const Path& form_path(xor_net::Form form, xor_net::Exp exp) {
  const auto both = [](xor_net::Exp e) {
    return std::array<Path, 2>{check(xor_net::Form::avx512, e), check(xor_net::Form::avx2, e)};
  };
  static const std::array<std::array<Path, 2>, 3> checked = {both(kPlaced[0]), both(kPlaced[1]),
                                                             both(kPlaced[2])};
  const std::optional<std::size_t> at = place_of(exp);
  if (!at) {
    return without_vector_form();
  }
  return checked[*at][form == xor_net::Form::avx512 ? 0 : 1];
}

bool train_cells_in_lanes(xor_net::Form form, xor_net::Exp exp, std::int64_t limit,
                          const NextCell& next, const CellDone& done, const Stop& stop) {
  assert(form_path(form, exp).vector);
  // The platform's exp is on the vector path only where it is the FMA build.
  const xor_net::Exp build = exp == xor_net::Exp::platform ? xor_net::Exp::glibc_fma : exp;
  const int width = xor_net::lanes_of(form);
  xor_net::Lanes lanes;
  std::uint64_t ids[xor_net::kMostLanes] = {};
  bool busy[xor_net::kMostLanes] = {};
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
  for (int lane = 0; lane < width; ++lane) {
    fill(lane);
  }
  for (;;) {
    int running = -1;
    for (int lane = 0; lane < width; ++lane) {
      running = busy[lane] ? lane : running;
    }
    if (running < 0) {
      return true;
    }
    if (stop && stop()) {
      return false;
    }
    for (int lane = 0; lane < width; ++lane) {
      if (!busy[lane]) {
        copy_lane(lanes, running, lane);
      }
    }
    xor_net::LaneEnd ends[xor_net::kMostLanes];
    const unsigned ended = xor_net::epochs(form, lanes, limit, kEpochsBetweenStops, ends, build);
    for (int lane = 0; lane < width; ++lane) {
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
