#include "run/arithmetics.h"

namespace xor_run {

const std::vector<LabArithmetic>& lab_arithmetics() {
  static const std::vector<LabArithmetic> built = [] {
    const std::vector<LabArithmetic> known = {
        {xor_net::Exp::glibc_fma, "fma", "Linux, exp glibc z FMA"},
        {xor_net::Exp::glibc_sse2, "sse2", "Linux, exp glibc bez FMA"},
        {xor_net::Exp::mingw, "windows", "Windows, exp mingw-w64"},
    };
    std::vector<LabArithmetic> here;
    for (const LabArithmetic& a : known) {
      if (xor_net::exp_built(a.exp)) {
        here.push_back(a);
      }
    }
    return here;
  }();
  return built;
}

}  // namespace xor_run
