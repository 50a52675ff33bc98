#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/files.h"

namespace xor_os {

namespace {

// The errno value for what Windows says went wrong, for the common causes.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// A new file opened for writing, which a signal's clean-up may remove while
// it is open: the C runtime's _open would not share it for deletion.
int create_new(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    const int error = errno;
    CloseHandle(file);
    (void)DeleteFileA(name.c_str());
    errno = error;
  }
  return fd;
}

}  // namespace

bool remove_if_unused(const std::string& name) {
  // Shared with no one: refused while any program has it open, and its
  // writer always has until it has renamed it.
  const HANDLE file =
      CreateFileA(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(file);
  return true;
}

int create_unique_file(std::string& name) {
  // Names from the process and a counter; CREATE_NEW makes sure each is new.
  static unsigned counter = 0;
  constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t at = name.size() - 6;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long n = GetCurrentProcessId() * 7919UL + GetTickCount() + counter++;
    for (std::size_t k = at; k < name.size(); ++k) {
      name[k] = kLetters[n % 36];
      n /= 36;
    }
    const int fd = create_new(name);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

bool path_fits(const std::string& path) {
  // What GetFullPathNameA asks room for, its ending zero counted.
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  return needed > 0 && needed <= MAX_PATH;
}

int open_existing_file(const std::string& path) {
  return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool names_a_device(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > 1U << 30U ? 1U << 30U : static_cast<unsigned>(size);
    const int n = _write(fd, data, chunk);
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool may_write(const std::string& path) { return _access(path.c_str(), 2) == 0; }

// Windows has no sticky folders: a file this user may write it may replace.
bool may_replace(const std::string& /*path*/) { return true; }

// Its links are followed by the system, which has no such rule.
bool may_follow(const std::string& /*link*/) { return true; }

// Windows files have only the read-only mark, and may_write() has refused those.
bool give_permissions(int /*fd*/, const std::string& /*like*/) { return true; }

bool sync_file(int fd) { return _commit(fd) == 0; }

bool close_file(int fd) { return _close(fd) == 0; }

bool replace_file(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = errno_of(GetLastError());
  return false;
}

// MOVEFILE_WRITE_THROUGH has put the new name on the disk already.
bool sync_folder(const std::string& /*folder*/) { return true; }

namespace {

std::optional<FileIdentity> identity_of_handle(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info)) {
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow};
  }
  // Wine answers only this for a file a POSIX shell gave the program
  // (`> o.txt`), and with no volume: device 0.
  FILE_ID_INFO id{};
  if (!GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
    return std::nullopt;
  }
  std::uint64_t index = 0;
  std::memcpy(&index, id.FileId.Identifier, sizeof index);
  return FileIdentity{id.VolumeSerialNumber & 0xffffffffU, index};
}

std::wstring wide(const std::string& text) {
  const int size = static_cast<int>(text.size());
  std::wstring w(
      static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0)),
      L'\0');
  (void)MultiByteToWideChar(CP_ACP, 0, text.data(), size, w.data(), static_cast<int>(w.size()));
  return w;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
  // Opened for no access at all: only to ask which file it is. Folders
  // open only with FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const std::optional<FileIdentity> identity = identity_of_handle(file);
  CloseHandle(file);
  return identity;
}

std::optional<FileIdentity> standard_output_file() {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
}

std::optional<FileIdentity> standard_error_file() {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
}

bool reaches_standard_output(const std::string&) { return false; }

// As the file system compares names: each character's case folded alone.
bool same_name(const std::string& a, const std::string& b) {
  const std::wstring wa = wide(a);
  const std::wstring wb = wide(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

void remove_at_once(const char* name) { (void)DeleteFileA(name); }

}  // namespace xor_os
