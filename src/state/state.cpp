#include "state/state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "console/reasons.h"
#include "os/files.h"
#include "os/output_file.h"
#include "text/quote.h"

namespace xor_grid {

namespace {

constexpr auto kWriteEvery = std::chrono::milliseconds(100);
constexpr auto kSyncEvery = std::chrono::seconds(2);
// Cells read, or held before writing, at a time.
constexpr std::uint64_t kChunk = 65536;
// The longest header a sweep writes is far shorter: each axis line holds
// two values in their shortest form.
constexpr std::size_t kMaxHeader = 65536;

// Printable ASCII of at most a line's length, for quoting a file's text.
std::string printable(const std::string& line) {
  std::string s;
  for (const char c : line.substr(0, 120)) {
    s += c >= ' ' && c <= '~' ? c : '?';
  }
  return s;
}

// A header's lines but its first, and apart from them the line that names
// the arithmetic (its text after the name).
struct HeaderLines {
  std::vector<std::string> grid;
  std::string arithmetic;
};

HeaderLines lines_of(const std::string& header) {
  HeaderLines h;
  const std::string name = "arytmetyka: ";
  for (std::size_t at = header.find('\n') + 1; at < header.size();) {
    const std::size_t eol = header.find('\n', at);
    if (eol == at || eol == std::string::npos) {
      break;
    }
    const std::string line = header.substr(at, eol - at);
    if (line.rfind(name, 0) == 0) {
      h.arithmetic = line.substr(name.size());
    } else {
      h.grid.push_back(line);
    }
    at = eol + 1;
  }
  return h;
}

// The fingerprint at the end of an arithmetic's name.
std::string digest_of(const std::string& arithmetic) {
  const std::size_t at = arithmetic.rfind(' ');
  return at == std::string::npos ? arithmetic : arithmetic.substr(at + 1);
}

}  // namespace

bool StateFile::fail(const std::string& message) {
  error_ = "plik stanu " + xor_text::quote(path_) + ": " + message;
  return false;
}

bool StateFile::refuse(const std::string& message) {
  foreign_ = true;
  return fail(message);
}

bool StateFile::fail_with(const char* what, int error) {
  failed_ = true;
  return fail(std::string(what) + ": " + xor_console::state_reason(error));
}

bool StateFile::open(const std::string& path, const std::string& header, std::uint64_t cells,
                     std::int64_t limit) {
  path_ = path;
  format_ = SlotFormat(limit);
  cells_ = cells;
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  const bool named = std::filesystem::exists(status);
  // Refused before anything, a lock too, is made beside it.
  if (std::filesystem::is_directory(status)) {
    return fail_with("nie mozna go uzyc", EISDIR);
  }
  if ((named && !std::filesystem::is_regular_file(status)) || xor_os::names_a_device(path)) {
    return fail_with("nie mozna go uzyc", ENODEV);
  }
  // Every name of one file (a symbolic link, ./st, dir/../st) meets one
  // lock.
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, failed);
  const std::string lock = (failed ? path : real.string()) + ".lock";
  const xor_os::FileLock::Attempt taken = lock_.take(lock);
  switch (taken.taken) {
    case xor_os::FileLock::Taken::yes:
      break;
    case xor_os::FileLock::Taken::busy:
      return fail("uzywa go inny sweep (blokada " + xor_text::quote(lock) +
                  "); poczekaj, az skonczy, albo podaj inny plik stanu");
    case xor_os::FileLock::Taken::failed: {
      const int failure = taken.error;
      if (named && open_finished(header, failure)) {
        return true;
      }
      failed_ = true;
      // A file whose folder takes no new names though it has this one: a
      // file of the system's own (/proc).
      if (foreign_) {
        return false;
      }
      if (named && failure == ENOENT) {
        return fail_with("nie mozna go uzyc", ENODEV);
      }
      return fail(xor_console::state_lock_reason(failure, lock));
    }
  }
  // Looked at again under the lock: a sweep that ended meanwhile may have
  // made it.
  const bool exists = std::filesystem::exists(path, failed);
  if (!exists && !create(header)) {
    return false;
  }
  if (const int failure = file_.open(path); failure != 0) {
    if (exists && open_finished(header, failure)) {
      return true;
    }
    return !error_.empty() ? false : fail_with("nie mozna go otworzyc", failure);
  }
  open_ = true;
  if (const int failure = file_.size(size_); failure != 0) {
    return fail_with("nie mozna go odczytac", failure);
  }
  if (size_ == 0) {
    // Made just before a power loss, or by the user: a new one.
    std::string first = header;
    first.resize(static_cast<std::size_t>(first_slot_at(header.size())), '\0');
    if (const int failure = file_.write_at(0, first.data(), first.size()); failure != 0) {
      return fail_with("nie mozna w nim zapisac", failure);
    }
    size_ = first.size();
  } else if (!check_header(header)) {
    return false;
  }
  start_ = first_slot_at(header.size());
  return scan();
}

