/*
 * Swaps separators in one pass: 1.5,2 becomes 1,5;2, never 1;5;2.
 */
#include "text/sheet.h"

namespace xor_text {

void to_sheet(char* begin, const char* end) {
  for (char* c = begin; c != end; ++c) {
    if (*c == ',') {
      *c = ';';
    } else if (*c == '.') {
      *c = ',';
    }
  }
}

}  // namespace xor_text
