// Keeps a runaway page from freezing the window for good. Display code runs on
// the page's own thread here, so the shell watches the page: WebKit's own
// responsiveness flag and a ping of its own twice a second. A page that has not
// answered for 5 s loses its web process; a web process that ended (a crash,
// or the memory limit below) comes back the same way: the page reloads in
// safe mode (see shell/safe_mode.h).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/scripts.h"
#include "shell/safe_mode.h"

namespace corvane::shell::gtk {

struct Watch {
  PageRec* page = nullptr;
  GCancellable* cancel = nullptr;
  guint timer = 0;
  guint retry = 0;
  gint64 ping_sent = 0;           // the unanswered ping, 0 when none is out
  guint64 sent = 0;               // pings sent, and answered (one is out at a time)
  guint64 answered = 0;
  // While a script dialog (alert, confirm) waits for the user the page cannot
  // answer, and that is no hang: pings sent up to this count are not timed.
  guint64 dialog_until = 0;
  gint64 unresponsive_since = 0;  // as WebKit reports it, 0 while it answers
  bool loaded = false;            // counting starts once a new document is there
  guint probe = 0;
};

namespace {

constexpr guint kPingMs = 500;
constexpr gint64 kLimitUs = gint64{kUnresponsiveLimitMs} * 1000;
// A page that takes its process down again at once waits this long before the next try.
constexpr guint kRetrySeconds = 10;
constexpr gint64 kRetryUs = gint64{kRetrySeconds} * G_USEC_PER_SEC;

void OnPong(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) g_object_unref(v);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  // Cancelled means the page is gone, and `data` with it. A failed script still means an answer.
  if (cancelled) return;
  auto* w = static_cast<Watch*>(data);
  w->ping_sent = 0;
  w->answered++;
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
  auto* w = static_cast<Watch*>(data);
  // The first ping the page answers after this one was sent comes after the dialog closed.
  w->dialog_until = w->sent + 1;
  return FALSE;  // the default dialog
}

gboolean OnTick(gpointer data) {
  auto* w = static_cast<Watch*>(data);
  if (!w->loaded) return G_SOURCE_CONTINUE;
  const gint64 now = g_get_monotonic_time();
  const bool dialog = w->answered < w->dialog_until;
  const bool silent = !dialog && w->ping_sent && now - w->ping_sent >= kLimitUs;
  const bool flagged = w->unresponsive_since && now - w->unresponsive_since >= kLimitUs;
  if (silent || flagged) {
    w->page->shell->RecoverPage(w->page, kSafeModeUnresponsive);
    return G_SOURCE_CONTINUE;
  }
  if (!w->ping_sent) {
    w->ping_sent = now;
    w->sent++;
    webkit_web_view_evaluate_javascript(w->page->view, "0", -1, kWorld, nullptr, w->cancel, OnPong, w);
  }
  return G_SOURCE_CONTINUE;
}

void OnResponsive(GObject* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<Watch*>(data);
  const bool answers = webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view));
  if (answers) w->unresponsive_since = 0;
  else if (!w->unresponsive_since) w->unresponsive_since = g_get_monotonic_time();
}

void OnLoad(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Watch*>(data)->loaded = true;
}

gboolean OnRetry(gpointer data) {
  auto* w = static_cast<Watch*>(data);
  w->retry = 0;
  w->page->shell->RecoverPage(w->page, kSafeModeEnded);
  return G_SOURCE_REMOVE;
}

#ifdef CORVANE_AUTOMATION
// Window tests cannot follow the page across a web process that ended (the
// driver drops its session then), so a test build can report on the page by
// itself: every 300 ms it runs CORVANE_TEST_PAGE_PROBE in the page and appends
// each answer, as one JSON line, to CORVANE_TEST_PAGE_PROBE_LOG.
void OnProbeAnswer(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) g_error_free(error);
  if (!v) return;
  gchar* json = jsc_value_to_json(v, 0);
  g_object_unref(v);
  const char* path = std::getenv("CORVANE_TEST_PAGE_PROBE_LOG");
  if (json && path) {
    if (std::FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\n", json);
      std::fclose(f);
    }
  }
  g_free(json);
}

