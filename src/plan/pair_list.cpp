#include "plan/pair_list.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "os/process.h"
#include "text/quote.h"

namespace xor_grid {

namespace {

// Longest line of a file of pairs: far more than any pair and its comment.
constexpr std::size_t kLongestLine = kLongestPairLine;

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  return s.substr(first, s.find_last_not_of(" \t\r") + 1 - first);
}

// One value of a pair: a single value as a list reads it, never a range.
std::optional<GridValue> pair_value(std::string_view pair, std::string_view part, const char* which,
                                    std::string& error) {
  if (part.empty()) {
    error = "w parze " + xor_text::quote(pair) + " brak " + which + " (para ma postac WSP/BETA, " +
            "np. 5/1)";
    return std::nullopt;
  }
  if (part.find(':') != std::string_view::npos) {
    error = "para " + xor_text::quote(pair) +
            " musi miec dwie pojedyncze wartosci WSP/BETA, bez zakresow";
    return std::nullopt;
  }
  Range read = parse_range(part, 1);
  if (!read.error.empty()) {
    error = "w parze " + xor_text::quote(pair) + ": " + read.error;
    return std::nullopt;
  }
  return std::move(read.values[0]);
}

// The pair "WSP/BETA" added to `list`; false with list.error set when it
// is no such pair.
bool add_pair(std::string_view pair, std::uint64_t at, PairList& list) {
  const std::size_t slash = pair.find('/');
  if (slash == std::string_view::npos || pair.find('/', slash + 1) != std::string_view::npos) {
    list.error =
        "para " + xor_text::quote(pair) + " ma miec postac WSP/BETA, z jednym ukosnikiem (np. 5/1)";
    return false;
  }
  std::optional<GridValue> rate =
      pair_value(pair, trimmed(pair.substr(0, slash)), "wspolczynnika uczenia", list.error);
  std::optional<GridValue> beta =
      rate ? pair_value(pair, trimmed(pair.substr(slash + 1)), "bety", list.error) : std::nullopt;
  if (!beta) {
    return false;
  }
  list.rates.values.push_back(std::move(*rate));
  list.betas.values.push_back(std::move(*beta));
  list.at.push_back(at);
  return true;
}

bool is_pair(std::string_view text) {
  PairList probe;
  return add_pair(text, 0, probe);
}

std::string decimal_comma(std::string_view written, std::string_view meant) {
  return xor_text::quote(written) +
         " wyglada na liczbe z przecinkiem dziesietnym: liczbe pisze sie z kropka (" +
         xor_text::quote(meant) + ")";
}

// What a comma between `before` and `after` was meant as, when it joins
// them into one pair as a decimal point would ("5/0" and "5"): the pair.
std::optional<std::string> joined(std::string_view before, std::string_view after) {
  std::string pair = std::string(before) + "." + std::string(after);
  return is_pair(pair) ? std::optional<std::string>(pair) : std::nullopt;
}

struct Closer {
  void operator()(std::FILE* f) const { (void)std::fclose(f); }
};

// A line of the file read into `list`, its comment and spaces dropped.
bool add_line(std::string_view line, std::uint64_t number, PairList& list) {
  const std::string_view pair = trimmed(line.substr(0, line.find('#')));
  if (pair.empty()) {
    return true;
  }
  const std::size_t comma = pair.find(',');
  if (comma != std::string_view::npos) {
    std::string point(pair);
    std::replace(point.begin(), point.end(), ',', '.');
    list.error = is_pair(point) ? decimal_comma(pair, point)
                                : "w wierszu jest jedna para WSP/BETA, a " + xor_text::quote(pair) +
                                      " ma ich wiecej";
  } else if (add_pair(pair, number, list)) {
    return true;
  }
  list.error = "wiersz " + std::to_string(number) + ": " + list.error;
  return false;
}

}  // namespace

