// A file read and written at given offsets, without a shared position: the
// state file's fixed places are each written where they lie, in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xor_os {

class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;
  RandomAccessFile(RandomAccessFile&&) = delete;
  RandomAccessFile& operator=(RandomAccessFile&&) = delete;
  ~RandomAccessFile() { (void)close(); }

  // Calls that fail return false (or -1) with errno saying why.

  // Opens the existing regular file `path` for reading and writing, or for
  // reading only. A name that is no regular file (a device, a FIFO) fails
  // with errno ENODEV and nothing read or written.
  bool open(const std::string& path, bool writable = true);
  // The file's length in bytes.
  bool size(std::uint64_t& bytes) const;
  // Makes the file `bytes` long; what is added reads as zeros and, where
  // the system can, takes no room on the disk until written.
  bool extend(std::uint64_t bytes);
  // Up to `size` bytes from `offset`: how many were read, fewer at the
  // file's end; -1 when reading failed.
  long long read_at(std::uint64_t offset, void* data, std::size_t size);
  bool write_at(std::uint64_t offset, const void* data, std::size_t size);
  // What was written goes to the disk.
  bool sync();
  bool close();

 private:
  int fd_ = -1;
};

}  // namespace xor_os
