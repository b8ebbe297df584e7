/*
 * Runs the GTK main loop and links the WebKit pages in its windows to the host. A page's call
 * passes the origin check in HandleCall, runs on a worker thread of its own and comes back through
 * Post, so that the reply is given on the main thread. Requests for the page scheme are answered
 * from the page tree, and DecidePolicy rules on navigations. The page tree, bindings and ready
 * callbacks have to be set before Run, which blocks until the loop ends and then closes the
 * windows and joins the workers.
 */
#include "shell/gtk/gtk_shell.h"

#include <glib-unix.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/background.h"
#include "shell/gtk/scripts.h"
#include "shell/url.h"

namespace corvane::shell::gtk {

namespace {

void RunPosted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
}

gboolean PostedSource(gpointer data) {
  RunPosted(data);
  // Removing the source makes the function run once; GLib then calls DeletePosted, which frees it.
  return G_SOURCE_REMOVE;
}

void DeletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

bool SystemPrefersDark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean prefer = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer, "gtk-theme-name", &name, nullptr);
  // Either sign is enough: the preference flag, or a theme name such as "Adwaita-dark" or
  // "Adwaita:dark" in any case.
  bool dark = prefer;
  if (name) {
    std::string n(name);
    g_free(name);
    for (char& c : n) c = static_cast<char>(g_ascii_tolower(c));
    if (n.ends_with("-dark") || n.ends_with(":dark")) dark = true;
  }
  return dark;
}

// "0.1.19" -> 0, 1, 19
void ParseVersion(const std::string& v, guint64 out[3]) {
  // Reading stops at the first part that is absent, and the zeros set here stand for the rest:
  // "1.2" gives 1, 2, 0.
  out[0] = out[1] = out[2] = 0;
  std::istringstream in(v);
  char dot;
  in >> out[0] >> dot >> out[1] >> dot >> out[2];
}

std::string PathOf(const Url& url) {
  std::string path = url.rest;
  // Drops the query and the fragment, whichever comes first: "/app.js?v=2#top" becomes "/app.js".
  // The page tree is looked up by path alone.
  auto cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.resize(cut);
  return path.empty() ? "/" : path;
}

// --- signal handlers --------------------------------------------------------

void OnScheme(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkShell*>(self)->ServeScheme(request);
}

WebKitWebView* OnAutomationCreateView(WebKitAutomationSession*, gpointer self) {
  return static_cast<GtkShell*>(self)->AutomationView();
}

void OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->options().app_name.c_str());
  guint64 v[3];
  ParseVersion(shell->options().version, v);
  webkit_application_info_set_version(info, v[0], v[1], v[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(OnAutomationCreateView), self);
}

gboolean OnTerminate(gpointer self) {
  // Closing saves the window state; with no window left the loop ends.
  auto* shell = static_cast<GtkShell*>(self);
  shell->CloseAll();
  shell->Quit();
  // Keeps the source in place: Run removes both signal sources by id after the loop, and a second
  // signal is still handled.
  return G_SOURCE_CONTINUE;
}

// One call on its way through a worker. It owns a reference to the reply and one to the context
// until the main thread settles the call. The worker writes `result` before it posts, and the main
// thread reads it only in the posted function, so the two need no lock.
struct CallReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Result<nlohmann::ordered_json> result;
};

}  // namespace

// Page signal handlers, connected in gtk_window.cpp.

gboolean PageOnCall(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer page) {
  auto* p = static_cast<PageRec*>(page);
  p->shell->HandleCall(p, value, reply);
  // TRUE tells WebKit that the message is taken care of; the reply itself may follow later, from
  // the reference that HandleCall keeps.
  return TRUE;
}

void PageOnFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer page) {
  auto* p = static_cast<PageRec*>(page);
  p->shell->HandleFrameMessage(p, webkit_javascript_result_get_js_value(result));
}

gboolean PageOnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer page) {
  auto* p = static_cast<PageRec*>(page);
  return p->shell->DecidePolicy(p, decision, type);
}

GtkWidget* PageOnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer page) {
  static_cast<PageRec*>(page)->shell->HandleCreate(action);
  return nullptr;  // never a second window
}

