// An xor_atlas of a test's own, as a client meets it over loopback: started
// on a free port with its own store, asked over plain sockets, ended by a
// signal.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace atlas_process {

using Clock = std::chrono::steady_clock;

// A socket connected to the server on loopback; `receive_buffer` bytes of
// it (0: the system's) for a client that reads slowly or never.
inline int connect_to(int port, int receive_buffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) {
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  // No read of these tests waits longer.
  const timeval most{static_cast<time_t>(20 * time_factor()), 0};
  (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    (void)close(fd);
    return -1;
  }
  return fd;
}

// Reads until the server closes (or a read times out).
inline std::string read_all(int fd) {
  std::string answer;
  char chunk[65536];
  ssize_t n = 0;
  while ((n = recv(fd, chunk, sizeof chunk, 0)) > 0) {
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  return answer;
}

class Atlas {
 public:
  // `err`: the file its standard error goes to ("": the test's own);
  // `file_limit`: the most bytes a file it writes may reach (0: no limit),
  // as on a disk that fills.
  explicit Atlas(const std::string& store, const std::string& limit = "100",
                 const std::vector<std::string>& more = {}, const std::string& err = "",
                 std::uint64_t file_limit = 0) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    std::vector<std::string> args = {"--port",       "0",   "--watki",  "4",
                                     "--limit-epok", limit, "--pamiec", store};
    args.insert(args.end(), more.begin(), more.end());
    const std::string path = program("XOR_ATLAS", XOR_ATLAS_PATH);  // another build: its path
    std::vector<char*> argv = argv_of(path, args);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      if (!err.empty()) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
      }
      if (file_limit > 0) {
        const rlimit most{file_limit, file_limit};
        (void)setrlimit(RLIMIT_FSIZE, &most);
      }
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) {
      line += c;
    }
    close(out[0]);
    const std::size_t colon = line.find("127.0.0.1:");
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon != std::string::npos) {
      port_ = std::stoi(line.substr(colon + 10));
    }
  }
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;
  Atlas(Atlas&&) = delete;
  Atlas& operator=(Atlas&&) = delete;
  ~Atlas() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Sends `request` as it is and reads the answer until the server closes.
  std::string ask(const std::string& request) const {
    const int fd = connect_to(port_);
    std::string answer;
    if (fd >= 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(request.size())) {
      answer = read_all(fd);
    }
    if (fd >= 0) {
      close(fd);
    }
    return answer;
  }
  std::string get(const std::string& path) const {
    return ask("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  }
  // The body of a 200 answer; "" otherwise.
  std::string body(const std::string& path) const {
    const std::string a = get(path);
    return a.rfind("HTTP/1.1 200 ", 0) == 0 ? a.substr(a.find("\r\n\r\n") + 4) : "";
  }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Ends it as `sig` does; its exit status, or -1 when it did not end in time.
  int end(int sig, double seconds) {
    kill(pid_, sig);
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A new empty folder for a test's store, named after the test.
inline std::string store_path(const std::string& suffix = ".store") {
  const std::string folder = run_program_detail::run_files() + suffix;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder + "/kafelki.sqlite";
}

inline int status_of(const std::string& answer) {
  return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

}  // namespace atlas_process
