#include "grid/state.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <queue>
#include <stdexcept>
#include <system_error>

#include "cli/quote.h"
#include "console/platform.h"
#include "picture/file.h"

namespace xor_grid {

namespace {

constexpr const char* kMagic = "xor_sweep: plik stanu, wersja 1\n";
constexpr std::size_t kMaxPayload = 21;  // a kind and two varints of 10 bytes
constexpr std::size_t kMaxSegments = 16;
constexpr unsigned char kMark = 0;  // a segment's start; cells are 1 + their State
constexpr auto kFlushEvery = std::chrono::milliseconds(100);
constexpr auto kSyncEvery = std::chrono::seconds(2);

// CRC-32 (ISO-HDLC, as in zlib and PNG).
std::uint32_t crc32(const unsigned char* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
      }
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFU;
  for (std::size_t k = 0; k < size; ++k) {
    c = table[(c ^ data[k]) & 0xFFU] ^ (c >> 8U);
  }
  return c ^ 0xFFFFFFFFU;
}

void put_varint(std::string& out, std::uint64_t v) {
  for (; v >= 0x80; v >>= 7U) {
    out += static_cast<char>((v & 0x7FU) | 0x80U);
  }
  out += static_cast<char>(v);
}

// A varint at `at` in `data` of `size` bytes; moves `at` past it.
std::optional<std::uint64_t> get_varint(const unsigned char* data, std::size_t size,
                                        std::size_t& at) {
  std::uint64_t v = 0;
  for (unsigned shift = 0; at < size && shift < 64; shift += 7) {
    const unsigned char byte = data[at++];
    if (shift == 63 && byte > 1) {
      return std::nullopt;
    }
    v |= static_cast<std::uint64_t>(byte & 0x7FU) << shift;
    if ((byte & 0x80U) == 0) {
      return v;
    }
  }
  return std::nullopt;
}

std::string record(const std::string& payload) {
  std::string r(1, static_cast<char>(payload.size()));
  r += payload;
  const std::uint32_t crc = crc32(reinterpret_cast<const unsigned char*>(r.data()), r.size());
  for (unsigned k = 0; k < 4; ++k) {
    r += static_cast<char>((crc >> (8 * k)) & 0xFFU);
  }
  return r;
}

// FNV-1a over the values' bits: two grids with the same first and last
// values and counts still differ here when any value differs.
std::uint64_t fingerprint(const std::vector<GridValue>& values) {
  std::uint64_t h = 0xcbf29ce484222325U;
  for (const GridValue& v : values) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v.value, sizeof bits);
    for (unsigned k = 0; k < 8; ++k) {
      h = (h ^ ((bits >> (8 * k)) & 0xFFU)) * 0x100000001b3U;
    }
  }
  return h;
}

std::string axis_line(const char* name, const std::vector<GridValue>& values) {
  std::array<char, 17> hex{};
  (void)std::snprintf(hex.data(), hex.size(), "%016llx",
                      static_cast<unsigned long long>(fingerprint(values)));
  return std::string(name) + ": " + std::to_string(values.size()) + " wartosci, od " +
         (values.empty() ? "" : values.front().text) + " do " +
         (values.empty() ? "" : values.back().text) + ", skrot " + hex.data() + "\n";
}

struct Record {
  unsigned char kind = 0;
  std::uint64_t first = 0;  // a mark's window, a cell's index
  std::uint64_t epochs = 0;
};

enum class Read { record, end, torn };

// Records one after another from an open file, up to a given offset.
class Records {
 public:
  Records(std::FILE* file, std::uint64_t at, std::uint64_t end) : file_(file), at_(at), end_(end) {}

  std::uint64_t at() const { return at_; }

  Read next(Record& r) {
    if (at_ >= end_) {
      return Read::end;
    }
    std::array<unsigned char, 32> bytes{};  // a length, kMaxPayload bytes, a CRC
    if (std::fread(bytes.data(), 1, 1, file_) != 1) {
      return Read::torn;
    }
    const std::size_t length = bytes[0];
    if (length == 0 || length > kMaxPayload || at_ + 1 + length + 4 > end_ ||
        std::fread(bytes.data() + 1, 1, length + 4, file_) != length + 4) {
      return Read::torn;
    }
    std::uint32_t crc = 0;
    for (unsigned k = 0; k < 4; ++k) {
      crc |= static_cast<std::uint32_t>(bytes[1 + length + k]) << (8 * k);
    }
    if (crc != crc32(bytes.data(), 1 + length)) {
      return Read::torn;
    }
    std::size_t p = 2;
    const std::size_t stop = 1 + length;
    r.kind = bytes[1];
    const std::optional<std::uint64_t> first = get_varint(bytes.data(), stop, p);
    std::optional<std::uint64_t> epochs = 0;
    if (r.kind != kMark) {
      epochs = get_varint(bytes.data(), stop, p);
    }
    if (!first || !epochs || p != stop || r.kind > 4) {
      return Read::torn;
    }
    r.first = *first;
    r.epochs = *epochs;
    at_ += 1 + length + 4;
    return Read::record;
  }

