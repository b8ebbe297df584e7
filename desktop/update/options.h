#pragma once
// What the update manager is built from; the default comes from the build
// settings, tests inject their own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "release_source/source.h"
#include "shell/updater/updater.h"

namespace corvane::update {

struct ManagerOptions {
  // A new release source for every check.
  std::function<std::shared_ptr<release::Source>()> make_source;
  std::shared_ptr<updater::Updater> updater;
  std::chrono::milliseconds check_limit{30000};
  // What a relaunch starts, and where.
  std::filesystem::path exe_path;
  std::filesystem::path work_dir;
  // Replaces the process; returns only on failure.
  std::function<void(const std::filesystem::path& exe, char** argv)> exec;
};

// The build's own settings: release places, update key, the running
// executable's folder. Test builds also read CORVANE_TEST_RELEASE_BASES
// ("primary,mirror,server"), CORVANE_TEST_UPDATE_KEY, CORVANE_TEST_CA_FILE
// and CORVANE_TEST_INSTALL_DIR.
ManagerOptions DefaultOptions();

}  // namespace corvane::update
