#pragma once
// WebKitGTK 4.1 (GTK 3) backend of the desktop shell.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/bridge.h"
#include "shell/shell.h"
#include "shell/window_state.h"

namespace corvane::shell::gtk {

class GtkShell;
struct PageRec;
struct Watch;

inline constexpr int kButtonWidth = 46;
inline constexpr int kButtonHeight = 32;

enum class ButtonKind { kMinimize, kMaximize, kClose };

struct ButtonRec {
  struct WindowRec* window = nullptr;
  ButtonKind kind = ButtonKind::kClose;
  GtkWidget* widget = nullptr;
  bool hover = false;
  bool pressed = false;
};

struct EdgeRec {
  struct WindowRec* window = nullptr;
  GdkWindowEdge edge = GDK_WINDOW_EDGE_NORTH;
  GtkWidget* widget = nullptr;
};

struct WindowRec {
  GtkShell* shell = nullptr;
  std::uint64_t id = 0;
  WindowOptions options;
  GtkWindow* window = nullptr;
  GtkWidget* buttons_box = nullptr;
  std::vector<std::unique_ptr<ButtonRec>> buttons;
  std::vector<std::unique_ptr<EdgeRec>> edges;
  PageRec* page = nullptr;
  std::string state_path;
  WindowState normal;  // the last size and place while neither maximised nor full screen
  bool maximized = false;
  bool fullscreen = false;
  guint save_timer = 0;
};

struct PageRec {
  GtkShell* shell = nullptr;
  std::uint64_t id = 0;
  WindowRec* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::function<void(WillNavigate&)> listener;
  std::string own_load;  // the address of a load the shell itself started
  double zoom = 1.0;
  GdkEvent* last_press = nullptr;  // primary button, while it is down
  gint64 last_crash = 0;
  Watch* watch = nullptr;  // watchdog.cpp
};

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;

  void SetPageRoot(const PageTree& tree) override;
  void Bind(std::string_view record, std::vector<Binding> bindings) override;
  void WhenReady(std::function<Status()> ready) override;
  Status Run() override;
  void Quit() override;
  Result<WindowAndPage> NewWindow(const WindowOptions& options) override;
  void OnWillNavigate(Page page, std::function<void(WillNavigate&)> listener) override;
  void SetZoom(Page page, double factor) override;
  void SetTheme(Theme theme) override;
  void OpenExternal(std::string url) override;
  void Notify(Page page, Notification notification) override;
  void NotificationActivated(const std::string& target);

  // Used by the signal handlers.
  void ServeScheme(WebKitURISchemeRequest* request);
  void HandleCall(PageRec* page, JSCValue* value, WebKitScriptMessageReply* reply);
  void HandleFrameMessage(PageRec* page, JSCValue* value);
  bool DecidePolicy(PageRec* page, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void HandleCreate(WebKitNavigationAction* action);
  void WindowDestroyed(WindowRec* window);
  void WindowConfigured(WindowRec* window);
  void WindowStateChanged(WindowRec* window, GdkWindowState state);
  void SaveNow(WindowRec* window);
  void ButtonActivated(ButtonRec* button);
  void StartResize(EdgeRec* edge, GdkEventButton* event);
  bool IsDark() const { return theme_ == Theme::kDark; }
  WebKitWebView* AutomationView();
  const ShellOptions& options() const { return options_; }
  void RunReady();
  void CloseAll();
  void Startup();
  // A start of the application, this process's own or a later one's.
  void Activate();
  // At the end of the application, before the process exits or relaunches.
  void LeaveBus();
  // Reloads the page in safe mode, ending its web process first when it is stuck.
  void RecoverPage(PageRec* page, std::string_view reason);

 private:
  // Runs fn on the event loop, later; callable from any thread.
  void Post(std::function<void()> fn);
  void ApplyTheme();
  void LoadPage(PageRec* page, const std::string& uri);
  void UpdateInsets(PageRec* page);
  void AddScripts(PageRec* page);
  void ReapWorker(std::uint64_t id);
  void ConnectApplication();
  void QuitLoop();
  PageRec* FindPage(Page page);

  ShellOptions options_;
  PageTree tree_;
  Registry registry_;
  std::vector<std::function<Status()>> ready_;
  std::optional<Error> loop_error_;
  std::atomic<bool> quit_requested_{false};
  bool running_ = false;
  Theme theme_ = Theme::kLight;
  bool theme_set_ = false;
  WebKitWebContext* context_ = nullptr;
  GtkApplication* app_ = nullptr;
  bool activated_ = false;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::unique_ptr<WindowRec>> windows_;
  std::map<std::uint64_t, std::unique_ptr<PageRec>> pages_;

  std::mutex workers_mu_;
  std::map<std::uint64_t, std::jthread> workers_;
  std::uint64_t next_worker_ = 1;

  // The session bus, reached while GTK starts: registering the one instance waits for it.
  GDBusConnection* early_bus_ = nullptr;
  std::jthread bus_;
};

// The window buttons' distance from the top: centred on the title bar band,
// which scales with the page zoom.
int ButtonsTop(const WindowRec* window, double zoom);
// Whether the machine has a GPU render node (/dev/dri/renderD*); looked up once.
bool HasRenderNode();

// Page signal handlers; user data is the PageRec.
gboolean PageOnCall(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
void PageOnFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
gboolean PageOnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
GtkWidget* PageOnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
gboolean PageOnPress(GtkWidget*, GdkEventButton*, gpointer);
gboolean PageOnRelease(GtkWidget*, GdkEventButton*, gpointer);
void PageOnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
void PageOnClose(WebKitWebView*, gpointer);

// watchdog.cpp: a page that stops answering or loses its web process comes back in safe mode.
void WatchPage(PageRec* page);
void StopWatching(PageRec* page);
WebKitMemoryPressureSettings* NewMemorySettings(bool automation);

}  // namespace corvane::shell::gtk
