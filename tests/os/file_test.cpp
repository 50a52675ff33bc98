// The one writer of every output file: where the text ends up, what is left
// beside it, and what is refused before any work is done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/reasons.h"
#include "os/output_file.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own for each test, removed afterwards.
class Folder : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "xor_file_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::all, ignored);
    fs::remove_all(dir_, ignored);
  }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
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
  xor_os::OutputFile file(path);
  const bool written =
      file.open() && file.write("<svg>first ") && file.write("part</svg>\n") && file.finish();
  if (error != nullptr) {
    *error = xor_console::write_error(file);
  }
  return written;
}

fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

// What is there before writing, in a folder of its own.
struct Place {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::string given;               // the name written to
  std::string lands_in;            // where the text must be
  fs::perms mode;                  // that file's permissions afterwards
  std::vector<std::string> after;  // the folder's names afterwards
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.what; }

class Places : public Folder, public testing::WithParamInterface<Place> {};

TEST_P(Places, GetTheWholeTextAndNothingBeside) {
  const Place& p = GetParam();
  p.make(dir_);
  const mode_t old_mask = umask(027);
  std::string error;
  const bool written = write_whole((dir_ / p.given).string(), &error);
  umask(old_mask);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(read(dir_ / p.lands_in), kText);
  EXPECT_EQ(mode_of(dir_ / p.lands_in), p.mode);
  EXPECT_EQ(names(), p.after);
}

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
                            put(d / "a.svg", "old, and longer than the new text ...............");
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
                            fs::create_symlink("sub/real.svg", d / "link.svg");
                          },
                          "link.svg",
                          "sub/real.svg",
                          fs::perms(0644),
                          {"link.svg", "sub"}},
                    Place{"a link to a link leading nowhere yet",
                          [](const fs::path& d) {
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

TEST_F(Folder, UsersTemporaryKeepsItsText) {
  put(dir_ / "a.svg.tmp", "notes");
  ASSERT_TRUE(write_whole((dir_ / "a.svg").string()));
  EXPECT_EQ(read(dir_ / "a.svg.tmp"), "notes");
}

TEST_F(Folder, TwoWritersOfOneNameLeaveOneWholeFile) {
  const std::string path = (dir_ / "a.svg").string();
  xor_os::OutputFile first(path);
  xor_os::OutputFile second(path);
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
    xor_os::OutputFile file((dir_ / "a.svg").string());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ(names().size(), 2u) << "the temporary is beside it meanwhile";
  }
  EXPECT_EQ(read(dir_ / "a.svg"), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"a.svg"});
}

TEST_F(Folder, NameTakenByAFolderMeanwhileFailsAndLeavesNoTemporary) {
  xor_os::OutputFile file((dir_ / "a.svg").string());
  ASSERT_TRUE(file.open());
  ASSERT_TRUE(file.write("new"));
  fs::create_directory(dir_ / "a.svg");
  put(dir_ / "a.svg" / "inside", "x");
  EXPECT_FALSE(file.finish());
  EXPECT_NE(xor_console::write_error(file).find("a.svg"), std::string::npos)
      << xor_console::write_error(file);
  EXPECT_EQ(names(), std::vector<std::string>{"a.svg"});
  EXPECT_TRUE(fs::is_directory(dir_ / "a.svg"));
}

