#pragma once
// Starts the real executable for a test and collects what it prints.
#include <chrono>
#include <string>
#include <vector>

namespace corvane::testing_support {

struct Finished {
  int status = -1;  // exit status, or -1 when it did not end in time
  std::string out;
  std::string err;
};

struct Env {
  std::vector<std::pair<std::string, std::string>> set;
  std::vector<std::string> unset;
};

Finished RunProgram(const std::vector<std::string>& argv, const Env& env = {},
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A program left running; the destructor kills it.
class Running {
 public:
  Running(const std::vector<std::string>& argv, const Env& env = {});
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  // The next line of standard output, or "" on end or time-out.
  std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace corvane::testing_support
