#include "state/record.h"

#include "state/state_format.h"
#include "text/quote.h"

namespace xor_grid {

bool StateRecord::open(const std::string& path, const Plan& plan) {
  path_ = path;
  total_ = plan.cell_count();
  return file_.open(path, state_header(plan), total_, plan.limit());
}

std::string StateRecord::opened(const std::string& name) const {
  std::string text;
  if (!file_.note().empty()) {
    text += name + ": " + file_.note();
  }
  if (file_.known() > 0) {
    text += name + ": z pliku stanu wczytano " + std::to_string(file_.known()) + " z " +
            std::to_string(total_) + " komorek\n";
  }
  return text;
}

std::string StateRecord::stopped(const std::string& name) const {
  const std::string quoted = xor_text::quote_to_type(path_);
  return name + ": przerwano; plik stanu " + quoted + " ma " + std::to_string(file_.recorded()) +
         " z " + std::to_string(total_) + " komorek. To samo polecenie (z --stan " + quoted +
         ") dokonczy obliczenia.\n";
}

void StateRecord::finished(const std::vector<IndexedCell>& cells) {
  failed_ = failed_ || !file_.record(cells);
}

bool StateRecord::tick() {
  failed_ = failed_ || !file_.tick();
  return !failed_;
}

bool StateRecord::close() {
  const bool closed = file_.close();
  return closed && !failed_;
}

}  // namespace xor_grid