gboolean PageOnPress(GtkWidget*, GdkEventButton* event, gpointer page) {
  auto* p = static_cast<PageRec*>(page);
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    if (p->last_press) gdk_event_free(p->last_press);
    // A copy, because the event is gone by the time the page's "drag" message arrives. The page
    // record owns it until the button is released, the next press replaces it or a drag takes it
    // over.
    p->last_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  }
  return FALSE;
}

gboolean PageOnRelease(GtkWidget*, GdkEventButton* event, gpointer page) {
  auto* p = static_cast<PageRec*>(page);
  // With the press forgotten, a "drag" message that arrives after the button went up starts no
  // move.
  if (event->button == GDK_BUTTON_PRIMARY && p->last_press) {
    gdk_event_free(p->last_press);
    p->last_press = nullptr;
  }
  return FALSE;
}

void PageOnClose(WebKitWebView*, gpointer page) {
  auto* p = static_cast<PageRec*>(page);
  if (p->window && p->window->window) gtk_widget_destroy(GTK_WIDGET(p->window->window));
}

GtkShell::GtkShell(ShellOptions options) : options_(std::move(options)) {
  // GDBus keeps one shared session connection per process; the application's registration
  // takes it over, ready, instead of connecting (or starting a bus) after GTK is up.
  if (!options_.automation) {
    // early_bus_ belongs to this thread until bus_ is joined, so Run and the destructor join
    // before they go on. A failed connection just leaves it null.
    bus_ = std::jthread([this] { early_bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); });
  }
}

GtkShell::~GtkShell() {
  if (bus_.joinable()) bus_.join();
  g_clear_object(&early_bus_);
  // Swapped out under the lock and joined outside it, so that workers_mu_ is not held while an
  // operation is still running.
  std::map<std::uint64_t, std::jthread> workers;
  {
    std::lock_guard lock(workers_mu_);
    workers.swap(workers_);
  }
  workers.clear();  // joins
}

void GtkShell::Post(std::function<void()> fn) {
  // The function runs on a later turn of the main loop, even when Post is called on the main
  // thread, so nothing has happened yet on return. Functions posted by one thread run in the order
  // posted. The default priority puts them ahead of GTK's redraws, which a plain idle source would
  // wait for.
  g_idle_add_full(G_PRIORITY_DEFAULT, PostedSource, new std::function<void()>(std::move(fn)), DeletePosted);
}

void GtkShell::SetPageRoot(const PageTree& tree) { tree_ = tree; }

void GtkShell::Bind(std::string_view record, std::vector<Binding> bindings) {
  registry_.Bind(record, std::move(bindings));
}

void GtkShell::WhenReady(std::function<Status()> ready) { ready_.push_back(std::move(ready)); }

void GtkShell::RunReady() {
  // The list is emptied before anything runs, so a callback that leads back here, for instance
  // through AutomationView, does not run the others twice. The first failure skips the remaining
  // callbacks and becomes the result of Run.
  auto ready = std::move(ready_);
  ready_.clear();
  for (auto& fn : ready) {
    Status s = fn();
    if (!s) {
      loop_error_ = s.error();
      QuitLoop();
      return;
    }
  }
}

Status GtkShell::Run() {
  if (!gtk_init_check(nullptr, nullptr)) return Error::New("cannot open display");
  // The shared connection has to be settled before the application registers and asks for it.
  if (bus_.joinable()) bus_.join();
  // Quit was called before the loop existed; that counts as a normal end.
  if (quit_requested_) return {};
  // Without a session bus the application simply runs on its own.
  app_ = gtk_application_new(options_.app_id.c_str(), options_.automation ? G_APPLICATION_NON_UNIQUE
                                                                          : G_APPLICATION_DEFAULT_FLAGS);
  // Connected before g_application_run, which emits "startup" and "activate" itself.
  ConnectApplication();
  // GLib runs these handlers from the main loop and not in signal context, so OnTerminate may
  // close windows and allocate.
  guint term = g_unix_signal_add(SIGTERM, OnTerminate, this);
  guint intr = g_unix_signal_add(SIGINT, OnTerminate, this);
  running_ = true;
  g_application_run(G_APPLICATION(app_), 0, nullptr);
  running_ = false;
  g_source_remove(term);
  g_source_remove(intr);

  // The loop can end through Quit with windows still open, so they are destroyed here while the
  // application object exists.
  CloseAll();
  std::map<std::uint64_t, std::jthread> workers;
  {
    std::lock_guard lock(workers_mu_);
    workers.swap(workers_);
  }
  // Joins the workers. ReapWorker is reached only from the main loop, which has ended, so
  // operations still running are waited for here.
  workers.clear();
  g_clear_object(&app_);
  if (loop_error_) return *loop_error_;
  return {};
}

