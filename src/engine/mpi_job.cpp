// Built into xor_sweep alone: a sweep across the ranks of an MPI job. Rank 0 leads: it hands out
// runs of cells to whichever rank asks for more (its own threads among them, since leading takes a
// few microseconds a message and would leave a core idle), because cells differ in cost by orders
// of magnitude; it gathers the cells in grid order, as the threaded sweep does, and alone makes the
// sweep's calls. No cell is handed out more than kWindow beyond the first not yet passed on, which
// bounds the lead's memory and keeps the state file's records within its window. Only standard
// point-to-point calls, made by the main thread of each rank, so any MPI will do.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/job.h"
#include "engine/mpi_lead.h"
#include "engine/mpi_messages.h"
#include "engine/mpi_watch.h"
#include "os/process.h"
#include "os/signals.h"
#include "os/thread.h"
#include "plan/arithmetic.h"

namespace xor_grid {

namespace {

using namespace mpi;

// mpirun binds a rank to one core when it starts one or two of them, and
// then all its threads share that core: said, since a cluster's user would
// otherwise only see the job run many times slower.
void warn_if_bound(const Job::Say& say, const std::string& name, unsigned threads) {
  const unsigned cores = xor_os::usable_cores();
  if (cores < threads) {
    say(name + ": procesowi wolno uzywac tylko " + std::to_string(cores) + " z " +
        std::to_string(xor_os::machine_cores()) +
        " rdzeni (tak przypisal go mpirun), a watkow ma " + std::to_string(threads) +
        "; wynik bedzie ten sam, ale wolniej. Uruchom mpirun z --bind-to none albo "
        "podaj mniej --watki\n");
  }
}

// A rank whose launcher (mpirun, or its daemon on another machine) has
// ended is left alone, and would go on writing; it ends too, as a killed
// job's ranks would. A rank waiting inside MPI is ended all the same.
class Watchdog {
 public:
  void start(const Job::Say& say, const std::string& name) {
    const std::uint64_t parent = xor_os::parent_process();
    thread_ = xor_os::start_thread([this, parent, say, name] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!ended_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
        if (xor_os::parent_process() != parent) {
          say(name + ": mpirun sie zakonczyl, wiec ten proces tez\n");
          std::_Exit(1);
        }
      }
    });
  }
  void stop() {
    if (!thread_.running()) {
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }

 private:
  xor_os::Thread thread_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
};

Watchdog& watchdog() {
  static Watchdog w;
  return w;
}

// The name of each rank's host, as MPI knows it, for the messages.
std::vector<std::string>& hosts() {
  static std::vector<std::string> names;
  return names;
}

void learn_hosts(const Job::Say& say, int rank, int size) {
  std::vector<char> mine(MPI_MAX_PROCESSOR_NAME, 0);
  int length = 0;
  MPI_Get_processor_name(mine.data(), &length);
  mine.back() = 0;
  const auto each = static_cast<std::size_t>(MPI_MAX_PROCESSOR_NAME);
  std::vector<char> all(static_cast<std::size_t>(size) * each, 0);
  MPI_Allgather(mine.data(), MPI_MAX_PROCESSOR_NAME, MPI_CHAR, all.data(), MPI_MAX_PROCESSOR_NAME,
                MPI_CHAR, MPI_COMM_WORLD);
  std::string table;
  for (std::size_t r = 0; r < static_cast<std::size_t>(size); ++r) {
    hosts().emplace_back(all.data() + r * each);
    table += (r == 0 ? " " : ", ") + std::to_string(r) + " " + hosts().back();
  }
  // Across machines, mpirun names a host it lost, not its ranks.
  if (rank == 0 && std::count(hosts().begin(), hosts().end(), hosts()[0]) < size) {
    say("xor_sweep: procesy na hostach:" + table + "\n");
  }
}

std::string silent(int rank) {
  return "proces " + std::to_string(rank) + (rank == 0 ? ", prowadzacy," : "") + " (host " +
         hosts()[static_cast<std::size_t>(rank)] + ") milczy od " +
         std::to_string(kSilenceSeconds) + " s: jego host padl albo siec go odciela";
}

// Ends the whole job now: a rank is gone, and MPI_Finalize would wait for
// it for ever. mpirun ends the other ranks; should MPI_Abort itself wait on
// a network that is cut, this process ends on its own a little later.
[[noreturn]] void abort_job() {
  xor_os::start_thread([] {
    std::this_thread::sleep_for(kSilence);
    std::_Exit(1);
  }).detach();
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::_Exit(1);
}

// Every rank but the lead: trains the runs of cells it is given, asks for
// more before its threads run dry, sends what finished.
class Follower {
 public:
  // The plan must outlive it.
  Follower(const Plan& plan, unsigned threads, const Job::Say& say, const std::string& name)
      : say_(say), name_(name), contacts_(1) {
    try {
      pool_.emplace(plan, threads);
    } catch (const std::system_error&) {
      say(name + ": system nie dal zadnego watku\n");
      MPI_Abort(MPI_COMM_WORLD, 1);
    }
    if (pool_->started() < threads) {
      say(name + ": system dal tylko " + std::to_string(pool_->started()) + " z " +
          std::to_string(threads) + " watkow; wynik jest ten sam\n");
    }
    warn_if_bound(say, name, pool_->started());
    supply_.emplace(pool_->started());
  }

