/*
 * Keeps computed tiles as fixed-size blobs in an SQLite table and deletes those used longest ago
 * once their number passes a cap. A successful open() has to come first: before it, and after
 * close(), db_ is null, so lookups find nothing and writes return false. One mutex covers the
 * connection and the use counter, and the private helpers expect their caller to hold it already.
 * Every hit and every write stamps its row with the next counter value, and eviction follows that
 * order. The free functions at the end choose and check a path without opening a database.
 */
#include "atlas/store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace xor_atlas {

namespace {

// A cell as four bytes, little-endian: its epochs times four plus its
// state; a limit of at most 2^29 epochs fits.
constexpr std::size_t kBlobSize = static_cast<std::size_t>(kCells) * 4;

// A cell with 1000 epochs and state 1 becomes 4001, stored as the bytes A1 0F 00 00. The blob's
// size is fixed, so more than kCells cells would write past its end; put() checks the count first.
std::string encode(const Cells& cells) {
  std::string blob(kBlobSize, '\0');
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const auto v = static_cast<std::uint32_t>(cells[k].epochs) * 4U +
                   static_cast<std::uint32_t>(cells[k].state);
    for (std::size_t b = 0; b < 4; ++b) {
      blob[k * 4 + b] = static_cast<char>((v >> (8 * b)) & 0xFFU);
    }
  }
  return blob;
}

// Reads kBlobSize bytes without knowing the blob's length, so get() compares the column's size
// first. The value 4001 gives back state 4001 & 3 = 1 and epochs 4001 >> 2 = 1000.
Cells decode(const unsigned char* blob) {
  Cells cells(kCells);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      // The cast comes before the shift so that a top byte of 0x80 or more is not shifted into an
      // int's sign bit.
      v |= static_cast<std::uint32_t>(blob[k * 4 + b]) << (8 * b);
    }
    cells[k] = {static_cast<xor_grid::State>(v & 3U), static_cast<std::int64_t>(v >> 2)};
  }
  return cells;
}

