#include "reports/opened_file.h"

namespace xor_grid {

int OpenedFile::write(const std::string& text, const char* unwritten) {
  return put_in_place(!text.empty() && file_->write(text), unwritten);
}

int OpenedFile::put_in_place(bool written, const char* unwritten) {
  if (written && file_->finish()) {
    return 0;
  }
  const std::string why = xor_console::write_error(*file_);
  return reporter_.failure(why.empty() ? unwritten : why);
}

}  // namespace xor_grid