// A finished file is never written, so one the user may only read, even
// in a folder that takes no lock, still gives its output. False, error()
// untouched, when it may not be read either or cells are missing; false
// with error() set when it belongs elsewhere.
bool StateFile::open_finished(const std::string& header, int error) {
  if ((error != EACCES && error != EPERM && error != EROFS) || file_.open(path_, false) != 0) {
    return false;
  }
  open_ = true;
  read_only_ = true;
  if (file_.size(size_) == 0 && size_ > 0 && check_header(header)) {
    start_ = first_slot_at(header.size());
    if (scan() && known_ == cells_) {
      return true;
    }
  }
  if (!foreign_) {
    error_.clear();
  }
  (void)file_.close();
  open_ = false;
  read_only_ = false;
  known_ = 0;
  damaged_ = 0;
  note_.clear();
  failed_ = false;
  return false;
}

bool StateFile::create(const std::string& header) {
  // Whole or not at all under its name: a kill while it is made leaves no
  // half a header.
  xor_os::OutputFile out(path_);
  std::string first = header;
  first.resize(static_cast<std::size_t>(first_slot_at(header.size())), '\0');
  if (!out.open() || !out.write(first) || !out.finish()) {
    error_ = "plik stanu: " + xor_console::write_error(out);
    return false;
  }
  return true;
}

bool StateFile::check_header(const std::string& header) {
  std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kMaxHeader)), '\0');
  const xor_os::RandomAccessFile::Read got = file_.read_at(0, start.data(), start.size());
  if (got.error != 0) {
    return fail_with("nie mozna go odczytac", got.error);
  }
  start.resize(got.bytes);
  const std::size_t blank = start.find("\n\n");
  start.resize(blank == std::string::npos ? start.size() : blank + 2);
  if (start == header) {
    return true;
  }
  if (start.rfind(kStateMagicOld, 0) == 0) {
    // Named by the format and the program that wrote it, never by the
    // version running, which may be any later one.
    return refuse(
        "jest w formacie " + std::to_string(kOldStateFormat) + " (pisal go " + kOldFormatProgram +
        "), a ten program wznawia tylko format " + std::to_string(kStateFormat) +
        ", ktory mowi, jaka arytmetyka liczyla plik. Dokoncz obliczenia programem " +
        kOldFormatProgram + " na tej samej maszynie albo usun plik i policz siatke od nowa.");
  }
  const std::string stem = kStateMagicStem;
  if (start.rfind(stem, 0) != 0 && stem.rfind(start, 0) != 0) {
    return refuse("to nie jest plik stanu xor_sweep; podaj inny plik albo usun ten");
  }
  if (blank == std::string::npos || start.rfind(kStateMagic, 0) != 0) {
    return refuse("ma urwany albo uszkodzony naglowek; podaj inny plik albo usun ten");
  }
  const HeaderLines theirs = lines_of(start);
  const HeaderLines ours = lines_of(header);
  if (theirs.grid == ours.grid && digest_of(theirs.arithmetic) != digest_of(ours.arithmetic)) {
    return refuse(
        "policzyla go inna arytmetyka, ktorej epoki moga sie roznic od tutejszych:\n"
        "  w pliku: " +
        printable(theirs.arithmetic) + "\n  tutaj:   " + ours.arithmetic +
        "\nDokoncz obliczenia tam, gdzie je zaczeto, albo podaj inny plik stanu.");
  }
  if (theirs.grid == ours.grid) {
    return true;  // the same grid and arithmetic, named in other words
  }
  std::string lines;
  for (const std::string& line : theirs.grid) {
    lines += "\n  " + printable(line);
  }
  return refuse("jest z innej siatki albo innego limitu epok:" + lines +
                "\nUruchom sweep z tymi samymi --uczenie, --beta i --limit-epok albo podaj "
                "inny plik stanu.");
}

bool StateFile::read_slots(std::uint64_t first, std::uint64_t count) {
  const std::size_t bytes = format_.bytes();
  buffer_.assign(static_cast<std::size_t>(count) * bytes, 0);
  buffer_first_ = first;
  const std::uint64_t at = start_ + first * bytes;
  // What lies past the file's end was never written: unknown.
  if (at < size_) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size_ - at));
    if (const int failure = file_.read_at(at, buffer_.data(), want).error; failure != 0) {
      return fail_with("nie mozna go odczytac", failure);
    }
  }
  return true;
}