gboolean OnProbe(gpointer data) {
  auto* w = static_cast<Watch*>(data);
  const char* script = std::getenv("CORVANE_TEST_PAGE_PROBE");
  webkit_web_view_evaluate_javascript(w->page->view, script, -1, nullptr, nullptr, w->cancel, OnProbeAnswer, nullptr);
  return G_SOURCE_CONTINUE;
}
#endif

guint DefaultLimitMb() {
  // Half the machine, at most 3 GiB: enough for any board, short of swapping.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  const guint64 half = pages > 0 && size > 0 ? static_cast<guint64>(pages) * static_cast<guint64>(size) / 2 / (1024 * 1024) : 0;
  return static_cast<guint>(std::clamp<guint64>(half ? half : 3072, 512, 3072));
}

}  // namespace

void PageOnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer page) {
  // The shell ends the process itself only on its way to a reload.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* p = static_cast<PageRec*>(page);
  const gint64 now = g_get_monotonic_time();
  const bool again = p->last_crash && now - p->last_crash < kRetryUs;
  p->last_crash = now;
  if (again) {
    if (p->watch && !p->watch->retry) p->watch->retry = g_timeout_add_seconds(kRetrySeconds, OnRetry, p->watch);
    return;
  }
  p->shell->RecoverPage(p, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? kSafeModeMemory : kSafeModeEnded);
}

void WatchPage(PageRec* page) {
  auto* w = new Watch{page, g_cancellable_new()};
  page->watch = w;
  g_signal_connect(page->view, "notify::is-web-process-responsive", G_CALLBACK(OnResponsive), w);
  g_signal_connect(page->view, "load-changed", G_CALLBACK(OnLoad), w);
  g_signal_connect(page->view, "script-dialog", G_CALLBACK(OnScriptDialog), w);
  w->timer = g_timeout_add(kPingMs, OnTick, w);
#ifdef CORVANE_AUTOMATION
  const char* probe = std::getenv("CORVANE_TEST_PAGE_PROBE");
  if (page->shell->options().automation && probe && *probe && std::getenv("CORVANE_TEST_PAGE_PROBE_LOG")) {
    w->probe = g_timeout_add(300, OnProbe, w);
  }
#endif
}

void StopWatching(PageRec* page) {
  Watch* w = page->watch;
  if (!w) return;
  page->watch = nullptr;
  g_cancellable_cancel(w->cancel);
  g_object_unref(w->cancel);
  g_source_remove(w->timer);
  if (w->retry) g_source_remove(w->retry);
  if (w->probe) g_source_remove(w->probe);
  g_signal_handlers_disconnect_by_data(page->view, w);
  delete w;
}

void GtkShell::RecoverPage(PageRec* page, std::string_view reason) {
  if (Watch* w = page->watch) {
    w->ping_sent = 0;
    w->unresponsive_since = 0;
    w->loaded = false;
  }
  const char* uri = webkit_web_view_get_uri(page->view);
  std::string next = SafeModeUrl(uri ? uri : "", reason);
  // A stuck process cannot load anything; a fresh one starts with the load.
  if (reason == kSafeModeUnresponsive) webkit_web_view_terminate_web_process(page->view);
  LoadPage(page, next);
}

WebKitMemoryPressureSettings* NewMemorySettings(bool automation) {
  WebKitMemoryPressureSettings* s = webkit_memory_pressure_settings_new();
  guint limit = DefaultLimitMb();
  // Window tests set a small limit and a quick check to see the recovery happen.
  const char* test_limit = automation ? std::getenv("CORVANE_TEST_WEB_MEMORY_LIMIT_MB") : nullptr;
  if (test_limit && std::atoi(test_limit) > 0) {
    limit = static_cast<guint>(std::atoi(test_limit));
    webkit_memory_pressure_settings_set_poll_interval(s, 0.5);
  }
  webkit_memory_pressure_settings_set_memory_limit(s, limit);
  // Past the limit the process is ended rather than left to grow.
  webkit_memory_pressure_settings_set_kill_threshold(s, 1.0);
  return s;
}

}  // namespace corvane::shell::gtk