// Once, in the first instance only: everything the windows need.
void GtkShell::Startup() {
  g_set_application_name(options_.app_name.c_str());
  gtk_window_set_default_icon_name(options_.app_id.c_str());
  // A theme already chosen through SetTheme wins over the system's.
  if (!theme_set_) theme_ = SystemPrefersDark() ? Theme::kDark : Theme::kLight;
  ApplyTheme();

  gchar* data_dir = g_build_filename(g_get_user_data_dir(), "corvane", nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "corvane", nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                    "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitMemoryPressureSettings* memory = NewMemorySettings(options_.automation);
  // Both properties can only be given at construction, hence g_object_new. The context keeps what
  // it needs of them, so the settings and the data manager are released right after.
  context_ = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(context_, std::string(kPageScheme).c_str(), OnScheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Marked secure so that WebKit does not treat the pages as insecure content, and CORS-enabled so
  // that cross-origin requests to the scheme are allowed to be made at all.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPageScheme).c_str());
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(OnAutomationStarted), this);
  }
#ifdef CORVANE_AUTOMATION
  // CORVANE_BENCH_WEB_EXTENSIONS=<folder>: web process modules for the benchmarks' probes.
  if (const char* dir = std::getenv("CORVANE_BENCH_WEB_EXTENSIONS"); dir && *dir) {
    webkit_web_context_set_web_extensions_directory(context_, dir);
  }
#endif
}

void GtkShell::Quit() {
  // The flag serves a Quit that comes before Run, the posted call one that comes while the loop is
  // running. QuitLoop does nothing when there is no running loop.
  quit_requested_ = true;
  Post([this] { QuitLoop(); });
}

void GtkShell::QuitLoop() {
  if (running_ && app_) g_application_quit(G_APPLICATION(app_));
}

void GtkShell::CloseAll() {
  // The pointers are collected first: destroying a window runs its handlers at once, and one that
  // erased the record from windows_ would break an iteration over that map.
  std::vector<GtkWindow*> wins;
  for (auto& [id, w] : windows_) wins.push_back(w->window);
  for (GtkWindow* w : wins) gtk_widget_destroy(GTK_WIDGET(w));
}

PageRec* GtkShell::FindPage(Page page) {
  // Null once the page is gone. Posted functions therefore carry the Page id and look the record
  // up when they run, instead of holding a pointer that could outlive it.
  auto it = pages_.find(page.id);
  return it == pages_.end() ? nullptr : it->second.get();
}

WebKitWebView* GtkShell::AutomationView() {
  // The driver may ask before the ready callbacks had their turn: I/O runs
  // ahead of idle sources.
  if (!ready_.empty()) RunReady();
  // Only a view that was created for automation can be given to the driver; null says there is
  // none.
  for (const auto& [id, p] : pages_) {
    if (webkit_web_view_is_controlled_by_automation(p->view)) return p->view;
  }
  return nullptr;
}

void GtkShell::OnWillNavigate(Page page, std::function<void(WillNavigate&)> listener) {
  // Takes effect at once and not through Post, so the page must exist already and the call belongs
  // on the main thread. A listener for an unknown page is dropped.
  if (PageRec* p = FindPage(page)) p->listener = std::move(listener);
}

void GtkShell::SetZoom(Page page, double factor) {
  // Written this way round so that NaN is refused along with zero and negative factors; the insets
  // are divided by this value.
  if (!(factor > 0)) return;
  Post([this, page, factor] {
    PageRec* p = FindPage(page);
    if (!p) return;
    // Stored before UpdateInsets, which works out the button position and the insets from the
    // record's zoom.
    p->zoom = factor;
    webkit_web_view_set_zoom_level(p->view, factor);
    UpdateInsets(p);
  });
}