 private:
  std::FILE* file_;
  std::uint64_t at_;
  std::uint64_t end_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { (void)std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_at(const std::string& path, std::uint64_t at) {
  File f(std::fopen(path.c_str(), "rb"));
  // Offsets past 2 GiB need the 64-bit seek, which the platform file gives.
  if (f && !xor_console::seek(f.get(), at)) {
    f.reset();
  }
  return f;
}

struct Later {
  bool operator()(const IndexedCell& a, const IndexedCell& b) const { return a.index > b.index; }
};

// One segment's cells in grid order, though recorded up to `window` out of it.
class Segment {
 public:
  Segment(File file, std::uint64_t start, std::uint64_t end, std::uint64_t window,
          std::uint64_t cells, std::int64_t limit)
      : file_(std::move(file)),
        records_(file_.get(), start, end),
        window_(window),
        cells_(cells),
        limit_(limit) {}

  // The next cell, or nothing at the segment's end; throws a message when
  // the segment holds what no sweep writes.
  std::optional<IndexedCell> peek() {
    while (!done_ && (heap_.empty() || heap_.top().index + window_ > seen_)) {
      Record r;
      if (records_.next(r) != Read::record) {
        done_ = true;
        break;
      }
      const auto epochs = static_cast<std::int64_t>(r.epochs);
      const auto state = static_cast<State>(r.kind - 1);
      const bool sound = r.kind != kMark && r.first < cells_ && r.epochs >= 1 &&
                         r.epochs <= static_cast<std::uint64_t>(limit_) &&
                         (state != State::limit || epochs == limit_);
      if (!sound || (popped_any_ && r.first <= popped_)) {
        throw std::string("zapis, jakiego sweep nie robi");
      }
      heap_.push({r.first, {state, epochs}});
      seen_ = std::max(seen_, r.first + 1);
    }
    if (heap_.empty()) {
      return std::nullopt;
    }
    return heap_.top();
  }

  void pop() {
    popped_ = heap_.top().index;
    popped_any_ = true;
    heap_.pop();
    if (!heap_.empty() && heap_.top().index == popped_) {
      throw std::string("komorke zapisana dwa razy");
    }
  }

 private:
  File file_;
  Records records_;
  std::uint64_t window_;
  std::uint64_t cells_;
  std::int64_t limit_;
  std::priority_queue<IndexedCell, std::vector<IndexedCell>, Later> heap_;
  std::uint64_t seen_ = 0;  // one past the highest index read
  std::uint64_t popped_ = 0;
  bool popped_any_ = false;
  bool done_ = false;
};

// The cells of all segments in grid order.
class Merged {
 public:
  void add(std::unique_ptr<Segment> s) { segments_.push_back(std::move(s)); }

  std::optional<IndexedCell> next() {
    Segment* first = nullptr;
    std::optional<IndexedCell> best;
    for (const auto& s : segments_) {
      const std::optional<IndexedCell> c = s->peek();
      if (c && (!best || c->index < best->index)) {
        best = c;
        first = s.get();
      } else if (c && c->index == best->index) {
        throw std::string("komorke zapisana dwa razy");
      }
    }
    if (first != nullptr) {
      first->pop();
    }
    return best;
  }

 private:
  std::vector<std::unique_ptr<Segment>> segments_;
};

// Where a segment's cells lie in the file, and its window.
struct Place {
  std::uint64_t start;
  std::uint64_t end;
  std::uint64_t window;
};

// Why a file cannot be read, in words, for an errno value.
std::string read_reason(int error) {
  if (error == EACCES || error == EPERM) {
    return "brak prawa odczytu";
  }
  return xor_picture::reason(error, false);
}

// The longest header a sweep writes is far shorter: each axis line holds
// two values as they were typed.
constexpr std::size_t kMaxHeader = 65536;

// Printable ASCII of at most a line's length, for quoting a file's text.
std::string shown(const std::string& line) {
  std::string s;
  for (const char c : line.substr(0, 120)) {
    s += c >= ' ' && c <= '~' ? c : '?';
  }
  return s;
}

}  // namespace

std::string state_header(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                         std::int64_t limit) {
  return std::string(kMagic) + axis_line("uczenie", rates) + axis_line("beta", betas) +
         "limit-epok: " + std::to_string(limit) + "\n\n";
}

std::string encode_mark(std::uint64_t window) {
  std::string payload(1, static_cast<char>(kMark));
  put_varint(payload, window);
  return record(payload);
}

std::string encode_cell(const IndexedCell& cell) {
  std::string payload(1, static_cast<char>(1 + static_cast<int>(cell.cell.state)));
  put_varint(payload, cell.index);
  put_varint(payload, static_cast<std::uint64_t>(cell.cell.epochs));
  return record(payload);
}

// The cells recorded before this run, in grid order.
class StateFile::Reader {
 public:
  Reader(const std::string& path, const std::vector<Place>& segments, std::uint64_t cells,
         std::int64_t limit) {
    for (const Place& p : segments) {
      File f = open_at(path, p.start);
      if (!f) {
        throw std::string("nie mozna go odczytac");
      }
      merged_.add(std::make_unique<Segment>(std::move(f), p.start, p.end, p.window, cells, limit));
    }
  }
  std::optional<IndexedCell> next() { return merged_.next(); }

