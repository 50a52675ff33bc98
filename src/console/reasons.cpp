#include "console/reasons.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "text/quote.h"

namespace xor_console {

std::string plain_reason(int error, bool device) {
  const auto cause = static_cast<std::errc>(error);
  if (device && (cause == std::errc::bad_file_descriptor || cause == std::errc::invalid_argument ||
                 cause == std::errc::inappropriate_io_control_operation ||
                 cause == std::errc::operation_not_supported)) {
    return "to urzadzenie nie przyjmuje zapisu";
  }
  switch (cause) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return "brak prawa zapisu";
    case std::errc::no_such_file_or_directory:
      return "nie ma takiego katalogu";
    case std::errc::not_a_directory:
      return "czesc sciezki nie jest katalogiem";
    case std::errc::is_a_directory:
      return "to katalog, nie plik";
    case std::errc::invalid_argument:
      // Windows says so of names with characters such as ? * < > | :
      return "niepoprawna nazwa pliku";
    case std::errc::no_space_on_device:
      return "brak miejsca na dysku";
    case std::errc::read_only_file_system:
      return "system plikow tylko do odczytu";
    case std::errc::filename_too_long:
      return "za dluga nazwa";
    case std::errc::too_many_symbolic_link_levels:
      return "za duzo dowiazan symbolicznych";
    case std::errc::no_such_device_or_address:
      return "nie mozna do niego pisac";
    case std::errc::bad_file_descriptor:
      // What Windows says of a file named after a device it cannot open
      // (CON with no console, CON.svg).
      return "to nazwa urzadzenia, nie pliku";
    case std::errc::no_such_device:
      return "nie ma takiego urzadzenia";
    case std::errc::device_or_resource_busy:
    case std::errc::text_file_busy:
      return "plik jest w uzyciu, np. otwarty w innym programie";
    case std::errc::too_many_files_open:
    case std::errc::too_many_files_open_in_system:
      return "za duzo otwartych plikow";
    case std::errc::not_enough_memory:
      return "brak pamieci";
    case std::errc::file_too_large:
      // A limit of the user (ulimit -f) or of the file system.
      return "plik przekroczylby dozwolony rozmiar";
    case std::errc::broken_pipe:
      return "nikt juz z niego nie czyta";
    case std::errc::io_error:
      return "blad wejscia-wyjscia";
    default:
      return "blad systemu nr " + std::to_string(error);
  }
}

namespace {

namespace fs = std::filesystem;

bool denied(int error) { return error == EACCES || error == EPERM; }

bool sticky(const std::string& folder) {
  std::error_code failed;
  const fs::file_status status = fs::status(folder, failed);
  return !failed && (status.permissions() & fs::perms::sticky_bit) != fs::perms::none;
}

}  // namespace

std::string creation_reason(int error, const std::string& folder) {
  if (denied(error)) {
    return "brak prawa zapisu w jego katalogu";
  }
  std::error_code failed;
  if (error == ENOENT && fs::is_directory(folder, failed)) {
    // The folder is there and says a name in it is not: a file system of
    // the system's own (/proc) that makes no files for anyone.
    return "jego katalog nie przyjmuje nowych plikow (jak /proc); podaj plik w innym katalogu";
  }
  return plain_reason(error, false);
}

std::string replacing_reason(int error, const std::string& folder) {
  if (denied(error) && sticky(folder)) {
    // A file anyone may write, in /tmp, say: writing it is allowed,
    // putting another file under its name is not.
    return "w katalogu z bitem sticky (jak /tmp) plik innego uzytkownika moze zastapic tylko "
           "jego wlasciciel; podaj inna nazwe";
  }
  return plain_reason(error, false);
}

