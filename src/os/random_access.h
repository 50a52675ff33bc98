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

  // Each call gives the errno value of its failure, 0 when it did what it
  // says: the reason travels with the answer, not through errno.

  // Opens the existing regular file `path` for reading and writing, or for
  // reading only. A name that is no regular file (a device, a FIFO) fails
  // with ENODEV and nothing read or written.
  int open(const std::string& path, bool writable = true);
  // The file's length in bytes.
  int size(std::uint64_t& bytes) const;
  // Makes the file `bytes` long; what is added reads as zeros and, where
  // the system can, takes no room on the disk until written.
  int extend(std::uint64_t bytes);
  struct Read {
    std::size_t bytes = 0;  // fewer than asked at the file's end
    int error = 0;
  };
  // Up to `size` bytes from `offset`.
  Read read_at(std::uint64_t offset, void* data, std::size_t size);
  int write_at(std::uint64_t offset, const void* data, std::size_t size);
  // What was written goes to the disk.
  int sync();
  int close();

 private:
  int fd_ = -1;
};

}  // namespace xor_os
