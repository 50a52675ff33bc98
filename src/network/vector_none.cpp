// Builds without the vector code: the sweep keeps to the scalar steps, and
// these are never called.
#include <cstdlib>

#include "network/vector.h"
#include "network/vector_forms.h"

namespace xor_net {

bool vector_built() { return false; }

bool vector_form(Exp /*build*/) { return false; }

namespace forms {

void exp_avx2(const double* /*x*/, double* /*y*/, std::size_t /*count*/, Exp /*build*/) {
  std::abort();
}

unsigned epochs_avx2(Lanes& /*lanes*/, std::int64_t /*limit*/, std::int64_t /*most*/,
                     LaneEnd* /*ends*/, Exp /*build*/) {
  std::abort();
}

void exp_avx512(const double* /*x*/, double* /*y*/, std::size_t /*count*/, Exp /*build*/) {
  std::abort();
}

unsigned epochs_avx512(Lanes& /*lanes*/, std::int64_t /*limit*/, std::int64_t /*most*/,
                       LaneEnd* /*ends*/, Exp /*build*/) {
  std::abort();
}

}  // namespace forms

}  // namespace xor_net
