#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "os/own_lock.h"
#include "os/process.h"

namespace xor_os {

namespace {

// The number in the note at `note`, or 0.
std::uint64_t noted(const std::string& note) {
  std::uint64_t pid = 0;
  std::ifstream(note) >> pid;
  return pid;
}

// The process holding a flock on the file (device, inode) in /proc/locks,
// whose lines read "1: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE 0 EOF".
std::uint64_t listed(dev_t device, ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream in(line);
    std::string number;
    std::string kind;
    std::string mode;
    std::string access;
    std::uint64_t pid = 0;
    std::string file;
    if (!(in >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") {
      continue;  // a POSIX lock, or one waiting ("->")
    }
    std::istringstream where(file);
    unsigned major_of = 0;
    unsigned minor_of = 0;
    std::uint64_t inode_of = 0;
    char colon = 0;
    char colon_again = 0;
    if (where >> std::hex >> major_of >> colon >> minor_of >> colon_again >> std::dec >> inode_of &&
        colon == ':' && colon_again == ':' && inode_of == inode && major_of == major(device) &&
        minor_of == minor(device)) {
      return pid;
    }
  }
  return 0;
}

}  // namespace

OwnLock::Attempt OwnLock::take(const std::string& path, const std::string& note) {
  release();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
  made_ = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) {
    return {Taken::failed, errno};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    (void)::close(fd);
    made_ = false;
    return {error == EWOULDBLOCK ? Taken::busy : Taken::failed, error};
  }
  fd_ = fd;
  // The note is written beside its name and renamed, so a reader never
  // sees half of it; one left by a program killed before is replaced. It
  // stays open, so that its inode is not given to another file while this
  // one holds the lock.
  const std::string part = note + ".part";
  const int written = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const std::string pid = std::to_string(this_process()) + "\n";
  if (written >= 0 &&
      ::write(written, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size()) &&
      ::rename(part.c_str(), note.c_str()) == 0) {
    note_ = note;
    note_fd_ = written;
  } else {
    if (written >= 0) {
      (void)::close(written);
    }
    (void)::unlink(part.c_str());
  }
  return {Taken::yes, 0};
}

void OwnLock::release() {
  if (fd_ < 0) {
    return;
  }
  // Still holding the lock, so no other program has written a note yet;
  // one put there by someone else is theirs and stays.
  struct stat named {};
  struct stat own {};
  if (note_fd_ >= 0 && ::stat(note_.c_str(), &named) == 0 && ::fstat(note_fd_, &own) == 0 &&
      named.st_dev == own.st_dev && named.st_ino == own.st_ino) {
    (void)::unlink(note_.c_str());
  }
  if (note_fd_ >= 0) {
    (void)::close(note_fd_);
  }
  note_fd_ = -1;
  note_.clear();
  (void)::close(fd_);
  fd_ = -1;
  made_ = false;
}

std::uint64_t OwnLock::holder(const std::string& path, const std::string& note) {
  struct stat file {};
  if (::stat(path.c_str(), &file) == 0) {
    if (const std::uint64_t pid = listed(file.st_dev, file.st_ino)) {
      return pid;
    }
  }
  return noted(note);
}

}  // namespace xor_os