// A prepared statement, finalised however its scope is left.
class Statement {
 public:
  // When preparing fails, s_ stays null, which is what ok() reports.
  Statement(sqlite3* db, const char* sql) { (void)sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&&) = delete;
  Statement& operator=(Statement&&) = delete;
  ~Statement() { (void)sqlite3_finalize(s_); }
  sqlite3_stmt* get() const { return s_; }
  bool ok() const { return s_ != nullptr; }
  // Fills parameters 1 to 4 in the order limit, zoom, x, y, so it suits only statements whose SQL
  // names the key first.
  void bind(const TileKey& key) const {
    (void)sqlite3_bind_int64(s_, 1, key.limit);
    (void)sqlite3_bind_int(s_, 2, key.z);
    (void)sqlite3_bind_int64(s_, 3, static_cast<sqlite3_int64>(key.x));
    (void)sqlite3_bind_int64(s_, 4, static_cast<sqlite3_int64>(key.y));
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// SQLite's failures in the program's own words (its own texts are English).
std::string in_words(int code) {
  // The low byte of an extended code is its primary code: 266, a failed read, gives 10,
  // SQLITE_IOERR. The default branch prints the whole code.
  switch (code & 0xff) {
    case SQLITE_CANTOPEN:
      return "nie mozna otworzyc pliku";
    case SQLITE_FULL:
      return "brak miejsca na dysku";
    case SQLITE_NOTADB:
      return "plik nie jest baza SQLite";
    case SQLITE_CORRUPT:
      return "plik bazy jest uszkodzony";
    case SQLITE_IOERR:
      return "blad odczytu albo zapisu pliku";
    case SQLITE_READONLY:
      return "plik jest tylko do odczytu";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "brak uprawnien do pliku";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "plik jest zajety przez inny program";
    case SQLITE_NOMEM:
      return "brak pamieci";
    default:
      return "blad SQLite numer " + std::to_string(code);
  }
}

// A table or index of the file that a store does not have, or the one of
// the store's two tables when the other is missing: "" for a new file (no
// tables) or a store, "?" when the file cannot be read as a database.
std::string foreign_table(sqlite3* db) {
  // The filter skips SQLite's internal entries, such as the automatic indexes behind the two
  // primary keys, which would otherwise count as foreign. In GLOB the underscore is an ordinary
  // character, while in LIKE it matches any.
  const Statement s(db, "SELECT type, name FROM sqlite_master WHERE name NOT GLOB 'sqlite_*'");
  // SQLite opens files lazily, so a file that is no database may pass sqlite3_open_v2 and fail
  // only here, at the first read.
  if (!s.ok()) {
    return "?";
  }
  int ours = 0;
  std::string one;
  int step = 0;
  while ((step = sqlite3_step(s.get())) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
    // The type counts as well as the name: a view called tiles is foreign.
    if (type == "table" && (name == "atlas" || name == "tiles")) {
      ++ours;
      one = name;
    } else if (!(type == "index" && name == "tiles_used")) {
      return name;
    }
  }
  // An error can end the loop too, and a list cut short must not pass for that of a new file.
  if (step != SQLITE_DONE) {
    return "?";
  }
  return ours == 1 ? one : "";
}

}  // namespace

Store::~Store() { close(); }

// The error code is read before the connection closes, since it belongs to it. This calls
// close_db() rather than close(), which would lock the mutex open() already holds.
bool Store::fail(const std::string& what) {
  error_ = what + (db_ != nullptr ? ": " + in_words(sqlite3_extended_errcode(db_)) : std::string());
  close_db();
  return false;
}

// Runs several statements in one string and stops at the first failure, which may leave a BEGIN
// open; open() then calls fail(), and closing the connection rolls it back.
bool Store::run(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Store::open(const std::string& path, std::uint64_t arithmetic, std::uint64_t cap_bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A blob takes 65536 * 4 = 262144 bytes, so a cap of 2^30 bytes allows 4096 tiles. Only blobs
  // are counted, not the rest of the file.
  cap_tiles_ = cap_bytes / kBlobSize;
  // NOMUTEX turns off SQLite's own lock on the connection, so each use of db_ has to happen under
  // mutex_.
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    return fail("nie mozna otworzyc pamieci kafelkow");
  }
  (void)sqlite3_busy_timeout(db_, 2000);
  // Another program's database is left as it was: nothing is written to a
  // file before it is known to be new or a store.
  const std::string foreign = foreign_table(db_);
  if (foreign == "?") {
    return fail("plik nie jest pamiecia kafelkow");
  }
  if (!foreign.empty()) {
    // Set directly rather than through fail(), as there is no SQLite error to append here.
    error_ = "plik jest baza SQLite innego programu (ma tabele " + foreign +
             "), nie pamiecia kafelkow; nic w nim nie zmieniono, podaj inny plik";
    close_db();
    return false;
  }
  // NORMAL in WAL mode: a commit survives the process being killed; only a
  // power loss may take back the last ones, never leave one torn.
  if (!run("PRAGMA journal_mode=WAL") || !run("PRAGMA synchronous=NORMAL") ||
      !run("BEGIN; CREATE TABLE IF NOT EXISTS atlas(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS tiles(limit_epochs INTEGER, zoom INTEGER, x INTEGER, "
           "y INTEGER, cells BLOB NOT NULL, used INTEGER NOT NULL, "
           "PRIMARY KEY(limit_epochs, zoom, x, y));"
           "CREATE INDEX IF NOT EXISTS tiles_used ON tiles(used); COMMIT")) {
    return fail("nie mozna zapisac pamieci kafelkow");
  }
  const std::string mine = std::to_string(arithmetic);
  std::string theirs;
  {
    // The inner scope finalises this SELECT before the tables are rewritten below.
    const Statement s(db_, "SELECT value FROM atlas WHERE key = 'arithmetic'");
    if (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW) {
      theirs = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    }
  }
  // A new file has no stamp, so it gets one without a note. Emptying the tiles and writing the
  // stamp share a transaction; otherwise an interruption between them could leave old tiles under
  // the new stamp.
  if (theirs != mine) {
    if (!theirs.empty()) {
      note_ = "pamiec kafelkow policzono inna arytmetyka (inna funkcja exp); zaczynam ja od nowa";
    }
    const std::string set =
        "BEGIN; DELETE FROM tiles; INSERT OR REPLACE INTO atlas VALUES "
        "('arithmetic', '" +
        mine + "'); COMMIT";
    if (!run(set.c_str())) {
      return fail("nie mozna zapisac pamieci kafelkow");
    }
  }
  // The counter resumes from the highest stamp in the file, so tiles used in this run rank as
  // newer than those of earlier runs. An empty table gives 0.
  const Statement s(db_, "SELECT COALESCE(MAX(used), 0) FROM tiles");
  if (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW) {
    clock_ = sqlite3_column_int64(s.get(), 0);
  }
  return true;
}

std::optional<Cells> Store::get(const TileKey& key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) {
    return std::nullopt;
  }
  std::optional<Cells> cells;
  {
    // The column's pointer is valid only while the statement stands, so the cells are decoded
    // inside this scope. A blob of another size counts as a miss.
    const Statement s(db_,
                      "SELECT cells FROM tiles WHERE limit_epochs=? AND zoom=? AND x=? AND y=?");
    if (!s.ok()) {
      return std::nullopt;
    }
    s.bind(key);
    if (sqlite3_step(s.get()) == SQLITE_ROW &&
        static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)) == kBlobSize) {
      cells = decode(static_cast<const unsigned char*>(sqlite3_column_blob(s.get(), 0)));
    }
  }
  if (cells) {
    // Here `used` is the first parameter, which moves the key to 2 to 5, so bind() does not fit.
    // If the update fails, the cells are still returned and only the order of use goes stale.
    const Statement s(db_,
                      "UPDATE tiles SET used=? WHERE limit_epochs=? AND zoom=? AND x=? AND y=?");
    if (s.ok()) {
      (void)sqlite3_bind_int64(s.get(), 5, static_cast<sqlite3_int64>(key.y));
      (void)sqlite3_bind_int64(s.get(), 4, static_cast<sqlite3_int64>(key.x));
      (void)sqlite3_bind_int(s.get(), 3, key.z);
      (void)sqlite3_bind_int64(s.get(), 2, key.limit);
      (void)sqlite3_bind_int64(s.get(), 1, ++clock_);
      (void)sqlite3_step(s.get());
    }
  }
  return cells;
}