std::string read_reason(int error) {
  switch (static_cast<std::errc>(error)) {
    case std::errc::is_a_directory:
      return "to katalog, nie plik";
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return "brak prawa odczytu";
    case std::errc::bad_file_descriptor:
      return "jest zamkniete";
    case std::errc::invalid_argument:
      // What Windows says of reading a folder, or a handle open for
      // writing only.
      return "to nie jest nic, z czego mozna czytac";
    case std::errc::resource_unavailable_try_again:
      // A descriptor left non-blocking by another program: no wait for
      // what is typed.
      return "nie czeka na dane (jest w trybie nieblokujacym)";
    case std::errc::io_error:
      return "blad wejscia-wyjscia (np. terminal zostal zamkniety)";
    default:
      return plain_reason(error, false);
  }
}

std::string file_read_reason(int error) {
  switch (static_cast<std::errc>(error)) {
    case std::errc::no_such_file_or_directory:
      return "nie ma takiego pliku";
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return "brak prawa odczytu";
    case std::errc::is_a_directory:
      return "to katalog, nie plik";
    case std::errc::not_a_directory:
      return "czesc sciezki nie jest katalogiem";
    default:
      return "nie mozna go przeczytac";
  }
}

namespace {

// Why a name that fits the file system is too long all the same.
constexpr const char* kLongestPath =
    " (w Windows cala sciezka pliku i jego nazwy tymczasowej moze miec najwyzej 259 znakow)";

// Why the file cannot be written, after its name.
std::string write_reason(const xor_os::Failure& f) {
  switch (f.what) {
    case xor_os::What::writing:
      return plain_reason(f.error, false);
    case xor_os::What::writing_device:
      return plain_reason(f.error, true);
    case xor_os::What::path_too_long:
      return plain_reason(f.error, false) + kLongestPath;
    case xor_os::What::creating:
      return creation_reason(f.error, f.path);
    case xor_os::What::replacing:
      return replacing_reason(f.error, f.path);
    case xor_os::What::foreign_link:
      return "prowadzi przez dowiazanie symboliczne " + xor_text::quote(f.path) +
             " innego uzytkownika w katalogu z bitem sticky (jak /tmp), za ktorym system nie "
             "pozwala isc; podaj plik, na ktory wskazuje, albo inna nazwe";
    case xor_os::What::too_many_files:
      return "za duzo plikow zapisywanych naraz";
    case xor_os::What::folder_not_synced:
      return plain_reason(f.error, false) + " (jego katalogu nie zapisano na dysku)";
    case xor_os::What::none:
    case xor_os::What::no_name:
    case xor_os::What::not_opened:
      break;
  }
  return "";
}

}  // namespace

std::string write_error(const std::string& path, const xor_os::Failure& failure) {
  if (failure.what == xor_os::What::none) {
    return "";
  }
  if (failure.what == xor_os::What::no_name) {
    return "nie podano nazwy pliku";
  }
  if (failure.what == xor_os::What::not_opened) {
    return "plik " + xor_text::quote(path) + " nie zostal otwarty";
  }
  return "nie mozna zapisac pliku " + xor_text::quote(path) + ": " + write_reason(failure);
}

std::string state_reason(int error) {
  // A device, a FIFO, or a file of the system's own (/proc) that takes no
  // writes at a place.
  if (error == ENODEV || error == ESPIPE || error == ENXIO) {
    return "to nie jest zwykly plik na dysku (a urzadzenie, potok albo plik systemu)";
  }
  return plain_reason(error, false);
}

std::string state_lock_reason(int error, const std::string& lock) {
  std::error_code failed;
  if ((error == EACCES || error == EPERM) && std::filesystem::exists(lock, failed)) {
    // Made by a sweep of another user (still running, or killed), whose
    // file this user may not open: by its mode, and in a folder such as
    // /tmp by the system's rule for others' files there.
    return "blokada " + xor_text::quote(lock) +
           " nalezy do innego uzytkownika i nie mozna jej otworzyc; jesli jego sweep juz nie "
           "trwa, niech ja usunie, albo podaj inny plik stanu";
  }
  return state_reason(error) + " (blokada " + xor_text::quote(lock) + ")";
}

}  // namespace xor_console
