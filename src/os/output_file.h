// Writing an output file (a picture, a state file) so that a failure never
// leaves a half-written file under its name: the text goes to a temporary
// file of a new, unique name beside it, which takes the name only when it is
// whole and on the disk. A name that is not a regular file (a device, a
// FIFO, /dev/stdout) is written straight through instead, and a symbolic
// link is followed, so the file it points to is the one replaced.
#pragma once

#include <string>
#include <string_view>

#include "os/failure.h"

namespace xor_os {

// Whether two names lead to one file: the same file where they name one,
// the same name in the same folder where they name none yet. Links are
// followed; "d/./a.svg" and "d/a.svg" are one file, and on Windows so are
// "a.svg" and "A.SVG".
bool same_file(const std::string& a, const std::string& b);

// Whether `path` is the regular file standard output goes to: writing it
// would lose what the program prints there.
bool is_standard_output(const std::string& path);
// The same for standard error: a message would land inside the file.
bool is_standard_error(const std::string& path);

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  // Whatever ends the work early, no temporary file is left behind; nor is
  // one when a signal ends the program.
  ~OutputFile();

  // Readies the place, so that one that cannot be written fails before any
  // work is done: a folder, a missing folder, a file this user may not
  // write. False, with failure() saying why, when it cannot. Temporaries of
  // this name that a killed run left behind are removed first.
  bool open();
  // Adds to the file; may be called many times. False once anything failed.
  bool write(std::string_view data);
  // Puts the whole file in place, a replaced file's permissions kept. False,
  // with failure() saying why, when it could not be; a regular file under the
  // name is then left as it was, unless the file is in place and only its
  // folder could not be put on the disk.
  bool finish();

  const std::string& path() const { return path_; }
  // What failed; What::none while nothing has.
  const Failure& failure() const { return failure_; }

 private:
  // Records why the file cannot be written: the errno value `error` of a
  // write, or what else failed; false.
  bool fail(int error);
  bool fail_for(What what, int error = 0, std::string path = "");
  // The temporary beside target_ made and registered for removal; false,
  // with the reason, when it cannot be.
  bool create_temporary(bool replacing);
  void discard();

  std::string path_;
  std::string target_;     // path_ with its links followed
  std::string temporary_;  // empty when writing straight through
  int fd_ = -1;
  int slot_ = -1;         // where temporary_ is known to the signal handler
  bool through_ = false;  // a device or a FIFO, written straight through
  bool failed_ = false;
  Failure failure_;
};

}  // namespace xor_os
