// Runs one piece of the update in a process of its own, so that tests can
// end it abruptly (CORVANE_TEST_CRASH_AT) or let it replace itself.
//   update_helper install DIR ARCHIVE MANIFEST_FILE PUBLIC_KEY
//   update_helper recover DIR
//   update_helper relaunch MARKER_FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "shell/updater/swap.h"
#include "shell/updater/updater.h"
#include "tests/update/fixture.h"
#include "update/manager.h"
#include "update/options.h"

using namespace corvane;

namespace {

int Install(const std::string& dir, const std::string& archive, const std::string& manifest, const std::string& key) {
  updater::Updater u(updater::UpdaterOptions{dir, "0.1.19", key, "corvane"});
  u.SetSource(std::make_shared<testing::MemorySource>(testing::ReadFile(manifest), testing::ReadFile(archive)));
  auto rel = u.Check(Context::Background());
  if (!rel.ok() || !rel->has_value()) return 3;
  auto st = u.Install(Context::Background(), **rel, {});
  if (!st.ok()) {
    std::fprintf(stderr, "%s\n", st.error().Message().c_str());
    return 1;
  }
  return 0;
}

// An updater that always has a release and installs it at once.
class InstantUpdater : public updater::Updater {
 public:
  InstantUpdater() : Updater(updater::UpdaterOptions{}) {}
  void SetSource(std::shared_ptr<updater::Source>) override {}
  Result<std::optional<updater::Release>> Check(const Context&) override {
    return std::optional<updater::Release>(updater::Release{"0.1.20", "u", "s", "", "", 1});
  }
  Status Install(const Context&, const updater::Release&, const updater::Progress&) override { return {}; }
};

int Relaunch(int argc, char** argv, const std::string& marker) {
  std::string runs = testing::ReadFile(marker);
  std::ofstream(marker, std::ios::app) << "run\n";
  if (!runs.empty()) return 0;  // the relaunched copy

  update::ManagerOptions o = update::DefaultOptions();
  o.updater = std::make_shared<InstantUpdater>();
  bool quit = false;
  update::Manager m([&] { quit = true; }, std::move(o));
  m.Command("check");
  testing::WaitFor([&] { return m.Command("status").phase == "available"; });
  m.Command("download");
  testing::WaitFor([&] { return m.Command("status").phase == "ready"; });
  m.Command("install");
  if (!quit) return 4;
  m.RelaunchIfRequested(argc, argv);
  return 5;  // exec did not happen
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "install" && argc == 6) return Install(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "recover" && argc == 3) return updater::Recover(argv[2]).ok() ? 0 : 1;
  if (mode == "relaunch" && argc == 3) return Relaunch(argc, argv, argv[2]);
  std::fprintf(stderr, "usage: update_helper install|recover|relaunch ...\n");
  return 2;
}