 private:
  Merged merged_;
};

StateFile::StateFile() = default;

StateFile::~StateFile() {
  if (append_ != nullptr) {
    (void)flush(true);
    (void)std::fclose(append_);
  }
}

bool StateFile::fail_writing(const xor_picture::OutputFile& out) {
  error_ = "plik stanu: " + out.error();
  return false;
}

bool StateFile::fail_with(const char* what, int error) {
  return fail(std::string(what) + ": " + xor_picture::reason(error, false));
}

bool StateFile::fail(const std::string& message) {
  error_ = "plik stanu " + xor_cli::quote(path_) + ": " + message;
  return false;
}

bool StateFile::open(const std::string& path, const std::string& header, std::uint64_t cells,
                     std::int64_t limit) {
  path_ = path;
  std::error_code failed;
  const bool exists = std::filesystem::exists(path, failed);
  // An empty file is one created just before a power loss: a new one.
  const std::uint64_t size = exists ? std::filesystem::file_size(path, failed) : 0;
  bool rewrite = !exists || size == 0;
  std::vector<Place> segments;
  if (!rewrite) {
    errno = 0;
    File file(failed ? nullptr : std::fopen(path.c_str(), "rb"));
    if (!file) {
      return fail("nie mozna go odczytac: " + read_reason(failed ? failed.value() : errno));
    }
    std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxHeader)), '\0');
    start.resize(std::fread(start.data(), 1, start.size(), file.get()));
    const std::size_t blank = start.find("\n\n");
    start.resize(blank == std::string::npos ? start.size() : blank + 2);
    if (start != header) {
      foreign_ = true;
      if (start.rfind(kMagic, 0) != 0 && std::string(kMagic).rfind(start, 0) != 0) {
        return fail("to nie jest plik stanu xor_sweep; podaj inny plik albo usun ten");
      }
      if (blank == std::string::npos) {
        return fail("ma urwany albo uszkodzony naglowek; podaj inny plik albo usun ten");
      }
      std::string lines;
      for (std::size_t at = std::strlen(kMagic); at < start.size();) {
        const std::size_t eol = start.find('\n', at);
        if (eol == at || eol == std::string::npos) {
          break;
        }
        lines += "\n  " + shown(start.substr(at, eol - at));
        at = eol + 1;
      }
      return fail("jest z innej siatki albo innego limitu epok:" + lines +
                  "\nUruchom sweep z tymi samymi --uczenie, --beta i --limit-epok albo podaj "
                  "inny plik stanu.");
    }
    if (!xor_console::seek(file.get(), header.size())) {
      return fail("nie mozna go odczytac: " + read_reason(errno));
    }
    Records records(file.get(), header.size(), size);
    Record r;
    Read read = Read::record;
    for (std::uint64_t at = records.at(); (read = records.next(r)) == Read::record;
         at = records.at()) {
      if (!segments.empty()) {
        segments.back().end = records.at();
      }
      if (r.kind == kMark) {
        if (r.first == 0 || r.first > 16 * kWindow || segments.size() == kMaxSegments) {
          foreign_ = true;
          return fail("zawiera zapis, jakiego sweep nie robi");
        }
        if (!segments.empty()) {
          segments.back().end = at;
        }
        segments.push_back({records.at(), records.at(), r.first});
      } else if (segments.empty()) {
        foreign_ = true;
        return fail("zawiera zapis, jakiego sweep nie robi");
      } else {
        ++known_;
      }
    }
    if (read == Read::torn) {
      note_ = "plik stanu " + xor_cli::quote(path_) + ": pominieto urwany zapis na koncu (" +
              std::to_string(size - records.at()) + " B); te komorki zostana policzone ponownie\n";
    }
    // One segment in grid order is read as it is; anything else is first
    // put in grid order, so that the next run reads a single segment.
    rewrite = read == Read::torn || segments.size() > 1 ||
              (segments.size() == 1 && segments[0].window != 1);
  }

  try {
    if (rewrite) {
      xor_picture::OutputFile out(path);
      if (!out.open()) {
        return fail_writing(out);
      }
      std::string chunk = header + encode_mark(1);
      known_ = 0;
      {
        Reader old(path, segments, cells, limit);
        for (std::optional<IndexedCell> c = old.next(); c; c = old.next()) {
          chunk += encode_cell(*c);
          ++known_;
          if (chunk.size() >= 65536) {
            if (!out.write(chunk)) {
              return fail_writing(out);
            }
            chunk.clear();
          }
        }
      }
      if (!out.write(chunk) || !out.finish()) {
        return fail_writing(out);
      }
      const std::uint64_t end = std::filesystem::file_size(path, failed);
      if (failed) {
        return fail("nie mozna go odczytac: " + read_reason(failed.value()));
      }
      segments.assign(1, {header.size() + encode_mark(1).size(), end, 1});
    } else {
      // Read once through, so that what no sweep writes is found now.
      known_ = 0;
      Reader check(path, segments, cells, limit);
      while (check.next()) {
        ++known_;
      }
    }
    reader_ = std::make_unique<Reader>(path, segments, cells, limit);
  } catch (const std::string& message) {
    foreign_ = message != "nie mozna go odczytac";
    return fail(foreign_ ? "zawiera " + message : message);
  }

  errno = 0;
  append_ = std::fopen(path.c_str(), "ab");
  const std::string mark = encode_mark(kWindow);
  if (append_ == nullptr || std::fwrite(mark.data(), 1, mark.size(), append_) != mark.size() ||
      !flush(true)) {
    return fail_with("nie mozna do niego dopisywac", errno);
  }
  return true;
}

