// Running the built programs as a user's shell would, for end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A program's command line: the native build, or whatever the environment
// variable names instead (an emulator and a foreign build, say).
inline std::string program(const char* variable, const char* built) {
  const char* command = std::getenv(variable);
  return command != nullptr ? command : built;
}

inline std::string trainer() { return program("XOR_TRAINER", XOR_TRAINER_PATH); }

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
};

// `shell` is run by sh with $TRAINER standing for the trainer's command,
// $IN for a file holding `typed`, and $OUT and $ERR for files whose text is
// returned; `vars` are more assignments for the script, "NAME='value' ...".
inline Result run_shell(const std::string& typed, const std::string& shell,
                        const std::string& vars = "") {
  // Files of their own for each test and process, so runs can go in parallel.
  std::string name = "e2e_";
  for (const char c : std::string(testing::UnitTest::GetInstance()->current_test_info()->name())) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  name += "_" + std::to_string(getpid());
  std::ofstream(name + ".in", std::ios::binary) << typed;
  const std::string script = "TRAINER='" + trainer() + "' IN='" + name + ".in' OUT='" + name +
                             ".out' ERR='" + name + ".err' " + vars + "\n" + shell + "\n";
  std::ofstream(name + ".sh", std::ios::binary) << script;
  // A run that never ends is stopped, where coreutils' timeout is at hand.
  const int wait_status = std::system(("if command -v timeout > /dev/null; then timeout 600 sh ./" +
                                       name + ".sh; else sh ./" + name + ".sh; fi")
                                          .c_str());
  Result r;
  r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  r.out = read_file(name + ".out");
  r.err = read_file(name + ".err");
  for (const char* file : {".in", ".sh", ".out", ".err"}) {
    std::remove((name + file).c_str());
  }
  return r;
}
