// The Python module xor_trainer: numpy arrays in and out of the sweep's
// engine (python/engine.h), with the GIL released while it trains.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "python/docs.h"
#include "python/engine.h"
#include "run/lanes.h"
#include "run/run.h"

namespace py = pybind11;

namespace {

// xor_curve's limit when none is given.
constexpr std::int64_t kRunLimit = 1000000;

// The progress callback is called at most this often, and once at the end.
constexpr std::chrono::milliseconds kProgressEvery{250};

// Whether Python's or numpy's bool: refused wherever a number is asked
// for, though Python counts True as 1.
bool boolean(const py::handle& given) {
  return PyBool_Check(given.ptr()) ||
         py::isinstance(given, py::module_::import("numpy").attr("bool_"));
}

std::string type_name(const py::handle& given) {
  return py::str(py::type::handle_of(given).attr("__name__")).cast<std::string>();
}

// A count Python gave, from 1 to `most`: an int, or what stands for one
// as numpy's integers do (operator.index takes it); never a float, however
// whole, nor a bool.
std::int64_t count_of(const py::handle& given, const char* name, std::int64_t most) {
  const std::string wanted =
      std::string(name) + " must be an integer from 1 to " + std::to_string(most) + ", not ";
  if (boolean(given) || PyIndex_Check(given.ptr()) == 0) {
    throw py::type_error(wanted + type_name(given));
  }
  const auto whole = py::reinterpret_steal<py::object>(PyNumber_Index(given.ptr()));
  if (!whole) {
    throw py::error_already_set();
  }
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred() != nullptr) {
    throw py::error_already_set();
  }
  if (overflow != 0 || value < 1 || value > most) {
    throw py::value_error(wanted + py::str(whole).cast<std::string>());
  }
  return value;
}

// A rate or a beta, a number as an axis takes its values: an int or a
// float of Python's or numpy's, never a bool.
double real_of(const py::handle& given, const char* name) {
  const py::array value = py::module_::import("numpy").attr("asarray")(given);
  const char kind = value.dtype().kind();
  if (value.ndim() != 0 || (kind != 'i' && kind != 'u' && kind != 'f')) {
    throw py::type_error(std::string(name) + " must be a real number (int or float), not " +
                         type_name(given));
  }
  return py::float_(value.attr("item")()).cast<double>();
}

// One axis of numbers from whatever Python gave: a sequence or an array of
// integers or floats, one-dimensional.
std::vector<double> axis(const py::object& given, const char* name) {
  const py::module_ numpy = py::module_::import("numpy");
  py::array values;
  try {
    values = numpy.attr("asarray")(given);
  } catch (const py::error_already_set& e) {
    // A ragged list of lists is no axis either.
    if (!e.matches(PyExc_ValueError)) {
      throw;
    }
    throw py::type_error(std::string(name) + " must be a one-dimensional sequence of numbers");
  }
  const char kind = values.dtype().kind();
  if (kind != 'i' && kind != 'u' && kind != 'f') {
    throw py::type_error(std::string(name) + " must hold real numbers (int or float), not " +
                         py::str(values.dtype()).cast<std::string>());
  }
  if (values.ndim() != 1) {
    throw py::type_error(std::string(name) + " must be one-dimensional, not of shape " +
                         py::str(values.attr("shape")).cast<std::string>());
  }
  const auto doubles =
      py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
  return {doubles.data(), doubles.data() + doubles.size()};
}

unsigned threads_of(const py::object& threads) {
  if (threads.is_none()) {
    return xor_py::default_threads();
  }
  return static_cast<unsigned>(count_of(threads, "threads", xor_py::kMostThreads));
}

// What the sweep's calling thread does now and then, with the GIL taken
// for it: Ctrl-C and the progress callback. An exception of either stops
// the sweep and is raised once every thread has ended.
class Watch {
 public:
  Watch(py::object progress, std::uint64_t total) : progress_(std::move(progress)), total_(total) {}