std::optional<IndexedCell> StateFile::next_known() {
  if (!reader_) {
    return std::nullopt;
  }
  try {
    return reader_->next();
  } catch (const std::string& message) {
    // Checked once already when the file was opened; only a change made to
    // it since can bring this, and then the sweep must not go on.
    throw std::runtime_error(path_ + ": " + message);
  }
}

bool StateFile::record(const std::vector<IndexedCell>& cells) {
  std::string bytes;
  for (const IndexedCell& c : cells) {
    bytes += encode_cell(c);
  }
  if (append_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), append_) != bytes.size()) {
    return fail_with("zapis nie powiodl sie", errno);
  }
  added_ += cells.size();
  return true;
}

bool StateFile::tick() {
  const auto now = std::chrono::steady_clock::now();
  if (now - synced_ >= kSyncEvery) {
    return flush(true);
  }
  if (now - flushed_ >= kFlushEvery) {
    return flush(false);
  }
  return true;
}

bool StateFile::flush(bool to_disk) {
  flushed_ = std::chrono::steady_clock::now();
  if (to_disk) {
    synced_ = flushed_;
  }
  if (append_ == nullptr || std::fflush(append_) != 0 ||
      (to_disk && !xor_console::sync_to_disk(append_))) {
    return fail_with("zapis nie powiodl sie", errno);
  }
  return true;
}

bool StateFile::close() {
  if (append_ == nullptr) {
    return true;
  }
  const bool flushed = flush(true);
  errno = 0;
  const bool closed = std::fclose(append_) == 0;
  append_ = nullptr;
  return flushed && (closed || fail_with("zapis nie powiodl sie", errno));
}

}  // namespace xor_grid
