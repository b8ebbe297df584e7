// The smallest WebKitGTK window: one static page from a private scheme, in a
// window the size of the main window. With CORVANE_BENCH_FIRST_PAINT set it
// reports the first paint the way the host does and quits. With
// CORVANE_BENCH_NO_GPU set it paints without compositing, as the host does on a
// machine without a GPU render node.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The markup loads no script, image or style sheet, so there is nothing further to fetch before it
// can paint; a selector such as #static matches as soon as the body is parsed.
constexpr char kPage[] =
    "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"UTF-8\"><title>bench</title>"
    "<style>body{margin:0;font:14px sans-serif;background:#f9f9fa}main{padding:48px}</style></head>"
    "<body><main id=\"static\"><h1>连接你的 Corvane</h1><p>static page</p></main></body></html>";

// Runs as the body of an async function with selector as its argument. It looks for the element
// every 4 ms, then waits two animation frames: the first callback runs before its frame is
// painted, the second only once that frame is done. The result is in milliseconds since the
// document's time origin.
constexpr char kFirstPaintScript[] = R"JS(
  const ms = await new Promise((done) => {
    const look = () => document.querySelector(selector)
      ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())))
      : setTimeout(look, 4);
    look();
  });
  return ms;)JS";

void OnScheme(WebKitURISchemeRequest* request, gpointer) {
  // No destroy function is passed, as the stream only borrows kPage, which lives as long as the
  // process. The length is strlen's count of UTF-8 bytes, not of characters.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

// Success and failure both print one line and end the main loop, and main still returns 0, so a
// reader has to tell them apart by the text.
void OnFirstPaint(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    std::printf("first-paint %.1f\n", jsc_value_to_double(value));
    g_object_unref(value);
  } else {
    std::printf("first-paint failed: %s\n", error ? error->message : "unknown");
    g_clear_error(&error);
  }
  // Piped stdout is block buffered; without the flush the line would wait until the process exits.
  std::fflush(stdout);
  gtk_main_quit();
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* selector = std::getenv("CORVANE_BENCH_FIRST_PAINT");
  // Commit is the first event at which the new document is in place to run the script in. An empty
  // variable counts as unset.
  if (event != WEBKIT_LOAD_COMMITTED || !selector || !*selector) return;
  // One measurement per run: a later load must not start another. The null data has to match the
  // one given to g_signal_connect.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnLoadChanged), nullptr);
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "selector", g_variant_new_string(selector));
  // The dictionary key becomes the script's variable name. The script runs in a world named
  // "bench", which shares the DOM with the page but not its globals.
  webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, g_variant_builder_end(&args),
                                                 "bench", nullptr, nullptr, OnFirstPaint, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "corvane_bench_window: cannot open display\n");
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bench", OnScheme, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 880);
  // The context can only be given at construction, and the view needs the one on which the scheme
  // was registered.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  if (std::getenv("CORVANE_BENCH_NO_GPU")) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "bench://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
