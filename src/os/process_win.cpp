#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <thread>

#include "os/process.h"

namespace xor_os {

bool start_program() {
  for (int fd = 0; fd <= 2; ++fd) {
    // A console program started with no handle for it: the runtime keeps
    // the number without one.
    const intptr_t handle = _get_osfhandle(fd);
    if (handle != -1 && handle != -2) {
      continue;
    }
    const int opened = _open("NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY | _O_NOINHERIT);
    if (opened < 0) {
      return false;
    }
    if (opened != fd) {
      (void)_dup2(opened, fd);
      (void)_close(opened);
    }
  }
  return true;
}

// A Windows process keeps running when its parent ends, and the MPI build is
// not made for Windows; one number that never changes will do.
// Windows has no name for standard input that opens it anew.
bool is_closed_standard_input(const std::string& /*path*/, std::FILE* /*file*/) { return false; }

std::uint64_t this_process() { return GetCurrentProcessId(); }

std::uint64_t parent_process() { return 0; }

unsigned usable_cores() {
  // The cores this process may run on (start /affinity, or a job object),
  // within its processor group.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<unsigned>(std::bitset<sizeof process * 8>(process).count());
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

unsigned machine_cores() { return std::max(1U, std::thread::hardware_concurrency()); }

}  // namespace xor_os
