// A lock that keeps a second program off a file while one works on it: taken
// on a file of its own beside it (NAME.lock), which nothing ever renames, so
// the file it guards may still be replaced. The system lets go of it when
// the program ends in any way, killed too, so a lock left behind never
// blocks the next one.
#pragma once

#include <string>

namespace xor_os {

class FileLock {
 public:
  enum class Taken {
    yes,
    busy,    // another program holds it
    failed,  // `error` says why
  };
  struct Attempt {
    Taken taken = Taken::failed;
    int error = 0;  // the errno value, when it failed
  };

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&&) = delete;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock() { release(); }

  // Takes the lock of `path` (the lock file `path` itself) at once, never waiting.
  Attempt take(const std::string& path);
  // Lets go of it and removes the lock file.
  void release();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace xor_os
