/*
 * Reads the arguments once, from left to right, into a CommandLine. Only a malformed --serve is an
 * error here; unknown arguments are passed on in rest.
 */
#include "main/cli.h"

namespace corvane::app {

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--version") {
      out.mode = CommandLine::Mode::kVersion;
    } else if (a == "--help" || a == "-h") {
      out.mode = CommandLine::Mode::kHelp;
    } else if (a == "--refresh-desktop-files") {
      // Gives way to a mode already chosen, as --serve does, while --version and --help overwrite
      // it: with --serve=x and --version in either order, the mode is kVersion.
      if (out.mode == CommandLine::Mode::kWindow) out.mode = CommandLine::Mode::kRefreshDesktopFiles;
    } else if (a == "--automation") {
      out.automation = true;
    } else if (a == "--serve" || a.starts_with("--serve=")) {
      if (a == "--serve") {
        if (i + 1 >= args.size()) return Error::New("--serve needs an address, such as 127.0.0.1:5790");
        out.serve_address = args[++i];
      } else {
        // Skips the 8 characters of "--serve=".
        out.serve_address = a.substr(8);
      }
      if (out.serve_address.empty()) return Error::New("--serve needs an address, such as 127.0.0.1:5790");
      if (out.mode == CommandLine::Mode::kWindow) out.mode = CommandLine::Mode::kServe;
    } else {
      out.rest.push_back(a);
    }
  }
  return out;
}

}  // namespace corvane::app