// With 4097 tiles and a cap of 4096 it deletes one row, the one with the smallest stamp. If the
// count fails, nothing is deleted.
void Store::drop_oldest() {
  const Statement count(db_, "SELECT COUNT(*) FROM tiles");
  if (!count.ok() || sqlite3_step(count.get()) != SQLITE_ROW) {
    return;
  }
  const auto n = static_cast<std::uint64_t>(sqlite3_column_int64(count.get(), 0));
  if (n <= cap_tiles_) {
    return;
  }
  const Statement drop(
      db_, "DELETE FROM tiles WHERE rowid IN (SELECT rowid FROM tiles ORDER BY used LIMIT ?)");
  if (drop.ok()) {
    (void)sqlite3_bind_int64(drop.get(), 1, static_cast<sqlite3_int64>(n - cap_tiles_));
    (void)sqlite3_step(drop.get());
  }
}

bool Store::put(const TileKey& key, const Cells& cells) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr || cells.size() != static_cast<std::size_t>(kCells)) {
    return false;
  }
  const std::string blob = encode(cells);
  // A tile already stored under the same key is replaced, not duplicated.
  const Statement s(db_, "INSERT OR REPLACE INTO tiles VALUES (?, ?, ?, ?, ?, ?)");
  if (!s.ok()) {
    return false;
  }
  s.bind(key);
  (void)sqlite3_bind_blob(s.get(), 5, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  (void)sqlite3_bind_int64(s.get(), 6, ++clock_);
  const bool done = sqlite3_step(s.get()) == SQLITE_DONE;
  // Runs after the insert, whose row has the highest stamp and so is the last to go. The result
  // tells only whether the insert worked.
  drop_oldest();
  return done;
}

// Zero can mean an empty store, a closed one or a failed query.
std::uint64_t Store::tiles() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) {
    return 0;
  }
  const Statement s(db_, "SELECT COUNT(*) FROM tiles");
  return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW
             ? static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 0))
             : 0;
}

void Store::close() {
  const std::lock_guard<std::mutex> lock(mutex_);
  close_db();
}

void Store::close_db() {
  if (db_ != nullptr) {
    (void)sqlite3_close_v2(db_);
    // Clearing the pointer makes a second close harmless, as when the destructor follows an
    // explicit close().
    db_ = nullptr;
  }
}

std::string default_store_path() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string folder;
  // A relative or empty XDG_CACHE_HOME is passed over in favour of HOME.
  if (cache != nullptr && cache[0] == '/') {
    folder = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    folder = std::string(home) + "/.cache";
  } else {
    return "";
  }
  return folder + "/xor_atlas/kafelki.sqlite";
}

std::string store_path_problem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file(path);
  // A bare file name has no parent path, so the current folder is checked instead.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(fs::status(folder, error))) {
    return "nie ma folderu na ten plik (folder nie jest tworzony)";
  }
  // With an error_code, a missing file gives a status that does not exist instead of an exception,
  // and the path can still pass.
  const fs::file_status status = fs::status(file, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    return fs::is_directory(status) ? "to folder, a nie plik" : "to nie jest zwykly plik";
  }
  // SQLite writes the file and, beside it, its -wal and -shm files.
  if (fs::exists(status) && access(path.c_str(), W_OK) != 0) {
    return "plik jest tylko do odczytu";
  }
  if (access(folder.c_str(), W_OK) != 0) {
    return "w folderze tego pliku nie mozna zapisywac (SQLite kladzie obok niego pliki -wal i "
           "-shm)";
  }
  return "";
}

void make_default_store_folder(const std::string& path) {
  // The cache folder and its xor_atlas folder, never the folders above.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  // create_directory makes one level at a time, so the outer folder comes first. Errors are
  // dropped here because store_path_problem(), called next by the program, reports a missing
  // folder.
  std::filesystem::create_directory(folder.parent_path(), ignored);
  std::filesystem::create_directory(folder, ignored);
}

}  // namespace xor_atlas
