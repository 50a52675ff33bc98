// The one writer of every output file: where the text ends up, what is left
// beside it, and what is refused before any work is done.
#include "picture/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that is not there gives an empty string, so a comparison with
// "old" also proves that the file still exists. On a FIFO the open waits for a writer and the read
// goes on until the writing end is closed.
std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Creates the file or cuts an old one to nothing. The unnamed stream closes at the end of the
// statement, so a mode or a time set by the next statement is not disturbed by a late write.
void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own for each test, removed afterwards.
class Folder : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so it needs a string it may change,
    // not a constant.
    std::string name = (fs::temp_directory_path() / "xor_file_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    // Tests change the folder's mode, so it is opened up again before the removal. The calls with
    // an error code do not throw on failure, and remove_all deletes links themselves, not what
    // they lead to.
    fs::permissions(dir_, fs::perms::all, ignored);
    fs::remove_all(dir_, ignored);
  }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    // Lists one level only: a file in "sub" shows up as "sub" alone, and a link is listed even
    // when it leads nowhere. The iterator promises no order, hence the sort before names are
    // compared with a list.
    std::transform(fs::directory_iterator(dir_), fs::directory_iterator(),
                   std::back_inserter(found),
                   [](const fs::directory_entry& e) { return e.path().filename().string(); });
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir_;
};

const std::string kText = "<svg>first part</svg>\n";

// Writes kText to `path` in two parts.
bool write_whole(const std::string& path, std::string* error = nullptr) {
  xor_picture::OutputFile file(path);
  const bool written =
      file.open() && file.write("<svg>first ") && file.write("part</svg>\n") && file.finish();
  if (error != nullptr) {
    *error = file.error();
  }
  return written;
}

// status() follows links, so for a link this is the mode of the file it leads to. The mask keeps
// the permission bits together with the set-id and sticky bits.
fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

// What is there before writing, in a folder of its own.
struct Place {
  const char* what;
  // Runs on the empty folder before the write and makes whatever the case needs there, or nothing.
  std::function<void(const fs::path&)> make;
  std::string given;               // the name written to
  std::string lands_in;            // where the text must be
  fs::perms mode;                  // that file's permissions afterwards
  // Must be written in sorted order, since it is compared with names() element by element. A
  // temporary left behind would appear here as one name too many.
  std::vector<std::string> after;  // the folder's names afterwards
};

// GoogleTest finds this by the parameter's type and names a failed case by its description instead
// of printing the bytes of the struct.
void PrintTo(const Place& p, std::ostream* os) { *os << p.what; }

// Folder is already a testing::Test, so only the parameter interface is added. TestWithParam would
// bring in a second Test base.
class Places : public Folder, public testing::WithParamInterface<Place> {};

TEST_P(Places, GetTheWholeTextAndNothingBeside) {
  const Place& p = GetParam();
  p.make(dir_);
  // With this mask a new file asked for as 0666 becomes 0666 & ~027 = 0640, the mode the table
  // expects for new names. An old file at 0664 must stay 0664, which shows that its mode is
  // carried over and not cut by the mask.
  const mode_t old_mask = umask(027);
  std::string error;
  const bool written = write_whole((dir_ / p.given).string(), &error);
  // The mask belongs to the whole process, so it is put back before the first ASSERT, which would
  // leave the function on failure.
  umask(old_mask);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(read(dir_ / p.lands_in), kText);
  EXPECT_EQ(mode_of(dir_ / p.lands_in), p.mode);
  EXPECT_EQ(names(), p.after);
}

// As long as a name may be on the usual Linux file systems. A temporary called by this name plus a
// suffix could not be created, so the writer has to find a shorter one.
const std::string kLongName(255, 'n');

