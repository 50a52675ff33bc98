// A folder whose new list of names the disk fails to take: the file is in
// place, but the writer says it may not survive a crash. A program of its
// own, whose fsync stands in for the system's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/reasons.h"
#include "os/output_file.h"

namespace {

// What fsync of a folder fails with; 0 while it succeeds.
std::atomic<int> folder_error{0};

}  // namespace

extern "C" int fsync(int fd) {
  struct stat file {};
  const int error = folder_error.load();
  if (error != 0 && fstat(fd, &file) == 0 && S_ISDIR(file.st_mode)) {
    errno = error;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;

struct Sync {
  int error;
  const char* says;  // "" for a failure that is no fault
};

void PrintTo(const Sync& s, std::ostream* os) { *os << "errno " << s.error; }

class FolderSync : public testing::TestWithParam<Sync> {};

TEST_P(FolderSync, FailureOfTheDiskIsSaid) {
  std::string name = (fs::temp_directory_path() / "xor_folder_sync_XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path dir = name;
  xor_os::OutputFile file((dir / "a.svg").string());
  ASSERT_TRUE(file.open()) << xor_console::write_error(file);
  ASSERT_TRUE(file.write("<svg/>"));
  folder_error = GetParam().error;
  const bool finished = file.finish();
  folder_error = 0;
  std::ostringstream text;
  text << std::ifstream(dir / "a.svg").rdbuf();
  fs::remove_all(dir);
  EXPECT_EQ(text.str(), "<svg/>");
  EXPECT_EQ(finished, *GetParam().says == '\0');
  EXPECT_NE(xor_console::write_error(file).find(GetParam().says), std::string::npos)
      << xor_console::write_error(file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderSync,
    testing::Values(Sync{EIO, "blad wejscia-wyjscia (jego katalogu nie zapisano na dysku)"},
                    Sync{ENOSPC, "brak miejsca na dysku (jego katalogu nie zapisano na dysku)"},
                    // File systems that keep no folder to sync.
                    Sync{EINVAL, ""}));

}  // namespace
