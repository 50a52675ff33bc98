#include "atlas/store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "atlas/store_rows.h"

namespace xor_atlas {

namespace {

// The rows' form (store_rows.h); a store of another is emptied.
constexpr const char* kFormat = "2";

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

bool Store::fail(const std::string& what) {
  error_ = what + (db_ != nullptr ? ": " + in_words(sqlite3_extended_errcode(db_)) : std::string());
  close_db();
  // A file this open made is taken away again: a full disk at start
  // leaves no empty store behind.
  if (created_) {
    for (const char* beside : {"", "-wal", "-shm", "-journal"}) {
      std::error_code ignored;
      std::filesystem::remove(path_ + beside, ignored);
    }
  }
  return false;
}

// Runs several statements in one string and stops at the first failure, which may leave a BEGIN
// open; open() then calls fail(), and closing the connection rolls it back.
bool Store::run(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Store::value_of(const char* key) {
  const Statement s(db_, "SELECT value FROM atlas WHERE key = ?");
  if (!s.ok()) {
    return "";
  }
  (void)sqlite3_bind_text(s.get(), 1, key, -1, SQLITE_STATIC);
  return sqlite3_step(s.get()) == SQLITE_ROW
             ? reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))
             : "";
}

bool Store::open(const std::string& path, std::uint64_t arithmetic, std::uint64_t cap_bytes,
                 bool made) {
  const std::lock_guard<std::mutex> lock(mutex_);
  cap_tiles_ = cap_bytes / kCellBytes;  // the cells; the checks are not counted
  path_ = path;
  std::error_code unknown;
  created_ = made || (!std::filesystem::exists(path, unknown) && !unknown);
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
  const std::string theirs = value_of("arithmetic");
  if (theirs != mine || value_of("format") != kFormat) {
    if (!theirs.empty()) {
      note_ = theirs != mine ? "pamiec kafelkow policzono inna arytmetyka (inna funkcja exp); "
                               "zaczynam ja od nowa"
                             : "pamiec kafelkow ma starszy zapis kafelkow; zaczynam ja od nowa";
    }
    const std::string set =
        "BEGIN; DELETE FROM tiles; INSERT OR REPLACE INTO atlas VALUES "
        "('arithmetic', '" +
        mine + "'), ('format', '" + kFormat + "'); COMMIT";
    if (!run(set.c_str())) {
      return fail("nie mozna zapisac pamieci kafelkow");
    }
  }
  created_ = false;  // a store now, kept whatever comes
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
    const Statement s(db_,
                      "SELECT cells FROM tiles WHERE limit_epochs=? AND zoom=? AND x=? AND y=?");
    if (!s.ok()) {
      return std::nullopt;
    }
    s.bind(key);
    if (sqlite3_step(s.get()) != SQLITE_ROW) {
      return std::nullopt;
    }
    cells = decode_row(key, static_cast<const unsigned char*>(sqlite3_column_blob(s.get(), 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
  }
  if (!cells) {
    drop_damaged(key);
    return std::nullopt;
  }
  // Kept in memory and written with others, not a write for every read.
  used_[key] = ++clock_;
  if (used_.size() >= kUsedBatch) {
    write_used();
  }
  return cells;
}

void Store::drop_damaged(const TileKey& key) {
  const Statement s(db_, "DELETE FROM tiles WHERE limit_epochs=? AND zoom=? AND x=? AND y=?");
  if (s.ok()) {
    s.bind(key);
    (void)sqlite3_step(s.get());
  }
  used_.erase(key);
  ++damaged_;
  tell("uszkodzony kafelek w pamieci kafelkow (limit " + std::to_string(key.limit) + ", " +
       std::to_string(key.z) + "/" + std::to_string(key.x) + "/" + std::to_string(key.y) +
       ") usuniety i liczony od nowa; uszkodzonych dotad: " + std::to_string(damaged_));
}

void Store::write_used() {
  if (used_.empty() || !run("BEGIN")) {
    return;
  }
  {
    const Statement s(db_,
                      "UPDATE tiles SET used=? WHERE limit_epochs=? AND zoom=? AND x=? AND y=?");
    for (const auto& [key, used] : used_) {
      if (!s.ok()) {
        break;
      }
      (void)sqlite3_bind_int64(s.get(), 1, used);
      (void)sqlite3_bind_int64(s.get(), 2, key.limit);
      (void)sqlite3_bind_int(s.get(), 3, key.z);
      (void)sqlite3_bind_int64(s.get(), 4, static_cast<sqlite3_int64>(key.x));
      (void)sqlite3_bind_int64(s.get(), 5, static_cast<sqlite3_int64>(key.y));
      (void)sqlite3_step(s.get());
      (void)sqlite3_reset(s.get());
    }
  }
  (void)run("COMMIT");
  used_.clear();
}

void Store::drop_oldest() {
  write_used();  // the order of use as it is now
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
  const std::string blob = encode_row(key, cells);
  bool done = false;
  {
    const Statement s(db_, "INSERT OR REPLACE INTO tiles VALUES (?, ?, ?, ?, ?, ?)");
    if (s.ok()) {
      s.bind(key);
      (void)sqlite3_bind_blob(s.get(), 5, blob.data(), static_cast<int>(blob.size()),
                              SQLITE_TRANSIENT);
      (void)sqlite3_bind_int64(s.get(), 6, ++clock_);
      done = sqlite3_step(s.get()) == SQLITE_DONE;
    }
  }
  if (!done && !unstored_) {
    // Said once: every tile after it would say the same.
    tell("nie mozna zapisac kafelka w pamieci kafelkow (" +
         in_words(sqlite3_extended_errcode(db_)) +
         "): kafelki nie sa odtad zapisywane, dopoki zapis sie nie uda; serwer dziala dalej");
  } else if (done && unstored_) {
    tell("kafelki znow sa zapisywane w pamieci kafelkow");
  }
  unstored_ = !done;
  used_.erase(key);
  drop_oldest();
  return done;
}

std::uint64_t Store::damaged() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return damaged_;
}

void Store::tell(const std::string& line) const {
  if (tell_) {
    tell_(line);
  }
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
  if (db_ != nullptr) {
    write_used();
  }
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

}  // namespace xor_atlas
