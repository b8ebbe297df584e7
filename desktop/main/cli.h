/*
 * Passes the parsed command line to the process entry, along with the usage text for help and
 * errors.
 */
#pragma once
// Command-line options of the corvane executable.
#include <string>
#include <vector>

#include "shell/http/error.h"

namespace corvane::app {

struct CommandLine {
  enum class Mode { kWindow, kVersion, kHelp, kServe, kRefreshDesktopFiles };
  Mode mode = Mode::kWindow;
  // Not empty when mode is kServe, but it can also be set under another mode, so check mode first.
  std::string serve_address;
  bool automation = false;
  // Unrecognised arguments in their original order; parsing does not reject them.
  std::vector<std::string> rest;  // left for the shell (display options)
};

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

inline constexpr char kUsage[] =
    "usage: corvane [--version] [--serve ADDRESS:PORT] [--refresh-desktop-files]\n"
    "  --version              print the version and exit\n"
    "  --serve ADDRESS:PORT   serve the page over HTTP on a loopback address\n"
    "                         (127.x.x.x, [::1] or localhost) instead of opening a window\n"
    "  --refresh-desktop-files  write the desktop entry, icon and metainfo of an\n"
    "                         installation in <prefix>/lib/corvane/app into <prefix>/share\n";

}  // namespace corvane::app