// Names that are no regular file get the text as it is written.
TEST_F(Folder, DeviceIsWrittenThroughAndStaysADevice) {
  ASSERT_TRUE(write_whole("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(Folder, FifoIsWrittenThroughToItsReader) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // The reader's open waits for the writer's, and reads to the end.
  std::thread reader([&] { got = read(fifo); });
  const bool written = write_whole(fifo.string());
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
  EXPECT_FALSE(write_whole("/dev/full", &error));
  EXPECT_NE(error.find("brak miejsca"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(Folder, PipeWhoseReaderHasGoneFailsAndTheProgramGoesOn) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  close(ends[0]);
  std::string error;
  // Without care, SIGPIPE would end this test program here.
  EXPECT_FALSE(write_whole("/dev/fd/" + std::to_string(ends[1]), &error));
  close(ends[1]);
  EXPECT_NE(error.find("nie czyta"), std::string::npos) << error;
}

// A run killed while writing leaves its temporary; the next writer of the
// name removes it, and nothing else: not a temporary still being written,
// nor one newer than this run, nor a name of another pattern.
TEST_F(Folder, TemporariesLeftBehindAreRemovedByTheNextWriter) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"a.svg.tmp-Ab12Cd", "a.svg.tmp-notes", "a.svg.tmp-Ab12Cd7",
                           "b.svg.tmp-Ab12Cd", "a.svg.tmp-in0use", "a.svg.tmp-fresh1"}) {
    put(dir_ / name, "left");
    fs::last_write_time(dir_ / name, old);
  }
  fs::last_write_time(dir_ / "a.svg.tmp-fresh1",
                      fs::file_time_type::clock::now() + std::chrono::hours(1));
  fs::create_directory(dir_ / "a.svg.tmp-folder");
  fs::last_write_time(dir_ / "a.svg.tmp-folder", old);
  // As a writer still going holds it.
  const int in_use = ::open((dir_ / "a.svg.tmp-in0use").c_str(), O_RDONLY);
  ASSERT_EQ(flock(in_use, LOCK_EX), 0);
  ASSERT_TRUE(write_whole((dir_ / "a.svg").string()));
  close(in_use);
  EXPECT_EQ(names(), (std::vector<std::string>{"a.svg", "a.svg.tmp-Ab12Cd7", "a.svg.tmp-folder",
                                               "a.svg.tmp-fresh1", "a.svg.tmp-in0use",
                                               "a.svg.tmp-notes", "b.svg.tmp-Ab12Cd"}));
}

// Each temporary must be known to the signal handler, in slots of a fixed
// number: one more file written at once is refused, in its own words.
TEST_F(Folder, TooManyFilesWrittenAtOnceAreSaidSo) {
  std::vector<std::unique_ptr<xor_os::OutputFile>> files;
  std::string error;
  for (int k = 0; k < 1000 && error.empty(); ++k) {
    files.push_back(std::make_unique<xor_os::OutputFile>((dir_ / std::to_string(k)).string()));
    if (!files.back()->open()) {
      error = xor_console::write_error(*files.back());
      files.pop_back();
    }
  }
  EXPECT_NE(error.find("za duzo plikow zapisywanych naraz"), std::string::npos) << error;
  EXPECT_EQ(names().size(), files.size()) << "a temporary for each file open, no other";
  files.clear();
  EXPECT_TRUE(names().empty());
}

struct Refusal {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::string given;
  const char* says;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class Refusals : public Folder, public testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, ComeAtOpenAndChangeNothing) {
  const Refusal& r = GetParam();
  r.make(dir_);
  const std::vector<std::string> before = names();
  xor_os::OutputFile file(r.given.empty() ? "" : (dir_ / r.given).string());
  EXPECT_FALSE(file.open());
  EXPECT_NE(xor_console::write_error(file).find(r.says), std::string::npos)
      << xor_console::write_error(file);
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
                              fs::create_symlink("b", d / "a");
                              fs::create_symlink("a", d / "b");
                            },
                            "a", "dowiazan"},
                    Refusal{"no name", [](const fs::path&) {}, "", "nie podano"}));

// Two names of output files, and whether they lead to one file.
struct Namesake {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::string first;
  std::string second;
  bool same;
};

void PrintTo(const Namesake& n, std::ostream* os) { *os << n.what; }

class Namesakes : public Folder, public testing::WithParamInterface<Namesake> {};

TEST_P(Namesakes, AreOneFileWhateverTheSpelling) {
  const Namesake& n = GetParam();
  n.make(dir_);
  EXPECT_EQ(xor_os::same_file((dir_ / n.first).string(), (dir_ / n.second).string()), n.same);
  EXPECT_EQ(xor_os::same_file((dir_ / n.second).string(), (dir_ / n.first).string()), n.same);
}

void make_d(const fs::path& dir) { fs::create_directory(dir / "d"); }

