#include "text/wording.h"

namespace xor_text {

std::string not_trained_within(std::int64_t limit, const std::string& limit_text, Letters letters) {
  // "w ciagu" takes the genitive: one "epoki", any other number "epok".
  return std::string(letters == Letters::polish ? "nie nauczona w ciągu "
                                                : "nie nauczona w ciagu ") +
         limit_text + (limit == 1 ? " epoki" : " epok");
}

std::string pair_text(const std::string& rate, const std::string& beta) {
  return "wsp_ucz " + rate + ", beta " + beta;
}

}  // namespace xor_text
