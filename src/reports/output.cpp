#include "reports/output.h"

namespace xor_grid {

std::optional<int> Outputs::open() {
  for (Output* o : list_) {
    if (const std::optional<int> status = o->open()) {
      return status;
    }
  }
  return std::nullopt;
}

PlanCalls Outputs::calls() {
  PlanCalls calls;
  if (record_ != nullptr) {
    calls.known = [record = record_] { return record->known(); };
    calls.finished = [record = record_](const std::vector<IndexedCell>& cells) {
      record->finished(cells);
    };
  }
  calls.pair = [list = list_](const PairCells& pair) {
    for (Output* o : list) {
      o->add(pair);
    }
  };
  calls.keep_going = [list = list_](std::uint64_t pairs) {
    // Every output is ticked, whatever the others say.
    bool go_on = true;
    for (Output* o : list) {
      go_on = o->tick(pairs) && go_on;
    }
    return go_on;
  };
  return calls;
}

int Outputs::finish(bool all) {
  int status = 0;
  for (Output* o : list_) {
    const Ending end = o->finish(all);
    status = end.status != 0 ? end.status : status;
    if (!end.go_on) {
      break;
    }
  }
  return status;
}

}  // namespace xor_grid
