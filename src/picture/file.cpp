/*
 * Text goes to a sibling file that finish() renames over the real name. Call open(), then write()
 * as often as needed, then finish(); destroying the object earlier discards the temporary file.
 */
#include "picture/file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace xor_picture {

OutputFile::OutputFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".tmp") {}

OutputFile::~OutputFile() {
  // After finish() the stream is closed, so nothing is removed here.
  if (file_.is_open()) {
    file_.close();
    std::error_code error;
    std::filesystem::remove(temporary_, error);
  }
}

bool OutputFile::open() {
  file_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!file_.is_open()) {
    error_ = "nie mozna zapisac pliku obok \"" + path_ + "\"";
    return false;
  }
  return true;
}

bool OutputFile::write(std::string_view data) {
  file_.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(file_);
}

bool OutputFile::finish() {
  file_.close();
  std::error_code error;
  // Stream failures stick, so this one test catches an earlier failed write as well as a failed
  // flush in close().
  if (!file_) {
    std::filesystem::remove(temporary_, error);
    error_ = "zapis pliku \"" + path_ + "\" nie powiodl sie";
    return false;
  }
  std::filesystem::rename(temporary_, path_, error);
  if (error) {
    std::filesystem::remove(temporary_, error);
    error_ = "zapis pliku \"" + path_ + "\" nie powiodl sie";
    return false;
  }
  return true;
}

}  // namespace xor_picture