void GtkShell::SetTheme(Theme theme) {
  Post([this, theme] {
    // Set even when the theme does not change: the choice has been made, and Startup must not put
    // the system's theme in its place.
    theme_set_ = true;
    if (theme_ == theme) return;
    theme_ = theme;
    ApplyTheme();
  });
}

void GtkShell::ApplyTheme() {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    // WebKitGTK follows this setting for the page's prefers-color-scheme. Setting it reloads
    // GTK's theme even to the value it has, which cost the start about 15 ms.
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    if ((dark != FALSE) != (theme_ == Theme::kDark)) {
      g_object_set(settings, "gtk-application-prefer-dark-theme", theme_ == Theme::kDark, nullptr);
    }
  }
  for (auto& [id, w] : windows_) {
    GdkRGBA rgba;
    std::string colour = PickBackground(w->options.background, theme_);
    // A colour that GDK cannot parse leaves the view's background as it was.
    if (w->page && gdk_rgba_parse(&rgba, colour.c_str())) webkit_web_view_set_background_color(w->page->view, &rgba);
    for (auto& b : w->buttons) gtk_widget_queue_draw(b->widget);
  }
}

void GtkShell::OpenExternal(std::string url) {
  auto parsed = ParseUrl(url);
  // Launching hands the address to whatever program the desktop has for its scheme, so only web
  // addresses get that far; "file:" and the like are dropped without an error.
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return;
  Post([url = std::move(url)] {
#ifdef CORVANE_AUTOMATION
    // Tests read the addresses instead of starting a browser.
    if (const char* log = std::getenv("CORVANE_OPEN_EXTERNAL_LOG"); log && *log) {
      std::ofstream(log, std::ios::app) << url << "\n";
      return;
    }
#endif
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
  });
}

