#pragma once
// The desktop entry, icon and AppStream metainfo of an installation laid out
// as <prefix>/lib/corvane/app (the per-user install under ~/.local): the
// installation folder carries them in its share/ folder, as every release
// archive does, and the host copies them into <prefix>/share, the entry's
// Exec and Icon pointing into the installation folder.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/http/error.h"

namespace corvane::app {

struct DesktopFile {
  std::filesystem::path target;  // under <prefix>/share
  std::string content;
};

// <prefix> when `install_dir` is <prefix>/lib/corvane/app, else empty.
std::filesystem::path InstallPrefix(const std::filesystem::path& install_dir);

// The entry template with its Exec program and Icon replaced.
std::string DesktopEntryFor(const std::string& entry_template, const std::filesystem::path& exe,
                            const std::filesystem::path& icon);

// What belongs under <prefix>/share for this installation folder; files the
// folder does not carry are left out.
Result<std::vector<DesktopFile>> DesktopFilesFor(const std::filesystem::path& install_dir, const std::string& app_id,
                                                 const std::string& exe_name);

// Writes those of them that differ from what is there; returns how many.
// Nothing to do (0) outside the per-user layout.
Result<int> RefreshDesktopFiles(const std::filesystem::path& install_dir, const std::string& app_id,
                                const std::string& exe_name);

}  // namespace corvane::app
