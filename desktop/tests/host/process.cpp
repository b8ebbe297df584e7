/*
 * Runs programs as child processes with an adjusted environment and captures their output through
 * pipes. RunProgram reads both output streams until they end or the deadline passes, then returns
 * the text and the exit status. Running leaves its child going, hands out standard output line by
 * line and kills the child on destruction. Both start the child through Spawn, which gives it an
 * empty standard input and the environment made by BuildEnv.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace corvane::testing_support {

namespace {

// Inherited entries whose names are to be set or unset are dropped first, so an old value cannot
// sit beside its replacement.
std::vector<std::string> BuildEnv(const Env& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& u : env.unset) drop |= name == u;
    for (const auto& [k, v] : env.set) drop |= name == k;
    if (!drop) out.push_back(entry);
  }
  for (const auto& [k, v] : env.set) out.push_back(k + "=" + v);
  return out;
}

int Spawn(const std::vector<std::string>& argv, const Env& env, int out_fd, int err_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 stay open across exec, while the original pipe ends close there
  // because they were opened with O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto env_strings = BuildEnv(env);
  // These pointers lead into env_strings, which must stay unchanged until posix_spawn has
  // returned.
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // Takes args[0] as a path without searching PATH, and returns the error number itself instead of
  // setting errno.
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

}  // namespace

Finished RunProgram(const std::vector<std::string>& argv, const Env& env, std::chrono::milliseconds timeout) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Once the child has the write ends, this process must close its own copies; while one stays
  // open, the reads below never see end of file.
  int pid = Spawn(argv, env, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  Finished f;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // A time-out or an interrupted call goes back to the top, where the deadline is checked again.
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        // poll ignores entries with a negative descriptor, so a finished stream no longer wakes
        // the loop.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? f.out : f.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  // A stream still open here means the deadline passed; the child is killed and f.status keeps its
  // initial -1.
  if (open > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  } else {
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported the way shells do it: SIGKILL, number 9, gives 137.
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::close(out[0]);
  ::close(err[0]);
  return f;
}

Running::Running(const std::vector<std::string>& argv, const Env& env) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = Spawn(argv, env, out[1], devnull);
  ::close(out[1]);
  ::close(devnull);
  out_ = out[0];
}

Running::~Running() {
  // SIGKILL cannot be caught or ignored, so the wait that follows ends, and it keeps the child
  // from staying behind as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) ::close(out_);
}

std::string Running::ReadLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // One read may bring several lines, so buffered text is used up first and whatever follows the
    // newline is kept for the next call.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[1024];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return "";
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace corvane::testing_support