#ifdef CORVANE_AUTOMATION
namespace {
// CORVANE_BENCH_PAGES=<folder>: "/bench/<path>" answers with that folder's files, so the
// benchmarks measure their pages in this window, on the page origin.
bool ServeBenchPage(WebKitURISchemeRequest* request, const Url& url) {
  const char* root = std::getenv("CORVANE_BENCH_PAGES");
  constexpr std::string_view kPrefix = "/bench/";
  const std::string raw = PathOf(url);
  // False leaves the request to the normal page tree. From here on the request counts as answered,
  // even when the file is not found.
  if (!root || !*root || raw.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  // One less than the prefix length keeps the slash: "/bench/a/b.html" is passed on as
  // "/a/b.html". An address that TreePath does not accept ends as not found.
  auto rel = TreePath(std::string_view(raw).substr(kPrefix.size() - 1));
  gchar* contents = nullptr;
  gsize size = 0;
  if (!rel || !g_file_get_contents((std::string(root) + "/" + *rel).c_str(), &contents, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such bench page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return true;
  }
  // The stream takes over the contents and frees them with g_free.
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  std::string type(ContentTypeFor(*rel));
  webkit_uri_scheme_response_set_content_type(response, type.substr(0, type.find(';')).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  return true;
}
}  // namespace
#endif

void GtkShell::ServeScheme(WebKitURISchemeRequest* request) {
  auto url = ParseUrl(webkit_uri_scheme_request_get_uri(request));
#ifdef CORVANE_AUTOMATION
  if (url && IsPrivatePageOrigin(*url) && ServeBenchPage(request, *url)) return;
#endif
  PageResponse r;
  if (url && IsPrivatePageOrigin(*url)) r = Serve(tree_, PathOf(*url));
  else r = NotFound();  // some other host on our scheme
  // No copy is made and no free function given: the stream reads the body's bytes where they lie,
  // so they must stay valid until WebKit has read them, which can be after this method returns.
  GInputStream* stream = g_memory_input_stream_new_from_data(r.body.data(), static_cast<gssize>(r.body.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), r.status == 200 ? "OK" : "Not Found");
  std::string type(r.content_type);
  // The response's own field gets the bare type and the header the full one: "text/html;
  // charset=utf-8" is split into "text/html" here. Without a semicolon find gives npos and the
  // whole text is kept.
  std::string mime = type.substr(0, type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void GtkShell::HandleCall(PageRec* page, JSCValue* value, WebKitScriptMessageReply* reply) {
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "malformed call");
    return;
  }
  // Checked at every call against what the view shows now, because the same view may have moved to
  // another origin since the last one. A view without an address counts as an empty one.
  const char* uri = webkit_web_view_get_uri(page->view);
  if (!MayCall(uri ? uri : "")) {
    webkit_script_message_reply_return_error_message(reply, "calls are only accepted from the page origin");
    return;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);

  // The reply and the context are only borrowed during the signal, so each gets a reference of its
  // own, given back in the posted function below.
  auto* pending = new CallReply{webkit_script_message_reply_ref(reply),
                                JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), nlohmann::ordered_json()};
  CallContext ctx{Page{page->id}};
  // Held until the thread is in the map. ReapWorker runs later on this same main thread, so even a
  // worker that finishes at once finds its entry there.
  std::lock_guard lock(workers_mu_);
  std::uint64_t worker = next_worker_++;
  workers_.emplace(worker, std::jthread([this, ctx, message = std::move(message), pending, worker] {
    // Off the main thread, so a slow operation does not freeze the window. Calls overlap and can
    // finish in another order than they came, so bound operations must cope with running at the
    // same time.
    pending->result = registry_.Dispatch(ctx, message);
    // Script values and replies are handled on the main thread only, so the worker goes no further
    // than the result.
    Post([this, pending, worker] {
      if (pending->result) {
        std::string json = ResultText(*pending->result);
        JSCValue* out = jsc_value_new_string(pending->context, json.c_str());
        webkit_script_message_reply_return_value(pending->reply, out);
        g_object_unref(out);
      } else {
        webkit_script_message_reply_return_error_message(pending->reply,
                                                         pending->result.error().Message().c_str());
      }
      webkit_script_message_reply_unref(pending->reply);
      g_object_unref(pending->context);
      delete pending;
      ReapWorker(worker);
    });
  }));
}

void GtkShell::ReapWorker(std::uint64_t id) {
  // Declared outside the locked block, so its destructor joins the thread after the lock is
  // released. That wait is short, as posting was the worker's last step.
  std::jthread done;
  {
    std::lock_guard lock(workers_mu_);
    auto it = workers_.find(id);
    if (it == workers_.end()) return;
    done = std::move(it->second);
    workers_.erase(it);
  }
  // The worker has handed over its reply and is about to return.
}

void GtkShell::HandleFrameMessage(PageRec* page, JSCValue* value) {
  if (!jsc_value_is_string(value) || !page->window) return;
  const char* uri = webkit_web_view_get_uri(page->view);
  if (!MayCall(uri ? uri : "")) return;
  gchar* text = jsc_value_to_string(value);
  std::string what(text ? text : "");
  g_free(text);
  WindowRec* w = page->window;
  // With a title bar from the system, moving and maximizing are its business; in fullscreen there
  // is nothing to move.
  if (w->options.title_bar != TitleBarStyle::kHidden || w->fullscreen) return;
  if (what == "toggle-maximize") {
    if (!w->options.maximizable || !w->options.resizable) return;
    if (w->maximized) gtk_window_unmaximize(w->window);
    else gtk_window_maximize(w->window);
  } else if (what == "drag" && page->last_press) {
    GdkEvent* press = page->last_press;
    // Taken out of the record before the made-up release is sent: that event reaches
    // PageOnRelease, which would free the press while it is still needed below.
    page->last_press = nullptr;
    // The window manager takes the pointer; let the page see the button go
    // up so it does not go on selecting text once the move ends.
    GdkEvent* release = gdk_event_copy(press);
    release->type = GDK_BUTTON_RELEASE;
    // A real release event still shows the button as held in its state, since the state describes
    // the moment before the event.
    release->button.state |= GDK_BUTTON1_MASK;
    gtk_widget_event(GTK_WIDGET(page->view), release);
    gdk_event_free(release);
    gtk_window_begin_move_drag(w->window, static_cast<gint>(press->button.button),
                               static_cast<gint>(press->button.x_root), static_cast<gint>(press->button.y_root),
                               press->button.time);
    gdk_event_free(press);
  }
}

bool GtkShell::DecidePolicy(PageRec* page, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // False leaves the decision to WebKit's default handling, true says it has been made here.
  // Requests for new windows and response checks are not judged in this method.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return false;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw ? raw : "";
  switch (webkit_navigation_action_get_navigation_type(action)) {
    // Going back, reloading and resending a form return to what was loaded before, so the listener
    // is not asked again.
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return false;
    default:
      break;
  }
  // A load started by LoadPage passes without asking the listener. The mark is good for one
  // navigation: a later one by the page to the same address is announced as usual.
  if (!page->own_load.empty() && uri == page->own_load) {
    page->own_load.clear();
    return false;
  }
  // WebKitGTK reports frame navigations here too without saying which frame;
  // these documents only ever load into frames (display-code frames use
  // srcdoc) and carry nothing from outside.
  if (uri == "about:blank" || uri.starts_with("about:blank#") || uri == "about:srcdoc" ||
      uri.starts_with("about:srcdoc#")) {
    return false;
  }
  if (!page->listener) return false;
  // The listener runs right here and answers by setting `prevented` before it returns; there is no
  // later moment to stop the navigation.
  WillNavigate event{uri, webkit_navigation_action_is_user_gesture(action) != FALSE};
  page->listener(event);
  if (event.prevented) {
    webkit_policy_decision_ignore(decision);
    return true;
  }
  // The loopback spelling of the page origin names the same tree.
  if (auto url = ParseUrl(uri); url && IsPageOrigin(*url) && !IsPrivatePageOrigin(*url)) {
    webkit_policy_decision_ignore(decision);
    // The load is started anew under the private origin with the same path, query and fragment.
    // LoadPage marks it as the host's own, so the listener, already asked once, is not asked for
    // it again.
    LoadPage(page, std::string(kPageOrigin) + url->rest);
    return true;
  }
  return false;
}

void GtkShell::HandleCreate(WebKitNavigationAction* action) {
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!raw) return;
  auto url = ParseUrl(raw);
  // A web address that the page wants in a new window goes to the user's browser; other schemes
  // are dropped, and PageOnCreate returns no view in either case.
  if (url && (url->scheme == "http" || url->scheme == "https")) OpenExternal(raw);
}

void GtkShell::LoadPage(PageRec* page, const std::string& uri) {
  // Set before the load starts, because DecidePolicy compares against it when WebKit asks about
  // this navigation.
  page->own_load = uri;
  webkit_web_view_load_uri(page->view, uri.c_str());
}

namespace {

std::string Px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s(buf);
  // Trims the zeros after the point, then the point itself if nothing follows: 36.80 gives
  // "36.8px" and 100.00 gives "100px". The point is always there at this stage and stops the
  // trimming from eating into the whole number.
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s + "px";
}

std::string InsetsJson(const WindowRec* w, double zoom) {
  nlohmann::json j = nlohmann::json::object();
  if (w && w->options.title_bar == TitleBarStyle::kHidden) {
    int visible = 0;
    for (const auto& b : w->buttons) visible += gtk_widget_get_visible(b->widget) ? 1 : 0;
    // The buttons are widgets that do not grow with the page, while a CSS pixel does, so the
    // lengths are divided by the zoom: 138 pixels of buttons at zoom 1.5 are 92px to the page.
    // Hidden buttons take no room. Without a hidden title bar the object stays empty.
    int right = visible * kButtonWidth;
    j[std::string(kLeftInsetVar)] = Px(0);
    j[std::string(kRightInsetVar)] = Px(right / zoom);
    int bottom = ButtonsTop(w, zoom) + std::min(kButtonHeight, w->options.title_bar_height);
    j[std::string(kButtonsBottomVar)] = Px(bottom / zoom);
  }
  return j.dump();
}

}  // namespace

