// Where the store lives, whether a path may be one, and the lock that
// keeps a second server off it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "atlas/store.h"
#include "console/reasons.h"
#include "os/files.h"
#include "os/own_lock.h"
#include "text/quote.h"

namespace xor_atlas {

std::string default_store_path() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string folder;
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
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(fs::status(folder, error))) {
    return "nie ma folderu na ten plik (folder nie jest tworzony)";
  }
  const fs::file_status status = fs::status(file, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    return fs::is_directory(status) ? "to folder, a nie plik" : "to nie jest zwykly plik";
  }
  // SQLite writes the file and, beside it, its -wal and -shm files.
  if (fs::exists(status) && !xor_os::may_write(path)) {
    return "plik jest tylko do odczytu";
  }
  if (!xor_os::may_write(folder.string())) {
    return "w folderze tego pliku nie mozna zapisywac (SQLite kladzie obok niego pliki -wal i "
           "-shm)";
  }
  return "";
}

std::string make_default_store_folder(const std::string& path) {
  // The cache folder and its xor_atlas folder, never the folders above.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (const std::filesystem::path& f : {folder.parent_path(), folder}) {
    std::error_code error;
    if (!std::filesystem::create_directory(f, error) && error) {
      return "nie mozna utworzyc folderu " + xor_text::quote(f.string()) + ": " +
             xor_console::creation_reason(error.value(), f.parent_path().string());
    }
  }
  return "";
}

std::string lock_store(xor_os::OwnLock& lock, const std::string& path) {
  std::error_code failed;
  // The note is found by every name of the one it was written beside (a
  // symbolic link, ./k, dir/../k); the lock itself by any name, hard links
  // too, since it is the file's own.
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, failed);
  const std::string note = (failed ? path : real.string()) + ".lock";
  const xor_os::OwnLock::Attempt taken = lock.take(path, note);
  switch (taken.taken) {
    case xor_os::OwnLock::Taken::yes:
      return "";
    case xor_os::OwnLock::Taken::busy: {
      const std::uint64_t holder = xor_os::OwnLock::holder(path, note);
      return "uzywa jej inny xor_atlas (" +
             (holder == 0 ? std::string("proces, ktory wlasnie ja otwiera")
                          : "proces numer " + std::to_string(holder)) +
             ", blokada na samym pliku, opis w " + xor_text::quote(note) +
             "); zakoncz go albo podaj inny plik --pamiec";
    }
    case xor_os::OwnLock::Taken::failed:
      break;
  }
  return "nie mozna zalozyc blokady na " + xor_text::quote(path) + ": " +
         xor_console::creation_reason(taken.error,
                                      std::filesystem::path(path).parent_path().string());
}

}  // namespace xor_atlas