INSTANTIATE_TEST_SUITE_P(
    Table, Places,
    testing::Values(Place{"a new name, with the umask's permissions",
                          [](const fs::path&) {},
                          "a.svg",
                          "a.svg",
                          fs::perms(0640),
                          {"a.svg"}},
                    Place{"a regular file, its permissions kept",
                          [](const fs::path& d) {
                            // The old text is longer than kText, so writing over it without
                            // cutting it off would leave a tail that the comparison finds.
                            put(d / "a.svg", "old, and longer than the new text ...............");
                            // Stricter than the 0640 a new file would get, so a replacement made
                            // with default permissions would show.
                            fs::permissions(d / "a.svg", fs::perms(0600));
                          },
                          "a.svg",
                          "a.svg",
                          fs::perms(0600),
                          {"a.svg"}},
                    Place{"a group-readable file",
                          [](const fs::path& d) {
                            put(d / "a.svg", "old");
                            fs::permissions(d / "a.svg", fs::perms(0664));
                          },
                          "a.svg",
                          "a.svg",
                          fs::perms(0664),
                          {"a.svg"}},
                    Place{"a link to a file: the file is replaced, the link stays",
                          [](const fs::path& d) {
                            put(d / "real.svg", "old");
                            fs::permissions(d / "real.svg", fs::perms(0600));
                            fs::create_symlink("real.svg", d / "link.svg");
                          },
                          "link.svg",
                          "real.svg",
                          fs::perms(0600),
                          {"link.svg", "real.svg"}},
                    Place{"a link into a folder, relative to the link",
                          [](const fs::path& d) {
                            fs::create_directory(d / "sub");
                            put(d / "sub" / "real.svg", "old");
                            fs::permissions(d / "sub" / "real.svg", fs::perms(0644));
                            // The target is resolved from the folder that holds the link, not from
                            // the directory the test program runs in.
                            fs::create_symlink("sub/real.svg", d / "link.svg");
                          },
                          "link.svg",
                          "sub/real.svg",
                          fs::perms(0644),
                          {"link.svg", "sub"}},
                    Place{"a link to a link leading nowhere yet",
                          [](const fs::path& d) {
                            // The chain goes first, second, made.svg, and the last does not exist.
                            // The text must create made.svg at the end of the chain and leave both
                            // links as links.
                            fs::create_symlink("second", d / "first");
                            fs::create_symlink("made.svg", d / "second");
                          },
                          "first",
                          "made.svg",
                          fs::perms(0640),
                          {"first", "made.svg", "second"}},
                    Place{"a name beside the user's own .tmp file, which is left alone",
                          [](const fs::path& d) { put(d / "a.svg.tmp", "notes"); },
                          "a.svg",
                          "a.svg",
                          fs::perms(0640),
                          {"a.svg", "a.svg.tmp"}},
                    Place{"a name of 255 characters",
                          [](const fs::path&) {},
                          kLongName,
                          kLongName,
                          fs::perms(0640),
                          {kLongName}}));

// The table above compares names only; this checks that the neighbouring file also kept its
// content.
TEST_F(Folder, UsersTemporaryKeepsItsText) {
  put(dir_ / "a.svg.tmp", "notes");
  ASSERT_TRUE(write_whole((dir_ / "a.svg").string()));
  EXPECT_EQ(read(dir_ / "a.svg.tmp"), "notes");
}

TEST_F(Folder, TwoWritersOfOneNameLeaveOneWholeFile) {
  const std::string path = (dir_ / "a.svg").string();
  xor_picture::OutputFile first(path);
  xor_picture::OutputFile second(path);
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  ASSERT_TRUE(first.write("<first/>"));
  ASSERT_TRUE(second.write("<second/>"));
  ASSERT_TRUE(first.finish());
  ASSERT_TRUE(second.finish());
  EXPECT_EQ(read(path), "<second/>");
  EXPECT_EQ(names(), std::vector<std::string>{"a.svg"});
}

TEST_F(Folder, UnfinishedFileLeavesTheOldOneAndNoTemporary) {
  put(dir_ / "a.svg", "old");
  {
    xor_picture::OutputFile file((dir_ / "a.svg").string());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ(names().size(), 2u) << "the temporary is beside it meanwhile";
  }
  EXPECT_EQ(read(dir_ / "a.svg"), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"a.svg"});
}

TEST_F(Folder, NameTakenByAFolderMeanwhileFailsAndLeavesNoTemporary) {
  xor_picture::OutputFile file((dir_ / "a.svg").string());
  ASSERT_TRUE(file.open());
  ASSERT_TRUE(file.write("new"));
  fs::create_directory(dir_ / "a.svg");
  put(dir_ / "a.svg" / "inside", "x");
  EXPECT_FALSE(file.finish());
  EXPECT_NE(file.error().find("a.svg"), std::string::npos) << file.error();
  EXPECT_EQ(names(), std::vector<std::string>{"a.svg"});
  EXPECT_TRUE(fs::is_directory(dir_ / "a.svg"));
}