PairList parse_pairs(std::string_view text, std::size_t max_pairs) {
  PairList list;
  std::string_view previous;
  for (std::size_t start = 0, at = 1;; ++at) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma - start);
    const std::string_view next =
        comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.find('/') == std::string_view::npos && !item.empty()) {
      // "5/0,5" or "0,5/1": a decimal comma splits a pair in two.
      const std::optional<std::string> with_previous =
          previous.empty() ? std::nullopt : joined(previous, item);
      const std::string_view after = next.substr(0, next.find(','));
      const std::optional<std::string> with_next =
          next.empty() ? std::nullopt : joined(item, after);
      if (with_previous || with_next) {
        list.error =
            with_previous
                ? decimal_comma(std::string(previous) + "," + std::string(item), *with_previous)
                : decimal_comma(std::string(item) + "," + std::string(after), *with_next);
        return list;
      }
    }
    if (list.at.size() == max_pairs) {
      list.error = "podano ponad " + std::to_string(max_pairs) + " par";
      return list;
    }
    if (!add_pair(item, at, list)) {
      return list;
    }
    if (comma == std::string_view::npos) {
      return list;
    }
    previous = item;
    start = comma + 1;
  }
}

PairList read_pairs(const std::string& path, std::size_t max_pairs) {
  PairList list;
  errno = 0;
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  auto refused = [&list](PairFileFault fault, std::uint64_t line) {
    list.fault = fault;
    list.line = line;
    return std::move(list);
  };
  auto unreadable = [&list, &refused](int error) {
    list.errno_value = error;
    return refused(PairFileFault::unreadable, 0);
  };
  if (!file) {
    return unreadable(errno);
  }
  if (xor_os::is_closed_standard_input(path, file.get())) {
    return refused(PairFileFault::closed_input, 0);
  }
  std::string line(kLongestLine + 2, '\0');
  for (std::uint64_t number = 1;; ++number) {
    if (std::fgets(line.data(), static_cast<int>(line.size()), file.get()) == nullptr) {
      if (std::ferror(file.get()) != 0) {
        return unreadable(errno);
      }
      break;
    }
    const std::string_view read(line.c_str());
    if (read.size() > kLongestLine && read.back() != '\n') {
      return refused(PairFileFault::long_line, number);
    }
    if (read.find_first_of('\n') == std::string_view::npos && read.size() + 1 < line.size() &&
        std::feof(file.get()) == 0) {
      // A NUL byte ended the text early: no line of pairs has one.
      return refused(PairFileFault::nul_byte, number);
    }
    if (list.at.size() == max_pairs && !trimmed(read.substr(0, read.find('#'))).empty()) {
      return refused(PairFileFault::too_many, number);
    }
    // Notepad begins a UTF-8 file with a byte-order mark.
    const std::size_t mark = number == 1 && read.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    if (!add_line(read.substr(mark, read.find('\n') - mark), number, list)) {
      return refused(PairFileFault::bad_line, number);
    }
  }
  if (list.at.empty()) {
    list.fault = PairFileFault::no_pairs;
  }
  return list;
}

namespace {

// Runs of places whose keys are equal, for keys ordered by `less`.
template <typename Less, typename Text>
std::vector<Repeat> repeats(std::size_t count, Less less, Text text) {
  std::vector<std::size_t> order(count);
  for (std::size_t k = 0; k < count; ++k) {
    order[k] = k;
  }
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<Repeat> found;
  for (std::size_t from = 0; from < count;) {
    std::size_t to = from + 1;
    while (to < count && !less(order[from], order[to])) {
      ++to;
    }
    if (to - from > 1) {
      found.push_back({text(order[from]),
                       {order.begin() + static_cast<std::ptrdiff_t>(from),
                        order.begin() + static_cast<std::ptrdiff_t>(to)}});
    }
    from = to;
  }
  std::sort(found.begin(), found.end(),
            [](const Repeat& a, const Repeat& b) { return a.at[0] < b.at[0]; });
  return found;
}

}  // namespace

std::vector<Repeat> repeated_values(const std::vector<GridValue>& values) {
  return repeats(
      values.size(),
      [&](std::size_t a, std::size_t b) { return values[a].value < values[b].value; },
      [&](std::size_t k) { return values[k].text; });
}

std::vector<Repeat> repeated_pairs(const std::vector<GridValue>& rates,
                                   const std::vector<GridValue>& betas) {
  return repeats(
      rates.size(),
      [&](std::size_t a, std::size_t b) {
        return rates[a].value < rates[b].value ||
               (rates[a].value == rates[b].value && betas[a].value < betas[b].value);
      },
      [&](std::size_t k) { return rates[k].text + "/" + betas[k].text; });
}

}  // namespace xor_grid