  // Until the lead says stop; ends the job when the lead has been silent
  // for kSilence.
  void run() {
    auto reported = Clock::now();
    while (!stopping_) {
      look();
      for (const IndexedCell& c : pool_->finished(kLook)) {
        add_cell(report_, c);
      }
      const bool ask = !asked_ && !none_left_ && supply_->short_of(pool_->waiting());
      const auto now = Clock::now();
      const bool cells = report_.size() > 1 && now - reported >= kReportEvery;
      if (!stopping_ && (ask || cells || now - reported >= kBeat)) {
        report_[0] = ask ? supply_->ask() : 0;
        send_report();
        asked_ = asked_ || ask;
        reported = now;
      }
    }
    send({sent_}, 0, kStopped);
  }

 private:
  // What the lead has sent.
  void look() {
    for (std::optional<Message> m = poll(0); m; m = poll(0)) {
      contacts_.heard(0);
      if (m->tag == kStop) {
        stopping_ = true;
      } else if (m->tag == kChunk) {
        asked_ = false;
        supply_->came(pool_->waiting());
        none_left_ = m->words.empty();
        for (std::size_t k = 0; k + 1 < m->words.size(); k += 2) {
          pool_->give(m->words[k], m->words[k + 1]);
        }
      }
    }
    if (contacts_.silent({0}, Clock::now())) {
      say_(name_ + ": " + silent(0) + "; ten proces konczy prace\n");
      abort_job();
    }
  }

  // The report goes while what the lead sends is read, so that two large
  // messages never wait for each other.
  void send_report() {
    MPI_Request request;
    MPI_Isend(report_.data(), static_cast<int>(report_.size()), MPI_UINT64_T, 0, kReport,
              MPI_COMM_WORLD, &request);
    int done = 0;
    while (MPI_Test(&request, &done, MPI_STATUS_IGNORE) == MPI_SUCCESS && done == 0) {
      look();
    }
    MPI_Wait(&request, MPI_STATUS_IGNORE);  // done already: returns at once
    sent_ += (report_.size() - 1) / 3;
    report_.assign(1, 0);
  }