// Names that are no regular file get the text as it is written.
TEST_F(Folder, DeviceIsWrittenThroughAndStaysADevice) {
  // A writer that moved a temporary over the name would, when run as root, leave a regular file in
  // place of the device; the check below would catch that.
  ASSERT_TRUE(write_whole("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(Folder, FifoIsWrittenThroughToItsReader) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // The reader's open waits for the writer's, and reads to the end.
  std::thread reader([&] { got = read(fifo); });
  // The result is kept and checked only after the join. An ASSERT that returned earlier would
  // destroy a thread that can still be joined, and that ends the program.
  const bool written = write_whole(fifo.string());
  // After the join it is certain that the reader has finished with `got`, so it can be read here
  // without a lock.
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(got, kText);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names(), std::vector<std::string>{"pipe"});
}

TEST_F(Folder, DeviceThatFailsToTakeTheTextSaysSo) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  std::string error;
  // /dev/full opens normally and answers writes with ENOSPC. Whether write() or finish() meets the
  // error does not matter, as write_whole returns false for both.
  EXPECT_FALSE(write_whole("/dev/full", &error));
  EXPECT_NE(error.find("brak miejsca"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(Folder, PipeWhoseReaderHasGoneFailsAndTheProgramGoesOn) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  // With the only reading end closed, a write to the pipe raises SIGPIPE, and gives EPIPE where
  // the signal does not end the process. The writing end stays open until after the write, because
  // its number is what the /dev/fd name refers to.
  close(ends[0]);
  std::string error;
  // Without care, SIGPIPE would end this test program here.
  EXPECT_FALSE(write_whole("/dev/fd/" + std::to_string(ends[1]), &error));
  close(ends[1]);
  EXPECT_NE(error.find("nie czyta"), std::string::npos) << error;
}

struct Refusal {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::string given;
  // Only a part of the expected message; the rest of it may vary.
  const char* says;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class Refusals : public Folder, public testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, ComeAtOpenAndChangeNothing) {
  const Refusal& r = GetParam();
  r.make(dir_);
  const std::vector<std::string> before = names();
  xor_picture::OutputFile file(r.given.empty() ? "" : (dir_ / r.given).string());
  EXPECT_FALSE(file.open());
  EXPECT_NE(file.error().find(r.says), std::string::npos) << file.error();
  EXPECT_FALSE(file.write("x"));
  EXPECT_FALSE(file.finish());
  EXPECT_EQ(names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    testing::Values(Refusal{"a folder", [](const fs::path& d) { fs::create_directory(d / "adir"); },
                            "adir", "katalog, nie plik"},
                    Refusal{"a link to a folder",
                            [](const fs::path& d) {
                              fs::create_directory(d / "adir");
                              fs::create_symlink("adir", d / "link");
                            },
                            "link", "katalog, nie plik"},
                    Refusal{"a missing folder", [](const fs::path&) {}, "none/a.svg",
                            "nie ma takiego katalogu"},
                    Refusal{"a name under a file", [](const fs::path& d) { put(d / "f", "x"); },
                            "f/a.svg", "nie jest katalogiem"},
                    Refusal{"a loop of links",
                            [](const fs::path& d) {
                              // The links lead a, b, a and so on, so following them has to give up
                              // at some point instead of running for ever.
                              fs::create_symlink("b", d / "a");
                              fs::create_symlink("a", d / "b");
                            },
                            "a", "dowiazan"},
                    Refusal{"no name", [](const fs::path&) {}, "", "nie podano"}));

// What a user who is not root may not write stays as it is. Root passes
// every access check, so as root the case is tried as nobody.
void refuse_the_unwritable(const fs::path& dir) {
  put(dir / "read-only.svg", "old");
  fs::permissions(dir / "read-only.svg", fs::perms(0444));
  xor_picture::OutputFile file((dir / "read-only.svg").string());
  EXPECT_FALSE(file.open());
  EXPECT_NE(file.error().find("brak prawa zapisu"), std::string::npos) << file.error();
  EXPECT_EQ(read(dir / "read-only.svg"), "old");
}

TEST_F(Folder, FileTheUserMayNotWriteIsNotReplaced) {
  if (geteuid() != 0) {
    refuse_the_unwritable(dir_);
    return;
  }
  constexpr uid_t kNobody = 65534;
  fs::permissions(dir_, fs::perms(0777));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(3);
    }
    refuse_the_unwritable(dir_);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) {
    GTEST_SKIP() << "no user nobody to be had";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
}

}  // namespace
