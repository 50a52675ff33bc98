// Running the built programs as a user's shell would, for end-to-end tests.
// Every run is bounded from outside: each file it writes may grow only so far
// (the kernel's file-size limit, which a program cannot raise), and the whole
// run is killed after its time. A program that never stops writing is cut in
// milliseconds and leaves nothing large behind.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A program's command line: the native build, or whatever the environment
// variable names instead (an emulator and a foreign build, say).
inline std::string program(const char* variable, const char* built) {
  const char* command = std::getenv(variable);
  return command != nullptr ? command : built;
}

inline std::string trainer() { return program("XOR_TRAINER", XOR_TRAINER_PATH); }

// A program's command line for execv: its path, then `args`.
inline std::vector<char*> argv_of(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv(args.size() + 2, nullptr);
  argv[0] = const_cast<char*>(path.c_str());
  std::transform(args.begin(), args.end(), argv.begin() + 1,
                 [](const std::string& a) { return const_cast<char*>(a.c_str()); });
  return argv;
}

// How many times longer than a native build a run may take: a build with
// sanitizers says so when it is compiled, a run under Wine, valgrind or an
// emulator through XOR_TIME_FACTOR.
#ifndef XOR_BUILD_TIME_FACTOR
#define XOR_BUILD_TIME_FACTOR 1
#endif
inline double time_factor() {
  double factor = XOR_BUILD_TIME_FACTOR;
  if (const char* text = std::getenv("XOR_TIME_FACTOR")) {
    const double given = std::strtod(text, nullptr);
    if (given >= 1) {
      factor *= given;
    }
  }
  return factor;
}

// What a run may do before it is cut. A test that expects more says so.
struct Bounds {
  // Each file the run writes, its output and its errors among them. The
  // longest whole run of the trainer (learning rate 5, beta 1) prints 1.2 MB.
  std::uint64_t bytes = std::uint64_t{4} << 20;
  // Seconds on a native build; time_factor() times that on slower ones.
  double seconds = 10;
};

// A file's text, with CR LF read as LF: a Windows build writes CR LF, and its
// transcript is the same once read that way.
inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  const std::string s = text.str();
  std::string lf;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (!(s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n')) {
      lf += s[k];
    }
  }
  return lf;
}

// Whether the programs under test are Windows builds (run under Wine): what
// only a POSIX system gives (FIFOs, signals, address-space limits, very long
// command lines) cannot be asked of them.
inline bool windows_build() { return std::getenv("XOR_WINDOWS") != nullptr; }

// The name the program is given for a file the test finds at `path`: with
// XOR_DRIVE set (say "Z:", for a Windows build under Wine) an absolute path
// is written as Windows writes it, drive letter and backslashes.
inline std::string name_for_program(const std::filesystem::path& path) {
  const char* drive = std::getenv("XOR_DRIVE");
  if (drive == nullptr || !path.is_absolute()) {
    return path.string();
  }
  std::string name = drive;
  for (const char c : path.string()) {
    name += c == '/' ? '\\' : c;
  }
  return name;
}

// A file's bytes as they are, CR LF and all.
inline std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct Result {
  std::string out;
  std::string err;
  int status = -1;
  std::string cut;  // how the run was cut short by its bounds, or ""
};

namespace run_program_detail {

inline std::uint64_t file_size(const std::string& path) {
  struct stat s {};
  return stat(path.c_str(), &s) == 0 ? static_cast<std::uint64_t>(s.st_size) : 0;
}

// Runs `sh script` in a process group of its own under the file-size limit;
// kills the whole group once `seconds` have passed. The wait status, or
// nothing when it had to be killed.
inline bool run_bounded(const std::string& script, const Bounds& bounds, double seconds,
                        int& wait_status) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const rlimit size{static_cast<rlim_t>(bounds.bytes), static_cast<rlim_t>(bounds.bytes)};
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_FSIZE, &size);
    setrlimit(RLIMIT_CORE, &no_core);
    execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) {
    wait_status = -1;
    return true;
  }
  setpgid(pid, pid);  // also here, so that the group exists before any kill
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The base name of the files of a run: of their own for each test and
// process, so runs can go in parallel.
inline std::string run_files() {
  std::string name = "e2e_";
  for (const char c : std::string(testing::UnitTest::GetInstance()->current_test_info()->name())) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name + "_" + std::to_string(getpid());
}

