/*
 * Opens the main window and controls where its page may go. OpenMainWindow creates the window from
 * MainWindowOptions, then attaches a handler that puts each navigation to DecideNavigation.
 */
#include "main/main_window.h"

#include "main/navigation.h"

namespace corvane::app {

shell::WindowOptions MainWindowOptions() {
  shell::WindowOptions o;
  o.title = "Corvane";
  o.url = "/";
  o.width = 1360;
  o.height = 880;
  o.min_width = 780;
  o.min_height = 540;
  o.title_bar = shell::TitleBarStyle::kHidden;
  // The page's 60 px top bar: the window buttons share its centre line.
  o.title_bar_height = 60;
  o.background = "light-dark(#f9f9fa, #121212)";
  o.state_key = "workspace";
  return o;
}

Status OpenMainWindow(shell::Shell& shell) {
  auto opened = shell.NewWindow(MainWindowOptions());
  if (!opened) return opened.error().Wrap("cannot open the main window");
  // The handler keeps a reference to shell, which must outlive it.
  shell.OnWillNavigate(opened->page, [&shell](shell::WillNavigate& event) {
    NavigationDecision d = DecideNavigation(event.url, event.user_started);
    // With both flags false the navigation is simply dropped.
    if (!d.allow) event.Prevent();
    if (d.open_external) shell.OpenExternal(event.url);
  });
  return {};
}

}  // namespace corvane::app
