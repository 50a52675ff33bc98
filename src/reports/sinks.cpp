#include "reports/sinks.h"

#include <algorithm>

namespace xor_grid {

SweepCalls calls_to(const std::vector<Sink*>& sinks, const std::function<bool()>& stop) {
  SweepCalls calls;
  calls.in_order = [sinks](const IndexedCell& cell) {
    for (Sink* s : sinks) {
      s->add(cell);
    }
  };
  calls.finished = [sinks](const std::vector<IndexedCell>& cells) {
    for (Sink* s : sinks) {
      s->finished(cells);
    }
  };
  calls.keep_going = [sinks, stop](std::uint64_t added) {
    bool go_on = true;
    for (Sink* s : sinks) {
      go_on = s->tick(added) && go_on;
    }
    return go_on && !(stop && stop());
  };
  return calls;
}

std::vector<double> values_of(const std::vector<GridValue>& values) {
  std::vector<double> v(values.size());
  std::transform(values.begin(), values.end(), v.begin(),
                 [](const GridValue& g) { return g.value; });
  return v;
}

}  // namespace xor_grid
