// A lock on a file itself, whatever name it is reached by (a hard link, a
// symbolic one, dir/../file): `flock` on a descriptor of the file, which on
// Linux never meets SQLite's own `fcntl` locks on it. No file beside it
// holds the lock, so removing or renaming one lets nobody in; a note beside
// it (NOTE, this process's number) only tells a second program who holds
// it. The system lets go of it when the program ends in any way.
#pragma once

#include <cstdint>
#include <string>

namespace xor_os {

class OwnLock {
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

  OwnLock() = default;
  OwnLock(const OwnLock&) = delete;
  OwnLock& operator=(const OwnLock&) = delete;
  OwnLock(OwnLock&&) = delete;
  OwnLock& operator=(OwnLock&&) = delete;
  ~OwnLock() { release(); }

  // Takes the lock of the file `path` (made empty when there is none) at
  // once, never waiting, and then writes the note `note` beside it.
  Attempt take(const std::string& path, const std::string& note);
  // Whether take() made the file.
  bool made() const { return made_; }
  // Removes the note, when it is still this one's, and lets go of the lock.
  void release();

  // The process that holds the lock of the file at `path`, as the system's
  // table of locks tells; else as the note `note` says; 0 when neither does.
  static std::uint64_t holder(const std::string& path, const std::string& note);

 private:
  std::string note_;
  int note_fd_ = -1;  // the note, kept open
  int fd_ = -1;
  bool made_ = false;
};

}  // namespace xor_os