void GtkShell::AddScripts(PageRec* page) {
  // The insets are baked into the script text, so new values mean new scripts. Removing takes the
  // bridge script out as well, which is why everything is added again.
  webkit_user_content_manager_remove_all_scripts(page->content);
  WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(page->content, bridge);
  webkit_user_script_unref(bridge);
  std::string host(kHostScript);
  // 8 is the length of "@INSETS@". The mark has to be in kHostScript: without it find gives npos
  // and replace throws.
  host.replace(host.find("@INSETS@"), 8, InsetsJson(page->window, page->zoom));
  WebKitUserScript* script =
      webkit_user_script_new_for_world(host.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(page->content, script);
  webkit_user_script_unref(script);
#ifdef CORVANE_AUTOMATION
  // CORVANE_BENCH_INIT_SCRIPT=<file>: runs in the top document before the page's own scripts,
  // for the benchmarks' probes and saved connections.
  if (const char* file = std::getenv("CORVANE_BENCH_INIT_SCRIPT"); file && *file) {
    gchar* source = nullptr;
    if (g_file_get_contents(file, &source, nullptr, nullptr)) {
      WebKitUserScript* bench = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(page->content, bench);
      webkit_user_script_unref(bench);
      g_free(source);
    }
  }
#endif
}

bool HasRenderNode() {
  // Looked up once and kept for the life of the process. A missing /dev/dri counts as no render
  // node; otherwise one entry such as "renderD128" is enough.
  static const bool found = [] {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return false;
    bool any = false;
    while (const char* name = g_dir_read_name(dir)) {
      if (g_str_has_prefix(name, "renderD")) {
        any = true;
        break;
      }
    }
    g_dir_close(dir);
    return any;
  }();
  return found;
}

int ButtonsTop(const WindowRec* w, double zoom) {
  // Centres the buttons in the title band, which grows with the zoom while they do not. For a
  // title bar of 40 and buttons 32 high, zoom 1.5 gives a band of 60 and a top of 14; at zoom 0.5
  // the band is 20 and the negative result is held at 0.
  const int band = static_cast<int>(std::lround(w->options.title_bar_height * zoom));
  return std::max(0, (band - std::min(kButtonHeight, w->options.title_bar_height)) / 2);
}

void GtkShell::UpdateInsets(PageRec* page) {
  if (page->window && page->window->buttons_box) {
    gtk_widget_set_margin_top(page->window->buttons_box, ButtonsTop(page->window, page->zoom));
  }
  AddScripts(page);  // for the next document
  // The scripts just added do not touch the document already loaded, so it is told directly. The
  // guard makes this a no-op where the function is not defined, such as before the first load.
  std::string js = "globalThis.corvaneSetInsets && corvaneSetInsets(" + InsetsJson(page->window, page->zoom) + ")";
  webkit_web_view_evaluate_javascript(page->view, js.c_str(), -1, kWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace corvane::shell::gtk

namespace corvane::shell {

Result<std::unique_ptr<Shell>> CreateShell(const ShellOptions& options, std::vector<std::string>& args) {
  // GDK derives the window class from the program name, so it is set before GTK reads the
  // arguments.
  g_set_prgname(options.app_id.c_str());
  // Without a render node the windows paint on the CPU without compositing (gtk_window.cpp),
  // so WebKit's probe for the GPU buffer-sharing renderer only costs the start its EGL
  // set-up, about 100 ms. Set before the shell starts threads of its own; a value of the
  // user's stays.
  if (!gtk::HasRenderNode()) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // gtk_parse_args wants writable strings and leaves pointers to them in argv. They point into
  // this copy because `args` is overwritten from them at the end, which would otherwise read
  // strings while replacing them.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  std::string argv0 = "corvane";
  argv.push_back(argv0.data());
  for (auto& a : copy) argv.push_back(a.data());
  // argv ends with a null pointer by convention; argc below leaves it out.
  argv.push_back(nullptr);
  int argc = static_cast<int>(argv.size()) - 1;
  char** p = argv.data();
  if (!gtk_parse_args(&argc, &p)) return Error::New("cannot read the display options");
  // The caller gets back what GTK did not take for itself, without the program name in front.
  args.assign(p + 1, p + argc);
  return std::unique_ptr<Shell>(std::make_unique<gtk::GtkShell>(options));
}

}  // namespace corvane::shell
