// corvane_bench_update: the updater pipeline on its own, for the update benchmark.
//
//   corvane_bench_update install --bases P,M,S --key KEY --ca CA_FILE --dir INSTALL_DIR
//       checks the release places and installs the newer release into INSTALL_DIR
//       (download, digest, signature, unpack, swap), exactly as the host does.
//   corvane_bench_update measure -- COMMAND [ARG...]
//       runs COMMAND and prints "<wall ms> <peak RSS KiB> <exit status>"; the RSS is
//       the largest of the command and everything it waited for.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "release_source/source.h"
#include "shell/updater/updater.h"

namespace {

using namespace corvane;

int Usage() {
  std::fprintf(stderr,
               "usage: corvane_bench_update install --bases P,M,S --key KEY --ca CA_FILE --dir INSTALL_DIR\n"
               "       corvane_bench_update measure -- COMMAND [ARG...]\n");
  return 2;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto cut = s.find(sep, start);
    out.push_back(s.substr(start, cut - start));
    if (cut == std::string::npos) return out;
    start = cut + 1;
  }
}

int Install(const std::map<std::string, std::string>& flags) {
  for (const char* name : {"bases", "key", "ca", "dir"}) {
    if (!flags.count(name)) return Usage();
  }
  auto bases = Split(flags.at("bases"), ',');
  if (bases.size() != 3) return Usage();

  release::SourceOptions so;
  so.bases = {bases[0], bases[1], bases[2]};
  so.http.ca_file = flags.at("ca");
  // Loopback only: no proxy from the environment or the desktop.
  so.http.env = [](const std::string&) { return std::optional<std::string>(); };
  so.http.system_proxy = [] { return std::optional<http::SystemProxy>(); };
  so.utc_offset = 0;
  auto source = std::make_shared<release::Source>(so);

  updater::UpdaterOptions uo;
  uo.install_dir = flags.at("dir");
  uo.running_version = "0.1.19";
  uo.update_key = flags.at("key");
  uo.exe_name = "corvane";
  updater::Updater u(uo);
  u.SetSource(source);

  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), std::chrono::minutes(2));
  auto found = u.Check(ctx);
  cancel();
  if (!found) {
    std::fprintf(stderr, "corvane_bench_update: check: %s\n", found.error().Message().c_str());
    return 1;
  }
  if (!found->has_value()) {
    std::fprintf(stderr, "corvane_bench_update: no newer release\n");
    return 1;
  }
  auto [ictx, icancel] = Context::WithTimeout(Context::Background(), std::chrono::minutes(2));
  auto st = u.Install(ictx, **found, {});
  icancel();
  if (!st) {
    std::fprintf(stderr, "corvane_bench_update: install: %s\n", st.error().Message().c_str());
    return 1;
  }
  return 0;
}

int Measure(std::vector<char*> argv) {
  if (argv.empty()) return Usage();
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage ru{};
  if (::wait4(pid, &status, 0, &ru) < 0) return 1;
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.1f %ld %d\n", ms, ru.ru_maxrss, code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string mode = argv[1];
  if (mode == "measure") {
    int i = 2;
    if (i < argc && std::string(argv[i]) == "--") ++i;
    return Measure(std::vector<char*>(argv + i, argv + argc));
  }
  if (mode != "install") return Usage();
  std::map<std::string, std::string> flags;
  for (int i = 2; i < argc; i += 2) {
    std::string name = argv[i];
    if (name.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
    flags[name.substr(2)] = argv[i + 1];
  }
  return Install(flags);
}
