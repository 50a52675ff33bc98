// Builds without the vector code: the sweep keeps to the scalar steps, and
// these are never called.
#include <cstdlib>

#include "network/vector.h"

namespace xor_net {

bool vector_built() { return false; }

bool vector_form(Exp /*build*/) { return false; }

void exp4(const double* /*x*/, double* /*y*/, std::size_t /*count*/, Exp /*build*/) {
  std::abort();
}

unsigned epochs4(Lanes& /*lanes*/, std::int64_t /*limit*/, std::int64_t /*most*/,
                 LaneEnd (&/*ends*/)[kLanes], Exp /*build*/) {
  std::abort();
}

}  // namespace xor_net
