#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os/files.h"

namespace xor_os {

int create_unique_file(std::string& name) {
  // mkstemp opens with O_CREAT | O_EXCL, which never follows a link.
  const int fd = mkstemp(name.data());
  if (fd >= 0) {
    (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Held until it is closed, by the system even for a program killed:
    // what tells a temporary being written from one left behind.
    (void)flock(fd, LOCK_EX | LOCK_NB);
  }
  return fd;
}

bool remove_if_unused(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat held {};
  struct stat named {};
  // Still under its name once locked: not one its program has just renamed.
  const bool unused = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                      flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(name.c_str(), &named) == 0 &&
                      named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
                      unlink(name.c_str()) == 0;
  (void)close(fd);
  return unused;
}

bool path_fits(const std::string& /*path*/) { return true; }

int open_existing_file(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// Every device is in a folder here.
bool names_a_device(const std::string& /*path*/) { return false; }

bool write_all(int fd, const char* data, std::size_t size) {
  // A pipe whose reader has gone is a failed write, not the end of the
  // program: the caller still has its table to print. SIGPIPE is held back
  // meanwhile, and one it caused is taken off again.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  (void)pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  sigset_t pending;
  const bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  bool written = true;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      written = false;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  const int error = errno;
  if (!written && error == EPIPE && !was_pending) {
    const timespec now{};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

bool may_write(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

namespace {

// The folder `path` is in, as lstat sees it.
bool folder_status(const std::string& path, struct stat& folder) {
  const std::string::size_type slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? "."
                           : slash == 0               ? "/"
                                                      : path.substr(0, slash);
  return stat(name.c_str(), &folder) == 0;
}

}  // namespace

bool may_replace(const std::string& path) {
  struct stat file {};
  struct stat folder {};
  if (stat(path.c_str(), &file) != 0 || !folder_status(path, folder)) {
    return true;  // the rename says why itself
  }
  const uid_t user = geteuid();
  return (folder.st_mode & S_ISVTX) == 0 || user == 0 || file.st_uid == user ||
         folder.st_uid == user;
}

bool may_follow(const std::string& link) {
  struct stat self {};
  struct stat folder {};
  if (lstat(link.c_str(), &self) != 0 || !S_ISLNK(self.st_mode) || !folder_status(link, folder)) {
    return true;
  }
  const bool open_to_all = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !open_to_all || self.st_uid == geteuid() || self.st_uid == folder.st_uid;
}

bool give_permissions(int fd, const std::string& like) {
  if (like.empty()) {
    // What open(..., 0666) would have given: the user's umask applies.
    const mode_t mask = umask(0);
    (void)umask(mask);
    return fchmod(fd, static_cast<mode_t>(0666U & ~mask)) == 0;
  }
  struct stat old {};
  if (stat(like.c_str(), &old) != 0) {
    return false;
  }
  // Only root may give a file away, so failing here is usual; the file
  // then stays this user's, with the old permissions all the same.
  (void)fchown(fd, old.st_uid, old.st_gid);
  return fchmod(fd, old.st_mode & 0777U) == 0;
}

bool sync_file(int fd) { return fsync(fd) == 0; }

bool close_file(int fd) { return close(fd) == 0 || errno == EINTR; }

bool replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool sync_folder(const std::string& folder) {
  // A folder this user may write but not read cannot be opened to ask.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return true;
  }
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  (void)close(fd);
  errno = error;
  // Some file systems keep no folder to sync (EINVAL), as a pipe would not.
  return synced || error == EINVAL || error == EROFS || error == ENOTSUP;
}

namespace {

std::optional<FileIdentity> identity_if_kept(const struct stat& file) {
  if (!(S_ISREG(file.st_mode) || S_ISDIR(file.st_mode))) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(file.st_dev),
                      static_cast<std::uint64_t>(file.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) {
    return std::nullopt;
  }
  return identity_if_kept(file);
}

namespace {

std::optional<FileIdentity> file_of_descriptor(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    return std::nullopt;
  }
  return identity_if_kept(file);
}

}  // namespace

std::optional<FileIdentity> standard_output_file() { return file_of_descriptor(STDOUT_FILENO); }

std::optional<FileIdentity> standard_error_file() { return file_of_descriptor(STDERR_FILENO); }

bool reaches_standard_output(const std::string& path) {
  struct stat named {};
  struct stat out {};
  return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

bool same_name(const std::string& a, const std::string& b) { return a == b; }

void remove_at_once(const char* name) { (void)unlink(name); }

}  // namespace xor_os