  bool keep_going(std::uint64_t done) {
    const py::gil_scoped_acquire gil;
    try {
      if (PyErr_CheckSignals() != 0) {
        throw py::error_already_set();
      }
      const auto now = std::chrono::steady_clock::now();
      if (!progress_.is_none() && (done == total_ || now - last_ >= kProgressEvery)) {
        last_ = now;
        progress_(done, total_);
      }
    } catch (py::error_already_set& e) {
      error_.emplace(std::move(e));
      return false;
    }
    return true;
  }

  // Whether Ctrl-C or the callback raised, even at the sweep's very end.
  bool raised() const { return error_.has_value(); }

  // Raises what stopped the sweep.
  [[noreturn]] void raise() {
    if (error_) {
      throw std::move(*error_);
    }
    throw std::runtime_error("the sweep stopped without a reason");
  }

 private:
  py::object progress_;
  std::uint64_t total_;
  std::chrono::steady_clock::time_point last_{};
  std::optional<py::error_already_set> error_;
};

using Epochs = py::array_t<std::int64_t>;
using States = py::array_t<std::int8_t>;

// Trains `request` into two new arrays of `shape`, the only large
// allocation a sweep makes.
std::pair<Epochs, States> trained(const xor_py::Request& request,
                                  const std::vector<py::ssize_t>& shape,
                                  const py::object& progress) {
  const std::string refusal = xor_py::refusal(request);
  if (!refusal.empty()) {
    throw py::value_error(refusal);
  }
  Epochs epochs(shape);
  States states(shape);
  const xor_py::Answers answers{epochs.mutable_data(), states.mutable_data()};
  Watch watch(progress, xor_py::cell_count(request));
  bool all = false;
  {
    const py::gil_scoped_release released;
    all = xor_py::train(request, answers,
                        [&watch](std::uint64_t done) { return watch.keep_going(done); });
  }
  if (!all || watch.raised()) {
    watch.raise();
  }
  return {std::move(epochs), std::move(states)};
}

xor_py::Request request_of(const py::object& rates, const py::object& betas,
                           const py::object& limit, const py::object& threads, bool listed) {
  xor_py::Request r;
  r.limit = count_of(limit, "limit", xor_py::kMostLimit);
  r.rates = axis(rates, "rates");
  r.betas = axis(betas, "betas");
  r.listed = listed;
  r.threads = threads_of(threads);
  return r;
}

py::ssize_t length(const std::vector<double>& values) {
  return static_cast<py::ssize_t>(values.size());
}

py::tuple sweep(const py::object& rates, const py::object& betas, const py::object& limit,
                const py::object& threads, const py::object& progress) {
  const xor_py::Request r = request_of(rates, betas, limit, threads, false);
  auto [epochs, states] = trained(r, {length(r.rates), length(r.betas)}, progress);
  return py::make_tuple(std::move(epochs), std::move(states));
}

py::tuple pairs(const py::object& rates, const py::object& betas, const py::object& limit,
                const py::object& threads, const py::object& progress) {
  const xor_py::Request r = request_of(rates, betas, limit, threads, true);
  auto [epochs, states] = trained(r, {length(r.rates)}, progress);
  return py::make_tuple(std::move(epochs), std::move(states));
}

py::tuple names_tuple(const std::vector<std::string>& names) {
  py::tuple t(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    t[k] = py::str(names[k]);
  }
  return t;
}

py::tuple arithmetics(const py::object& rates, const py::object& betas, const py::object& limit,
                      const py::object& threads, bool listed, const py::object& progress) {
  xor_py::Request r = request_of(rates, betas, limit, threads, listed);
  r.arithmetics = xor_py::lab_routines();
  if (r.arithmetics.empty()) {
    throw std::runtime_error("no copy of a lab's exp passed its check at start here");
  }
  const auto each = static_cast<py::ssize_t>(r.arithmetics.size());
  const std::vector<py::ssize_t> shape =
      listed ? std::vector<py::ssize_t>{length(r.rates), each}
             : std::vector<py::ssize_t>{length(r.rates), length(r.betas), each};
  auto [epochs, states] = trained(r, shape, progress);
  return py::make_tuple(std::move(epochs), std::move(states), names_tuple(xor_py::lab_names()));
}

