// Writing an output file (a picture, a state file) so that a failure never
// leaves a half-written file under its name: the text goes to a temporary
// file beside it, which takes the name only when it is whole.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace xor_picture {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  // Whatever ends the work early, no temporary file is left behind.
  ~OutputFile();

  // Readies the place, so that one that cannot be written fails before any
  // work is done. False, with error() saying why, when it cannot.
  bool open();
  // Adds to the file; may be called many times. False once anything failed.
  bool write(std::string_view data);
  // Puts the whole file in place. False, with error() saying why, when it
  // could not be; the old file under the name is then left as it was.
  bool finish();

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string temporary_;
  std::ofstream file_;
  std::string error_;
};

}  // namespace xor_picture