INSTANTIATE_TEST_SUITE_P(
    Table, Namesakes,
    testing::Values(Namesake{"one new name", make_d, "d/a.svg", "d/a.svg", true},
                    Namesake{"a new name through ./", make_d, "d/a.svg", "d/./a.svg", true},
                    Namesake{"a new name through ..", make_d, "d/a.svg", "d/../d/a.svg", true},
                    Namesake{"a new name through a linked folder",
                             [](const fs::path& d) {
                               make_d(d);
                               fs::create_directory_symlink("d", d / "e");
                             },
                             "d/a.svg", "e/a.svg", true},
                    Namesake{"a link to a new name",
                             [](const fs::path& d) {
                               make_d(d);
                               fs::create_symlink("a.svg", d / "d/link.svg");
                             },
                             "d/a.svg", "d/link.svg", true},
                    Namesake{"a link to a file",
                             [](const fs::path& d) {
                               make_d(d);
                               put(d / "d/a.svg", "old");
                               fs::create_symlink("a.svg", d / "d/link.svg");
                             },
                             "d/a.svg", "d/link.svg", true},
                    Namesake{"a hard link",
                             [](const fs::path& d) {
                               make_d(d);
                               put(d / "d/a.svg", "old");
                               fs::create_hard_link(d / "d/a.svg", d / "d/b.svg");
                             },
                             "d/a.svg", "d/b.svg", true},
                    Namesake{"two new names", make_d, "d/a.svg", "d/b.svg", false},
                    Namesake{"letter case, here", make_d, "d/a.svg", "d/A.svg", false},
                    Namesake{"one name in two folders",
                             [](const fs::path& d) {
                               make_d(d);
                               fs::create_directory(d / "e");
                             },
                             "d/a.svg", "e/a.svg", false},
                    Namesake{"a file and a new name",
                             [](const fs::path& d) {
                               make_d(d);
                               put(d / "d/a.svg", "old");
                             },
                             "d/a.svg", "d/b.svg", false},
                    Namesake{"a file and a copy",
                             [](const fs::path& d) {
                               make_d(d);
                               put(d / "d/a.svg", "old");
                               put(d / "d/b.svg", "old");
                             },
                             "d/a.svg", "d/b.svg", false},
                    Namesake{"a file and its folder",
                             [](const fs::path& d) {
                               make_d(d);
                               put(d / "d/a.svg", "old");
                             },
                             "d/a.svg", "d", false},
                    Namesake{"names in a missing folder", [](const fs::path&) {}, "none/a.svg",
                             "none/./a.svg", false}));

// The standard stream `fd` sent to a file of the folder for as long as
// `check` runs.
void with_stream_in(int stream, const fs::path& file, const std::function<void()>& check) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved = dup(stream);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(saved, 0);
  ASSERT_GE(fd, 0);
  dup2(fd, stream);
  close(fd);
  check();
  dup2(saved, stream);
  close(saved);
}

// Standard output and standard error, each known by the file it goes to.
struct Stream {
  int fd;
  bool (*is_it)(const std::string&);
  const char* device;
};

void PrintTo(const Stream& s, std::ostream* os) { *os << s.device; }

class StandardStream : public Folder, public testing::WithParamInterface<Stream> {};

TEST_P(StandardStream, IsKnownByAnyOfItsNames) {
  const Stream& s = GetParam();
  put(dir_ / "other.txt", "");
  fs::create_symlink("out.txt", dir_ / "link.txt");
  std::array<bool, 6> found{};
  with_stream_in(s.fd, dir_ / "out.txt", [&] {
    found = {s.is_it((dir_ / "out.txt").string()),
             s.is_it((dir_ / "link.txt").string()),
             s.is_it(s.device),
             s.is_it((dir_ / "other.txt").string()),
             s.is_it((dir_ / "new.txt").string()),
             s.is_it(dir_.string())};
  });
  EXPECT_EQ(found, (std::array<bool, 6>{true, true, true, false, false, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandardStream,
    testing::Values(Stream{STDOUT_FILENO, xor_os::is_standard_output, "/dev/stdout"},
                    Stream{STDERR_FILENO, xor_os::is_standard_error, "/dev/stderr"}));

TEST_F(Folder, StandardOutputThatIsNoFileIsNoClash) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  const bool clash = xor_os::is_standard_output("/dev/stdout");
  dup2(saved, STDOUT_FILENO);
  for (const int fd : {saved, ends[0], ends[1]}) {
    close(fd);
  }
  EXPECT_FALSE(clash) << "a pipe takes the picture as it takes the table";
}

// The words for why a file cannot be written; a number only when there are none.
struct Reason {
  int error;
  bool device;
  const char* says;
};

void PrintTo(const Reason& r, std::ostream* os) {
  *os << "errno " << r.error << (r.device ? " of a device" : "");
}

class Reasons : public testing::TestWithParam<Reason> {};

TEST_P(Reasons, AreSaidInWords) {
  const Reason& r = GetParam();
  EXPECT_EQ(xor_console::plain_reason(r.error, r.device), r.says);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reasons,
    testing::Values(Reason{EACCES, false, "brak prawa zapisu"},
                    Reason{EINVAL, false, "niepoprawna nazwa pliku"},
                    Reason{EINVAL, true, "to urzadzenie nie przyjmuje zapisu"},
                    Reason{EBADF, true, "to urzadzenie nie przyjmuje zapisu"},
                    Reason{EBADF, false, "to nazwa urzadzenia, nie pliku"},
                    Reason{ENOSPC, true, "brak miejsca na dysku"},
                    Reason{ENOSPC, false, "brak miejsca na dysku"},
                    Reason{EBUSY, false, "plik jest w uzyciu, np. otwarty w innym programie"},
                    Reason{EMFILE, false, "za duzo otwartych plikow"},
                    Reason{ENODEV, true, "nie ma takiego urzadzenia"},
                    Reason{ENAMETOOLONG, false, "za dluga nazwa"},
                    Reason{0, false, "blad systemu nr 0"},
                    Reason{-5, false, "blad systemu nr -5"}));

// Runs `check` as a user who is not root: as the user nobody where the
// tests run as root, who passes every access check.
void as_a_user(const std::function<void()>& check) {
  if (geteuid() != 0) {
    check();
    return;
  }
  constexpr uid_t kNobody = 65534;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(3);
    }
    check();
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

// What a user may not write stays as it is.
TEST_F(Folder, FileTheUserMayNotWriteIsNotReplaced) {
  fs::permissions(dir_, fs::perms(0777));
  put(dir_ / "read-only.svg", "old");
  fs::permissions(dir_ / "read-only.svg", fs::perms(0444));
  as_a_user([&] {
    xor_os::OutputFile file((dir_ / "read-only.svg").string());
    EXPECT_FALSE(file.open());
    EXPECT_NE(xor_console::write_error(file).find("brak prawa zapisu"), std::string::npos)
        << xor_console::write_error(file);
    EXPECT_EQ(read(dir_ / "read-only.svg"), "old");
  });
}

// In a folder such as /tmp a file anyone may write is still not another
// user's to replace: said so before any work, and the file and the folder
// stay as they were.
TEST_F(Folder, AnotherUsersFileInAStickyFolderIsNotReplaced) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "a file of another user is made as root";
  }
  fs::permissions(dir_, fs::perms(01777));
  put(dir_ / "shared.svg", "old");
  fs::permissions(dir_ / "shared.svg", fs::perms(0666));
  as_a_user([&] {
    xor_os::OutputFile file((dir_ / "shared.svg").string());
    EXPECT_FALSE(file.open());
    EXPECT_NE(xor_console::write_error(file).find("bitem sticky"), std::string::npos)
        << xor_console::write_error(file);
    EXPECT_EQ(read(dir_ / "shared.svg"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"shared.svg"});
  });
}

