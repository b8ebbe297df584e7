// corvane: the desktop client's process entry.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "embed/page_root.h"
#include "main/cli.h"
#include "main/client.h"
#include "main/desktop_files.h"
#include "main/main_window.h"
#include "main/serve.h"
#include "release_source/manifest.h"
#include "shell/shell.h"
#include "shell/updater/updater.h"
#include "update/manager.h"

namespace {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "corvane: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using corvane::app::CommandLine;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto cli = corvane::app::ParseCommandLine(args);
  if (!cli) return Fail(2, cli.error().Message() + "\n" + corvane::app::kUsage);

  switch (cli->mode) {
    case CommandLine::Mode::kVersion:
      std::printf("%s %s\n", CORVANE_PRODUCT, CORVANE_VERSION);
      return 0;
    case CommandLine::Mode::kHelp:
      std::fputs(corvane::app::kUsage, stdout);
      return 0;
    case CommandLine::Mode::kServe: {
      auto address = corvane::app::ParseServeAddress(cli->serve_address);
      if (!address) return Fail(2, address.error().Message());
      return corvane::app::ServePage(corvane::embed::PageRoot(), *address);
    }
    case CommandLine::Mode::kRefreshDesktopFiles: {
      auto written = corvane::app::RefreshDesktopFiles(corvane::updater::ExecutableDir(), CORVANE_APP_ID,
                                                       CORVANE_EXE_NAME);
      if (!written) return Fail(1, written.error().Message());
      return 0;
    }
    case CommandLine::Mode::kWindow:
      break;
  }
  // An update may have brought a new entry, icon or metainfo; a failure
  // only leaves the old ones in place.
  (void)corvane::app::RefreshDesktopFiles(corvane::updater::ExecutableDir(), CORVANE_APP_ID, CORVANE_EXE_NAME);

#ifndef CORVANE_AUTOMATION
  if (cli->automation) return Fail(2, "--automation is not available in this build");
#endif
  corvane::shell::ShellOptions options{CORVANE_PRODUCT, CORVANE_APP_ID, CORVANE_VERSION, cli->automation};
  auto created = corvane::shell::CreateShell(options, cli->rest);
  if (!created) return Fail(1, "fatal: " + created.error().Message());
  if (!cli->rest.empty()) return Fail(2, "unknown argument \"" + cli->rest.front() + "\"\n" + corvane::app::kUsage);
  std::unique_ptr<corvane::shell::Shell> shell = std::move(created.value());

  // 1. The page root and the release version pattern before anything else.
  shell->SetPageRoot(corvane::embed::PageRoot());
  corvane::release::PrepareVersionPattern();
  // The one update manager; an installed update ends the loop through it.
  corvane::update::Manager manager([s = shell.get()] { s->Quit(); });
  // 2. The Client record.
  shell->Bind("Client", corvane::app::ClientBindings(*shell, manager));
  // 3. The main window, once the shell is ready.
  shell->WhenReady([s = shell.get()] { return corvane::app::OpenMainWindow(*s); });
  // 4. The event loop.
  corvane::Status run = shell->Run();
  if (!run) return Fail(1, "fatal: " + run.error().Message());
  manager.RelaunchIfRequested(argc, argv);
  return 0;
}
