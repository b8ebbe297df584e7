// The GtkApplication side of the shell: one instance per user session
// (a later start only brings the window forward) and desktop notifications.
#include <string>

#include "shell/gtk/gtk_shell.h"

namespace corvane::shell::gtk {

namespace {

constexpr char kOpenAction[] = "open-notification";

void OnStartup(GApplication*, gpointer self) { static_cast<GtkShell*>(self)->Startup(); }

void OnActivate(GApplication*, gpointer self) { static_cast<GtkShell*>(self)->Activate(); }

void OnShutdown(GApplication*, gpointer self) { static_cast<GtkShell*>(self)->LeaveBus(); }

// The session bus connection, when the application registered on one.
GDBusConnection* BusOf(GApplication* app) {
  return g_application_get_is_registered(app) ? g_application_get_dbus_connection(app) : nullptr;
}

void OnOpenNotification(GSimpleAction*, GVariant* parameter, gpointer self) {
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  static_cast<GtkShell*>(self)->NotificationActivated(g_variant_get_string(parameter, nullptr));
}

// The notification's target names the page and what to hand it: "<page id>:<action>".
std::string Target(Page page, const std::string& action) { return std::to_string(page.id) + ":" + action; }

}  // namespace

void GtkShell::ConnectApplication() {
  g_signal_connect(app_, "startup", G_CALLBACK(OnStartup), this);
  g_signal_connect(app_, "activate", G_CALLBACK(OnActivate), this);
  g_signal_connect(app_, "shutdown", G_CALLBACK(OnShutdown), this);
  GSimpleAction* open = g_simple_action_new(kOpenAction, G_VARIANT_TYPE_STRING);
  g_signal_connect(open, "activate", G_CALLBACK(OnOpenNotification), this);
  g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(open));
  g_object_unref(open);
}

void GtkShell::LeaveBus() {
  // A relaunch starts the next process at once: it must find the name free,
  // not an instance on its way out that it would hand its start to.
  GApplication* app = G_APPLICATION(app_);
  GDBusConnection* bus = BusOf(app);
  if (!bus || g_application_get_is_remote(app) || (g_application_get_flags(app) & G_APPLICATION_NON_UNIQUE)) return;
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "ReleaseName", g_variant_new("(s)", options_.app_id.c_str()), nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (r) g_variant_unref(r);
}

void GtkShell::Activate() {
  if (!activated_) {
    activated_ = true;
    RunReady();
    return;
  }
  // Started again: the one window comes forward instead of a second one.
  if (!windows_.empty()) gtk_window_present(windows_.begin()->second->window);
}

void GtkShell::Notify(Page page, Notification n) {
  Post([this, page, n = std::move(n)] {
    // No session bus, no notification service to reach.
    if (!app_ || !BusOf(G_APPLICATION(app_)) || !FindPage(page)) return;
    GNotification* notification = g_notification_new(n.title.c_str());
    g_notification_set_body(notification, n.body.c_str());
    GIcon* icon = g_themed_icon_new(options_.app_id.c_str());
    g_notification_set_icon(notification, icon);
    g_object_unref(icon);
    g_notification_set_default_action_and_target(notification, (std::string("app.") + kOpenAction).c_str(), "s",
                                                 Target(page, n.action).c_str());
    g_application_send_notification(G_APPLICATION(app_), n.id.empty() ? nullptr : n.id.c_str(), notification);
    g_object_unref(notification);
  });
}

void GtkShell::NotificationActivated(const std::string& target) {
  auto colon = target.find(':');
  if (colon == std::string::npos) return;
  PageRec* p = FindPage(Page{g_ascii_strtoull(target.substr(0, colon).c_str(), nullptr, 10)});
  if (!p) return;
  if (p->window) gtk_window_present(p->window->window);
  // The page takes it from here: a plain event with the action as its detail.
  nlohmann::json action = target.substr(colon + 1);
  std::string js = "dispatchEvent(new CustomEvent(\"cv.notification\", { detail: " + action.dump() + " }))";
  webkit_web_view_evaluate_javascript(p->view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace corvane::shell::gtk