// The start of a long text, so that a failure shows a few lines, not megabytes.
inline std::string head(const std::string& text) {
  constexpr std::size_t kShown = 2000;
  if (text.size() <= kShown) {
    return text;
  }
  return text.substr(0, kShown) + "\n[... " + std::to_string(text.size() - kShown) +
         " more bytes]\n";
}

}  // namespace run_program_detail

// For a shell script: `cells FILE`, how many cells the sweep's state file
// FILE holds, a count of its slots (8 bytes from 4096 on) not all zeros. Its
// size says nothing: it has every slot, zeros, from the start.
inline const std::string kStateCells =
    "cells() { tail -c +4097 \"$1\" 2> /dev/null | od -An -v -w8 -tx8 | grep -cv '^ *0*$'; }\n";

// `shell` is run by sh with $TRAINER standing for the trainer's command,
// $IN for a file holding `typed`, and $OUT and $ERR for files whose text is
// returned; `vars` are more assignments for the script, "NAME='value' ...".
// A run cut at its bounds fails the test with a message that says so.
inline Result run_shell(const std::string& typed, const std::string& shell,
                        const std::string& vars = "", const Bounds& bounds = Bounds{}) {
  using namespace run_program_detail;
  const std::string name = run_files();
  std::ofstream(name + ".in", std::ios::binary) << typed;
  const std::string script = "TRAINER='" + trainer() + "' IN='" + name + ".in' OUT='" + name +
                             ".out' ERR='" + name + ".err' " + vars + "\n" + shell + "\n";
  std::ofstream(name + ".sh", std::ios::binary) << script;

  const double seconds = bounds.seconds * time_factor();
  const auto start = std::chrono::steady_clock::now();
  int wait_status = 0;
  const bool ended = run_bounded("./" + name + ".sh", bounds, seconds, wait_status);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  Result r;
  r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  const std::uint64_t out_bytes = file_size(name + ".out");
  const std::uint64_t err_bytes = file_size(name + ".err");
  const std::string written = std::to_string(out_bytes) + " bytes to $OUT and " +
                              std::to_string(err_bytes) + " bytes to $ERR in " +
                              std::to_string(took) + " s";
  const bool too_large = out_bytes >= bounds.bytes || err_bytes >= bounds.bytes ||
                         (WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGXFSZ) ||
                         (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 128 + SIGXFSZ);
  if (!ended) {
    r.cut = "run stopped at its timeout of " + std::to_string(seconds) + " s, having written " +
            written;
  } else if (too_large) {
    r.cut = "run cut at its bound of " + std::to_string(bounds.bytes) + " bytes a file: wrote " +
            written;
  }
  r.out = read_file(name + ".out");
  r.err = read_file(name + ".err");
  for (const char* file : {".in", ".sh", ".out", ".err"}) {
    std::remove((name + file).c_str());
  }
  if (!r.cut.empty()) {
    ADD_FAILURE() << r.cut << "\nscript:\n" << shell;
    r.out = head(r.out);
    r.err = head(r.err);
  }
  return r;
}

// A program's output, line by line.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// A command line a tool must refuse: the status it ends with and a piece of
// its message. `windows_too` is false for what a Windows build under Wine
// cannot be asked (a command line past Windows' 32767 characters, a standard
// output Wine cannot tell the file of).
struct BadCall {
  const char* args;
  int status;
  const char* says;
  bool windows_too = true;
};

inline void PrintTo(const BadCall& c, std::ostream* os) { *os << c.args; }

// A refusal as users must see it: the status, the message, nothing on
// standard output, and, whatever was typed, a short message of plain text.
inline void expect_refusal(const Result& r, const BadCall& c) {
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 400);
  for (const char ch : r.err) {
    EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << "byte " << int(ch) << " in " << r.err;
  }
}

// One row of a table of refusals: the call as `run` makes it, and its
// refusal expected; a row Windows cannot be asked is skipped there.
template <typename Run>
void expect_refused(const BadCall& c, Run run) {
  if (!c.windows_too && windows_build()) {
    GTEST_SKIP() << "a command line or standard output Windows cannot be given";
  }
  expect_refusal(run(c.args), c);
}
