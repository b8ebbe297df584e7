#pragma once
// The desktop shell as the rest of the host sees it: a native window with a
// web view, its event loop, the page-to-host bridge, theme, zoom, navigation
// events and external links. Platform types stay inside the backend
// (shell/gtk/ today); nothing here names GTK or WebKit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/http/error.h"
#include "shell/page_tree.h"

namespace corvane::shell {

// The page origin. The WebKitGTK backend serves the page on its private
// scheme; a backend that can only map a folder onto http uses the reserved
// loopback name instead (".localhost" names never leave the machine).
inline constexpr std::string_view kPageScheme = "corvane";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kLoopbackPageHost = "corvane.localhost";
inline constexpr std::string_view kPageOrigin = "corvane://localhost";

// Style variables the shell sets on the page's root element.
inline constexpr std::string_view kLeftInsetVar = "--titlebar-left-inset";
inline constexpr std::string_view kRightInsetVar = "--titlebar-right-inset";
inline constexpr std::string_view kButtonsBottomVar = "--titlebar-buttons-bottom";

// Handles are plain numbers; 0 never names anything.
struct Page {
  std::uint64_t id = 0;
  friend bool operator==(Page, Page) = default;
};
struct Window {
  std::uint64_t id = 0;
  friend bool operator==(Window, Window) = default;
};

enum class TitleBarStyle { kDefault, kHidden };
enum class Theme { kLight, kDark };

struct WindowOptions {
  std::string title;
  std::string url = "/";  // a path of the page origin, or a full address
  int width = 1024;
  int height = 768;
  int min_width = 0;
  int min_height = 0;
  TitleBarStyle title_bar = TitleBarStyle::kDefault;
  // The band across the top in which the window buttons sit, centred
  // (page pixels, so it follows the page zoom).
  int title_bar_height = 32;
  // A CSS colour or "light-dark(<light>, <dark>)" in #rrggbb form.
  std::string background = "#ffffff";
  // Position, size and maximised state are remembered under this key; empty
  // means nothing is remembered.
  std::string state_key;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool always_on_top = false;
  bool fullscreen = false;
};

struct WindowAndPage {
  Window window;
  Page page;
};

// A desktop notification. Activating it brings the page's window to the
// front and hands `action` to the page.
struct Notification {
  std::string id;  // a later one with the same id replaces it
  std::string title;
  std::string body;
  std::string action;
};

// What an operation learns about its caller: the page it came from.
struct CallContext {
  Page page;
};

// A new-document navigation of a page's main frame, before it starts.
struct WillNavigate {
  std::string url;
  bool user_started = false;  // a click or key press, as the web view reports it
  bool prevented = false;
  void Prevent() { prevented = true; }
};

// An operation callable from the page. `args` is the positional JSON list
// the page passed; the result is JSON (null when there is none) whose object
// members keep their order. A failed result rejects the page's promise with
// its message.
using Operation = std::function<Result<nlohmann::ordered_json>(const CallContext&, const nlohmann::json& args)>;

struct Binding {
  std::string name;  // "SetDark"; callable as "<record>.<name>"
  Operation run;
};

struct ShellOptions {
  std::string app_name;  // "Corvane"
  std::string app_id;    // reverse-domain identifier
  std::string version;   // "0.1.19"
  bool automation = false;  // accept a WebDriver session
};

// Every backend also watches its pages: one that has not answered for
// kUnresponsiveLimitMs, or whose engine process ended (a crash, its memory
// limit), is loaded again in safe mode (shell/safe_mode.h).
class Shell {
 public:
  virtual ~Shell() = default;

  // 1. The read-only tree served at the page origin. Call before Run.
  virtual void SetPageRoot(const PageTree& tree) = 0;

  // 2. Make each binding callable as "<record>.<binding name>". Calls run on
  // tasks of their own, off the event loop.
  virtual void Bind(std::string_view record, std::vector<Binding> bindings) = 0;

  // 3. Run `ready` on the event loop once it is running. An error it returns
  // ends the loop and comes back from Run.
  virtual void WhenReady(std::function<Status()> ready) = 0;
  // Runs the event loop on this (the main) thread until the application ends.
  virtual Status Run() = 0;
  // Ends the loop; callable from any thread.
  virtual void Quit() = 0;

  // 4. On the event loop only.
  virtual Result<WindowAndPage> NewWindow(const WindowOptions& options) = 0;
  // The listener runs on the event loop for every new-document navigation of
  // the page's main frame that the page itself starts.
  virtual void OnWillNavigate(Page page, std::function<void(WillNavigate&)> listener) = 0;

  // 5-7. Callable from any thread; applied on the event loop.
  virtual void SetZoom(Page page, double factor) = 0;  // ignored unless > 0
  virtual void SetTheme(Theme theme) = 0;
  // Returns at once; the browser starts in the background.
  virtual void OpenExternal(std::string url) = 0;
  // Shown by the desktop's notification service, when there is one; nothing
  // happens otherwise.
  virtual void Notify(Page page, Notification notification) = 0;
};

// The platform backend. `args` are the command-line arguments the host did
// not take itself; the backend consumes its own (for example --display) and
// leaves the rest in `args`.
Result<std::unique_ptr<Shell>> CreateShell(const ShellOptions& options, std::vector<std::string>& args);

}  // namespace corvane::shell