  Job::Say say_;
  std::string name_;
  Contacts contacts_;  // of the lead alone
  std::optional<Trainers> pool_;
  std::optional<Supply> supply_;
  Words report_ = Words(1, 0);  // how many more it wants, then finished cells
  bool asked_ = false;          // an answer is on its way
  bool none_left_ = false;      // every cell has been handed out
  bool stopping_ = false;
  std::uint64_t sent_ = 0;
};

// On every process of a job, before any cell: whether all compute with one
// arithmetic, so that cells of two exp routines never meet in one map. The
// lead says which differ.
bool same_arithmetic(const Job::Say& say, int rank, int size) {
  const std::uint64_t mine = arithmetic_fingerprint();
  std::vector<std::uint64_t> all(rank == 0 ? static_cast<std::size_t>(size) : 1);
  MPI_Gather(&mine, 1, MPI_UINT64_T, all.data(), 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
  const std::string mixed = rank == 0 ? mixed_arithmetic(all) : "";
  if (!mixed.empty()) {
    say("xor_sweep: " + mixed);
  }
  return mixed.empty();
}

}  // namespace

Job::Job(int& argc, char**& argv, Say say) : say_(std::move(say)) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
  if (size_ > 1 && provided < MPI_THREAD_FUNNELED) {
    if (rank_ == 0) {
      say_("xor_sweep: to MPI nie pozwala na watki obok siebie\n");
    }
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  if (size_ > 1) {
    learn_hosts(say_, rank_, size_);
    if (!same_arithmetic(say_, rank_, size_)) {
      end();  // the others told there is nothing to do
      std::exit(1);
    }
    watchdog().start(say_, "xor_sweep (proces " + std::to_string(rank_) + ")");
  }
}

Job::~Job() { end(); }

int Job::serve(const std::string& name) {
  served_ = true;
  // Waits without spinning a core while the lead reads its command line
  // and its state file.
  std::optional<Message> grid;
  while (!(grid = poll(0))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const Words& head = grid->words;
  if (grid->tag != kGrid || head.size() != 4 || head[0] == 0 || head[1] == 0) {
    return 0;
  }
  std::vector<double> values(static_cast<std::size_t>(head[0] + head[1]));
  MPI_Recv(values.data(), static_cast<int>(values.size()), MPI_DOUBLE, 0, kValues, MPI_COMM_WORLD,
           MPI_STATUS_IGNORE);
  const auto rows = static_cast<std::ptrdiff_t>(head[0]);
  const Plan plan =
      Plan::grid(shortest_values(std::vector<double>(values.begin(), values.begin() + rows)),
                 shortest_values(std::vector<double>(values.begin() + rows, values.end())),
                 static_cast<std::int64_t>(head[2]));
  const unsigned threads = head[3] > 0 ? static_cast<unsigned>(head[3]) : xor_os::usable_cores();
  const std::string rank_name = name + " (proces " + std::to_string(rank_) + ")";
  try {
    Follower follower(plan, threads, say_, rank_name);
    follower.run();
  } catch (const std::exception& e) {
    // What a trainer threw: the lead would wait for this rank's cells for
    // ever, so the whole job ends, saying why.
    say_(rank_name + ": nieoczekiwany blad: " + e.what() + "\n");
    abort_job();
  }
  return 0;
}

bool Job::sweep(const Plan& plan, unsigned threads, unsigned others_threads,
                const PlanCalls& calls) {
  warn_if_bound(say_, "xor_sweep (proces 0)", threads);
  if (size_ == 1 || served_ || plan.listed() || !plan.arithmetics().empty()) {
    return xor_grid::sweep(plan, threads, calls, fastest(plan));
  }
  served_ = true;
  std::vector<double> values;
  values.reserve(plan.rates().size() + plan.betas().size());
  for (const std::vector<GridValue>* axis : {&plan.rates(), &plan.betas()}) {
    for (const GridValue& v : *axis) {
      values.push_back(v.value);
    }
  }
  for (int r = 1; r < size_; ++r) {
    send({plan.rates().size(), plan.betas().size(), static_cast<std::uint64_t>(plan.limit()),
          others_threads},
         r, kGrid);
    MPI_Send(values.data(), static_cast<int>(values.size()), MPI_DOUBLE, r, kValues,
             MPI_COMM_WORLD);
  }
  std::optional<Lead> lead;
  try {
    lead.emplace(plan, threads, size_, calls);
  } catch (...) {
    // The others have the grid and wait for cells: without word to stop,
    // the job would never end.
    stop_ranks(size_, [](const Message& /*m*/) {});
    throw;
  }
  const bool all = lead->run();
  if (lead->lost()) {
    say_("xor_sweep: " + silent(*lead->lost()) + "; zadanie konczy sie\n");
    lost_ = true;
    return false;
  }
  std::string counts;
  std::uint64_t cells = 0;
  for (const std::uint64_t n : lead->sent_by()) {
    counts += " " + std::to_string(n);
    cells += n;
  }
  say_("xor_sweep: procesy MPI: " + std::to_string(size_) +
       ", policzone komorki: " + std::to_string(cells) + " (w kolejnych procesach:" + counts +
       "), wiadomosci: " + std::to_string(lead->messages()) + "\n");
  return all;
}

void Job::end() {
  if (ended_) {
    return;
  }
  ended_ = true;
  if (lost_) {
    abort_job();
  }
  if (rank_ == 0 && !served_) {
    for (int r = 1; r < size_; ++r) {
      send({0, 0, 0, 0}, r, kGrid);
    }
  }
  MPI_Finalize();
  watchdog().stop();
}

}  // namespace xor_grid