py::tuple run(const py::object& rate_given, const py::object& beta_given, const py::object& limit) {
  const std::int64_t most =
      limit.is_none() ? kRunLimit : count_of(limit, "limit", xor_py::kMostLimit);
  const double rate = real_of(rate_given, "rate");
  const double beta = real_of(beta_given, "beta");
  const std::string refusal = xor_py::run_refusal(rate, beta, most);
  if (!refusal.empty()) {
    throw py::value_error(refusal);
  }
  // Ctrl-C only: a run calls no progress.
  Watch watch(py::none(), 0);
  auto held = std::make_unique<xor_py::Run>();
  {
    const py::gil_scoped_release released;
    *held = xor_py::run(rate, beta, most, [&watch] { return watch.keep_going(0); });
  }
  if (held->end == xor_py::RunEnd::stopped) {
    watch.raise();
  }
  if (held->end == xor_py::RunEnd::no_memory) {
    PyErr_SetString(PyExc_MemoryError,
                    ("the run's outputs could not grow past " + std::to_string(held->epochs) +
                     " epochs (32 bytes each): the system gave no more memory; a smaller limit "
                     "or a pair that trains sooner")
                        .c_str());
    throw py::error_already_set();
  }
  const auto rows = static_cast<py::ssize_t>(held->epochs);
  double* const data = held->outputs.get();
  const char* const state = xor_run::state_name(held->outcome.state);
  // The array reads the run's own block, which the capsule frees with it.
  const py::capsule owner(held.release(), [](void* p) { delete static_cast<xor_py::Run*>(p); });
  const py::array_t<double> outputs({rows, py::ssize_t{4}},
                                    {py::ssize_t{4 * sizeof(double)}, py::ssize_t{sizeof(double)}},
                                    data, owner);
  return py::make_tuple(outputs, py::str(state));
}

// numpy is imported with the module, so that a Python without it says so
// at the import, not at the first call. The message goes as it is: the
// module's import turns an exception of its own into ImportError.
void import_numpy() {
  try {
    py::module_::import("numpy");
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) {
      throw;
    }
    const std::string python =
        py::str(py::module_::import("sys").attr("executable")).cast<std::string>();
    throw py::import_error("xor_trainer needs numpy, which this Python (" + python +
                           ") cannot import (" + e.what() +
                           "): use a Python that has it, such as Debian's /usr/bin/python3 "
                           "with python3-numpy installed");
  }
}

py::tuple states_tuple() {
  std::vector<std::string> names;
  for (const xor_run::State s : {xor_run::State::trained, xor_run::State::limit,
                                 xor_run::State::nan, xor_run::State::stalled}) {
    names.emplace_back(xor_run::state_name(s));
  }
  return names_tuple(names);
}

}  // namespace

PYBIND11_MODULE(xor_trainer, m) {
  // Each docstring starts with the function's signature, which
  // inspect.signature and help() read (__text_signature__).
  import_numpy();
  py::options options;
  options.disable_function_signatures();
  m.doc() = xor_py::kModuleDoc;
  m.attr("__version__") = XOR_VERSION;
  m.attr("STATES") = states_tuple();
  m.attr("ARITHMETICS") = names_tuple(xor_py::lab_names());
  m.attr("VECTOR_PATH") = py::bool_(xor_run::path().vector);
  m.def("sweep", &sweep, py::arg("rates"), py::arg("betas"), py::arg("limit"),
        py::arg("threads") = py::none(), py::kw_only(), py::arg("progress") = py::none(),
        xor_py::kSweepDoc);
  m.def("pairs", &pairs, py::arg("rates"), py::arg("betas"), py::arg("limit"),
        py::arg("threads") = py::none(), py::kw_only(), py::arg("progress") = py::none(),
        xor_py::kPairsDoc);
  m.def("arithmetics", &arithmetics, py::arg("rates"), py::arg("betas"), py::arg("limit"),
        py::arg("threads") = py::none(), py::kw_only(), py::arg("pairs") = false,
        py::arg("progress") = py::none(), xor_py::kArithmeticsDoc);
  m.def("run", &run, py::arg("rate"), py::arg("beta"), py::arg("limit") = py::none(),
        xor_py::kRunDoc);
}