bool StateFile::scan() {
  Cell cell{};
  for (std::uint64_t first = 0; first < cells_; first += kChunk) {
    const std::uint64_t count = std::min(kChunk, cells_ - first);
    if (!read_slots(first, count)) {
      return false;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
      switch (format_.decode(first + k, buffer_.data() + k * format_.bytes(), cell)) {
        case SlotFormat::Read::known:
          ++known_;
          break;
        case SlotFormat::Read::damaged:
          ++damaged_;
          break;
        case SlotFormat::Read::unknown:
          break;
      }
    }
  }
  buffer_.clear();
  const std::uint64_t whole = start_ + cells_ * format_.bytes();
  std::string found;
  if (damaged_ > 0) {
    found = "komorki o uszkodzonym zapisie: " + std::to_string(damaged_) +
            "; zostana policzone ponownie";
  }
  if (size_ > whole) {
    // Bytes after the last slot belong to no cell: appended to the file by
    // mistake, say. Its cells are sound; what follows them is left as it
    // is, since it may be something of the user's.
    found += (found.empty() ? "" : "; ") + std::string("za ostatnia komorka jest ") +
             std::to_string(size_ - whole) +
             " bajtow, ktore do niego nie naleza (dopisane do pliku?); zostaja bez zmian";
  }
  if (!found.empty()) {
    note_ = "plik stanu " + xor_text::quote(path_) + ": " + found + "\n";
  }
  if (!read_only_ && size_ < whole) {
    if (const int failure = file_.extend(whole); failure != 0) {
      return fail_with("nie mozna go powiekszyc", failure);
    }
  }
  return true;
}

std::optional<IndexedCell> StateFile::next_known() {
  const std::size_t bytes = format_.bytes();
  Cell cell{};
  for (; next_ < cells_ && !failed_; ++next_) {
    if ((next_ < buffer_first_ || next_ >= buffer_first_ + buffer_.size() / bytes) &&
        !read_slots(next_, std::min(kChunk, cells_ - next_))) {
      return std::nullopt;
    }
    const unsigned char* slot = buffer_.data() + (next_ - buffer_first_) * bytes;
    if (format_.decode(next_, slot, cell) == SlotFormat::Read::known) {
      return IndexedCell{next_++, cell};
    }
  }
  return std::nullopt;
}

bool StateFile::record(const std::vector<IndexedCell>& cells) {
  pending_.insert(pending_.end(), cells.begin(), cells.end());
  added_ += cells.size();
  return pending_.size() < kChunk || write_pending();
}

bool StateFile::write_pending() {
  written_ = std::chrono::steady_clock::now();
  if (failed_ || !open_) {
    return !failed_;
  }
  // Cells that lie side by side go in one write.
  std::sort(pending_.begin(), pending_.end(),
            [](const IndexedCell& a, const IndexedCell& b) { return a.index < b.index; });
  const std::size_t bytes = format_.bytes();
  std::vector<unsigned char> run;
  for (std::size_t k = 0; k < pending_.size();) {
    std::size_t end = k + 1;
    while (end < pending_.size() && pending_[end].index == pending_[end - 1].index + 1) {
      ++end;
    }
    run.resize((end - k) * bytes);
    for (std::size_t j = k; j < end; ++j) {
      format_.encode(pending_[j], run.data() + (j - k) * bytes);
    }
    const std::uint64_t at = start_ + pending_[k].index * bytes;
    if (const int failure = file_.write_at(at, run.data(), run.size()); failure != 0) {
      return fail_with("zapis nie powiodl sie", failure);
    }
    k = end;
  }
  pending_.clear();
  return true;
}

bool StateFile::sync() {
  synced_ = std::chrono::steady_clock::now();
  if (!write_pending()) {
    return false;
  }
  const int failure = file_.sync();
  return failure == 0 || fail_with("zapis nie powiodl sie", failure);
}

bool StateFile::tick() {
  const auto now = std::chrono::steady_clock::now();
  if (failed_) {
    return false;
  }
  if (now - synced_ >= kSyncEvery) {
    return sync();
  }
  return now - written_ < kWriteEvery || write_pending();
}

bool StateFile::close() {
  if (!open_) {
    lock_.release();
    return !failed_;
  }
  const bool synced = pending_.empty() && added_ == 0 ? true : sync();
  open_ = false;
  const int failure = file_.close();
  const bool closed = failure == 0 || fail_with("zapis nie powiodl sie", failure);
  lock_.release();
  return synced && closed && !failed_;
}

}  // namespace xor_grid
