// The tiles computed so far, kept across runs in one SQLite file: one row
// per tile and limit, as MBTiles keeps a map's tiles. SQLite's transactions
// in WAL mode make each row whole or absent, so a server killed at any
// moment never finds a half-written tile; a file filled by another
// arithmetic (another C library's exp) is emptied rather than mixed in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "atlas/tile.h"
#include "os/own_lock.h"

struct sqlite3;

namespace xor_atlas {

class Store {
 public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  Store(Store&&) = delete;
  Store& operator=(Store&&) = delete;
  virtual ~Store();

  // Opens the file, or creates it in its folder, which must exist. False, with error()
  // saying why, when it cannot be used. `note()` then says whether tiles of
  // another arithmetic were dropped. At most `cap_bytes` of tiles are kept;
  // those used longest ago go first.
  // `made`: the file was made empty just before (for its lock), so it is
  // taken away again as one that open() made.
  bool open(const std::string& path, std::uint64_t arithmetic, std::uint64_t cap_bytes,
            bool made = false);

  // Virtual so that a test can stand a slow disk in for it.
  virtual std::optional<Cells> get(const TileKey& key);
  // False when the tile could not be kept (the server goes on without it).
  bool put(const TileKey& key, const Cells& cells);
  void close();

  std::uint64_t tiles();
  // Rows found damaged (and dropped) since the store was opened.
  std::uint64_t damaged();
  // Where the store's lines for the user go (a damaged row, a disk that
  // fills): each a sentence without its program's name.
  void tell_with(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }
  const std::string& error() const { return error_; }
  const std::string& note() const { return note_; }

 private:
  // How many reads' use times are kept in memory before they are written.
  static constexpr std::size_t kUsedBatch = 64;

  bool run(const char* sql);
  bool fail(const std::string& what);
  std::string value_of(const char* key);
  void drop_damaged(const TileKey& key);
  void write_used();
  void drop_oldest();
  void tell(const std::string& line) const;
  void close_db();

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::uint64_t cap_tiles_ = 0;
  std::int64_t clock_ = 0;  // order of use, for dropping the oldest
  std::string error_;
  std::string note_;
  std::string path_;
  bool created_ = false;  // the file did not exist before open()
  std::map<TileKey, std::int64_t> used_;
  std::uint64_t damaged_ = 0;
  bool unstored_ = false;  // the last tile could not be written
  std::function<void(const std::string&)> tell_;
};

// Where the store lives by default: $XDG_CACHE_HOME/xor_atlas/kafelki.sqlite,
// or ~/.cache/... ; "" when neither is set.
std::string default_store_path();

// Whether `path` may be given to SQLite: its folder exists and the path is
// a regular file or nothing yet, so that no folder is made and no journal
// is laid beside a device. "" when it may; otherwise why not.
std::string store_path_problem(const std::string& path);

// Makes the default path's folder: the cache folder and xor_atlas in it.
// "" when it is there; otherwise why it cannot be made.
std::string make_default_store_folder(const std::string& path);

// Takes the lock that keeps a second server off the store at `path`: on
// the file itself, whatever its name, with a note PATH.lock beside it naming
// the process that holds it. "" when it is taken; otherwise why not, naming
// that process.
std::string lock_store(xor_os::OwnLock& lock, const std::string& path);

}  // namespace xor_atlas