// Another user's link in a folder open to all leads no write elsewhere,
// whatever the system's own setting: refused at once, as the system
// refuses to follow it where it guards such links. Links of the folder's
// owner, and one's own, are followed.
TEST_F(Folder, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "a link of another user is made as root";
  }
  constexpr uid_t kNobody = 65534;
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  put(elsewhere / "v.txt", "kept");
  const fs::path open_to_all = dir_ / "st";
  fs::create_directory(open_to_all);
  fs::permissions(open_to_all, fs::perms(01777));
  fs::create_symlink(elsewhere / "v.txt", open_to_all / "evil.svg");
  fs::create_symlink(elsewhere / "mine.svg", open_to_all / "mine.svg");
  ASSERT_EQ(lchown((open_to_all / "evil.svg").c_str(), kNobody, kNobody), 0);
  xor_os::OutputFile evil((open_to_all / "evil.svg").string());
  EXPECT_FALSE(evil.open());
  EXPECT_NE(xor_console::write_error(evil).find("dowiazanie symboliczne"), std::string::npos)
      << xor_console::write_error(evil);
  EXPECT_EQ(read(elsewhere / "v.txt"), "kept");
  xor_os::OutputFile mine((open_to_all / "mine.svg").string());
  ASSERT_TRUE(mine.open()) << xor_console::write_error(mine);
  EXPECT_TRUE(mine.write("new") && mine.finish()) << xor_console::write_error(mine);
  EXPECT_EQ(read(elsewhere / "mine.svg"), "new");
  // In a folder of its owner's, not open to all, the link is followed.
  fs::permissions(open_to_all, fs::perms(0755));
  ASSERT_TRUE(evil.open()) << xor_console::write_error(evil);
  EXPECT_TRUE(evil.write("new") && evil.finish()) << xor_console::write_error(evil);
  EXPECT_EQ(read(elsewhere / "v.txt"), "new");
}

// A folder of the system's own that makes no files for anyone says so, not
// that it is missing.
TEST(SystemFolders, TakeNoNewFilesAndSaySo) {
  if (!fs::is_directory("/proc/self")) {
    GTEST_SKIP() << "no /proc here";
  }
  xor_os::OutputFile file("/proc/self/xor_file_test.svg");
  EXPECT_FALSE(file.open());
  EXPECT_NE(xor_console::write_error(file).find("nie przyjmuje nowych plikow"), std::string::npos)
      << xor_console::write_error(file);
}

}  // namespace
