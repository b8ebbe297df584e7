// Windows: the web view in an overlay, the shell-drawn window buttons and
// resize edges of the hidden title bar, and the remembered window state.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/background.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/scripts.h"
#include "shell/url.h"

namespace corvane::shell::gtk {

namespace {

constexpr int kEdge = 5;         // resize band along each side
constexpr int kCorner = 12;      // resize square in each corner
// Each change to the window restarts this delay, so a drag that sends many events ends in one
// write of the state file.
constexpr guint kSaveDelayMs = 400;

// --- window buttons ---------------------------------------------------------

void SetSource(cairo_t* cr, bool dark, double alpha) {
  if (dark) cairo_set_source_rgba(cr, 1, 1, 1, alpha);
  else cairo_set_source_rgba(cr, 0, 0, 0, alpha);
}

// Paints one button in three layers: hover or press background, ink colour, then glyph. It reads
// the state from the ButtonRec that the pointer handlers below update, and those handlers queue
// the redraw.
gboolean OnButtonDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* b = static_cast<ButtonRec*>(data);
  const bool dark = b->window->shell->IsDark();
  const double w = gtk_widget_get_allocated_width(widget);
  const double h = gtk_widget_get_allocated_height(widget);
  const bool close = b->kind == ButtonKind::kClose;
  if (b->hover || b->pressed) {
    // The close button turns red in both themes and gets slightly transparent while pressed; the
    // others get a faint tint of the ink colour, stronger while pressed.
    if (close) cairo_set_source_rgba(cr, 0.77, 0.17, 0.11, b->pressed ? 0.85 : 1.0);
    else SetSource(cr, dark, b->pressed ? 0.14 : 0.08);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }
  // Over the red background the cross is white whatever the theme, since black ink of the light
  // theme would be hard to see there.
  if (close && (b->hover || b->pressed)) cairo_set_source_rgba(cr, 1, 1, 1, 1);
  else SetSource(cr, dark, 0.85);
  cairo_set_line_width(cr, 1.0);
  // Cairo centres a stroke on its path, so a 1 px line at a whole coordinate would blur over two
  // pixel rows. At 46 by 32 the centre becomes (23.5, 16.5), and a glyph reaching 5 px each way
  // still ends on half pixels.
  const double cx = std::floor(w / 2) + 0.5;
  const double cy = std::floor(h / 2) + 0.5;
  const double r = 5;
  switch (b->kind) {
    case ButtonKind::kMinimize:
      cairo_move_to(cr, cx - r, cy);
      cairo_line_to(cr, cx + r, cy);
      break;
    case ButtonKind::kMaximize:
      if (b->window->maximized) {
        // The restore glyph: an 8 px front square from (cx-5, cy-3) to (cx+3, cy+5), then the part
        // of a second square that shows behind it, shifted 2 px up and to the right.
        cairo_rectangle(cr, cx - r, cy - r + 2, 2 * r - 2, 2 * r - 2);
        cairo_move_to(cr, cx - r + 2, cy - r + 2);
        cairo_line_to(cr, cx - r + 2, cy - r);
        cairo_line_to(cr, cx + r, cy - r);
        cairo_line_to(cr, cx + r, cy + r - 2);
        cairo_line_to(cr, cx + r - 2, cy + r - 2);
      } else {
        cairo_rectangle(cr, cx - r, cy - r, 2 * r, 2 * r);
      }
      break;
    case ButtonKind::kClose:
      cairo_move_to(cr, cx - r, cy - r);
      cairo_line_to(cr, cx + r, cy + r);
      cairo_move_to(cr, cx + r, cy - r);
      cairo_line_to(cr, cx - r, cy + r);
      break;
  }
  // The switch only builds a path; this one stroke draws it with the colour and width set above.
  cairo_stroke(cr);
  return TRUE;
}

// Serves both the enter and the leave signal, told apart by the event type.
gboolean OnButtonCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer data) {
  auto* b = static_cast<ButtonRec*>(data);
  b->hover = event->type == GDK_ENTER_NOTIFY;
  // Leaving with the button held forgets the press, so a user can drag off to cancel, and coming
  // back before the release does not activate the button.
  if (!b->hover) b->pressed = false;
  gtk_widget_queue_draw(widget);
  return FALSE;
}

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* b = static_cast<ButtonRec*>(data);
  // GTK follows the second plain press of a double click with an extra GDK_2BUTTON_PRESS event;
  // the type check drops that one. Returning TRUE ends the event here either way.
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return TRUE;
  b->pressed = true;
  gtk_widget_queue_draw(widget);
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* b = static_cast<ButtonRec*>(data);
  if (event->button != GDK_BUTTON_PRIMARY) return TRUE;
  // Both flags are needed: the press must have started on this button and the pointer must still
  // be over it. Worked out before pressed is cleared on the next line.
  const bool activate = b->pressed && b->hover;
  b->pressed = false;
  gtk_widget_queue_draw(widget);
  // Comes last, once the button's own state is settled, because the action may start closing the
  // window that owns b.
  if (activate) b->window->shell->ButtonActivated(b);
  return TRUE;
}

// Only the maximize label depends on the window state; WindowStateChanged sets it anew when that
// state may have changed.
const char* Tooltip(ButtonKind kind, bool maximized) {
  switch (kind) {
    case ButtonKind::kMinimize: return "最小化";
    case ButtonKind::kMaximize: return maximized ? "向下还原" : "最大化";
    case ButtonKind::kClose: return "关闭";
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // about a new kind left out.
  return "";
}

// --- resize edges -----------------------------------------------------------

const char* CursorName(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    case GDK_WINDOW_EDGE_EAST: return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
  }
  return "default";
}

// The cursor belongs to a GDK window, which exists only once the widget is realized, so it cannot
// be set while NewWindow builds the edge.
void OnEdgeRealize(GtkWidget* widget, gpointer data) {
  auto* e = static_cast<EdgeRec*>(data);
  GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), CursorName(e->edge));
  // The lookup gives null when the cursor theme lacks the name; the edge then keeps the inherited
  // cursor. The GDK window holds its own reference, so ours is dropped.
  if (cursor) {
    gdk_window_set_cursor(gtk_widget_get_window(widget), cursor);
    g_object_unref(cursor);
  }
}

gboolean OnEdgePress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* e = static_cast<EdgeRec*>(data);
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) e->window->shell->StartResize(e, event);
  // TRUE for every button, so a press on the resize band is not handled further as a press on what
  // lies beneath.
  return TRUE;
}

// --- window signals ---------------------------------------------------------

gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  w->shell->WindowConfigured(w);
  // FALSE lets GTK's own configure handling run, which it needs to lay out the window at its new
  // size.
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  w->shell->WindowStateChanged(w, event->new_window_state);
  return FALSE;
}

// Saves while the window is still up. Returning FALSE lets GTK go on to destroy it, which leads to
// OnDestroy.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  w->shell->SaveNow(w);
  return FALSE;
}

void OnDestroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  // The record w is freed inside this call, so nothing may use it afterwards.
  w->shell->WindowDestroyed(w);
}

gboolean OnSaveTimer(gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  // Cleared first, so that SaveNow does not try to remove the source that is running now; the
  // return value ends it.
  w->save_timer = 0;
  w->shell->SaveNow(w);
  return G_SOURCE_REMOVE;
}

// Whether enough of the window's top band lies on a monitor to grab it.
bool Reachable(const WindowState& s) {
  // Tests the top 32 px of the window against each monitor on its own. With a monitor spanning 0
  // to 1920, a window 400 wide at x = -300 shows 100 px and fails, while one 500 wide shows 200
  // and passes. At y = -20 only 12 px of the band are left, which fails too.
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area;
    // The work area leaves out panels and docks, so a band hidden behind one does not count as
    // reachable.
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    const int left = std::max(s.x, area.x);
    const int right = std::min(s.x + s.width, area.x + area.width);
    const int top = std::max(s.y, area.y);
    const int bottom = std::min(s.y + 32, area.y + area.height);
    if (right - left >= 120 && bottom - top >= 16) return true;
  }
  return false;
}

#ifdef CORVANE_AUTOMATION
// CORVANE_BENCH_FIRST_PAINT=<selector>: once the page shows the selector and two
// frames passed, print "first-paint <ms>" and quit; the cold-start benchmark reads it.
constexpr char kFirstPaintScript[] = R"JS(
  const ms = await new Promise((done) => {
    const look = () => document.querySelector(selector)
      ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())))
      : setTimeout(look, 4);
    look();
  });
  return ms;)JS";

// Finishes the call begun in OnLoadChanged. Success and failure both print a line and quit, so the
// benchmark is not left waiting when the script fails.
void OnFirstPaint(GObject* view, GAsyncResult* result, gpointer shell) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    std::printf("first-paint %.1f\n", jsc_value_to_double(value));
    g_object_unref(value);
  } else {
    std::printf("first-paint failed: %s\n", error ? error->message : "unknown");
    g_clear_error(&error);
  }
  // Output to a pipe is buffered in full, so the line is pushed out before the shell starts to
  // quit.
  std::fflush(stdout);
  static_cast<GtkShell*>(shell)->Quit();
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer shell) {
  // At commit the new document has replaced the old one, so the script runs in the page to be
  // measured.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // Only the first load counts. The function and data must match those given to g_signal_connect
  // for the handler to be found.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnLoadChanged), shell);
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  // The variable is set here, since NewWindow connects this handler only when it is present and
  // not empty. The entry's key becomes the name of the variable the script reads.
  g_variant_builder_add(&args, "{sv}", "selector", g_variant_new_string(std::getenv("CORVANE_BENCH_FIRST_PAINT")));
  webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, g_variant_builder_end(&args), kWorld,
                                                 nullptr, nullptr, OnFirstPaint, shell);
}
#endif

}  // namespace

// Builds the window, page and overlay, registers both records, then loads and shows. The records
// live on the heap, and their raw addresses serve as signal user data, so they must stay put until
// WindowDestroyed erases them.
Result<WindowAndPage> GtkShell::NewWindow(const WindowOptions& o) {
  if (!context_) return Error::New("the shell is not running");
  auto rec = std::make_unique<WindowRec>();
  WindowRec* w = rec.get();
  w->shell = this;
  // Windows and pages draw from one counter, so an id is never shared between them: the first
  // window gets 1 and its page 2.
  w->id = next_id_++;
  w->options = o;
  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* win = w->window;
  if (app_) gtk_application_add_window(app_, win);  // the last one closed ends the application
  gtk_window_set_title(win, o.title.c_str());
  gtk_window_set_resizable(win, o.resizable);
  gtk_window_set_deletable(win, o.closable);
  gtk_window_set_keep_above(win, o.always_on_top);
  const bool hidden_bar = o.title_bar == TitleBarStyle::kHidden;
  // The page draws the title bar; the shell adds only the buttons.
  if (hidden_bar) gtk_window_set_decorated(win, FALSE);
  if (o.min_width > 0 || o.min_height > 0) {
    GdkGeometry geometry{};
    // One hint covers both directions, so a minimum that is not set is raised to 1: 800 by 0
    // becomes 800 by 1.
    geometry.min_width = std::max(o.min_width, 1);
    geometry.min_height = std::max(o.min_height, 1);
    gtk_window_set_geometry_hints(win, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }

  // Without a saved state there is no position, and the window manager chooses the place.
  WindowState start{false, 0, 0, o.width, o.height, false};
  if (!o.state_key.empty()) {
    w->state_path = WindowStatePath();
    if (auto saved = LoadWindowState(w->state_path, o.state_key)) start = *saved;
  }
  // A saved size can be below the present minimum: 600 saved with a minimum of 800 opens at 800.
  start.width = std::max(start.width, o.min_width);
  start.height = std::max(start.height, o.min_height);
  gtk_window_set_default_size(win, start.width, start.height);
  // A position saved on a monitor that has since gone is dropped, as the window could not be
  // grabbed there; its size is still used.
  if (start.has_position && Reachable(start)) gtk_window_move(win, start.x, start.y);
  w->normal = start;
  // The default size set above stays as the size to return to when the window is unmaximized. A
  // saved maximized flag is ignored when the options no longer allow maximizing.
  if (start.maximized && o.maximizable && o.resizable) gtk_window_maximize(win);
  if (o.fullscreen) gtk_window_fullscreen(win);

  // The page and its bridge.
  auto page_rec = std::make_unique<PageRec>();
  PageRec* p = page_rec.get();
  p->shell = this;
  p->id = next_id_++;
  p->window = w;
  w->page = p;
  // This reference belongs to the PageRec and is released in WindowDestroyed.
  p->content = webkit_user_content_manager_new();
  // The signals are connected before the handlers are registered, so no message can arrive without
  // a listener.
  g_signal_connect(p->content, (std::string("script-message-with-reply-received::") + kCallHandler).c_str(),
                   G_CALLBACK(PageOnCall), p);
  g_signal_connect(p->content, (std::string("script-message-received::") + kFrameHandler).c_str(),
                   G_CALLBACK(PageOnFrameMessage), p);
  webkit_user_content_manager_register_script_message_handler_with_reply(p->content, kCallHandler, kWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(p->content, kFrameHandler, kWorld);

  // These properties can be set only at construction, hence g_object_new rather than setters
  // afterwards.
  p->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         p->content, "is-controlled-by-automation", options_.automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(p->view);
  webkit_settings_set_enable_developer_extras(settings, options_.automation);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Without a GPU render node WebKit composites and paints through software GL, which
  // takes seconds for a first frame; painting on the CPU without compositing is far faster.
  if (!HasRenderNode()) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GdkRGBA rgba;
  // A colour that does not parse leaves the web view's default background.
  if (gdk_rgba_parse(&rgba, PickBackground(o.background, theme_).c_str())) {
    webkit_web_view_set_background_color(p->view, &rgba);
  }
  g_signal_connect(p->view, "decide-policy", G_CALLBACK(PageOnDecidePolicy), p);
  g_signal_connect(p->view, "create", G_CALLBACK(PageOnCreate), p);
  g_signal_connect(p->view, "button-press-event", G_CALLBACK(PageOnPress), p);
  g_signal_connect(p->view, "button-release-event", G_CALLBACK(PageOnRelease), p);
  g_signal_connect(p->view, "web-process-terminated", G_CALLBACK(PageOnTerminated), p);
  g_signal_connect(p->view, "close", G_CALLBACK(PageOnClose), p);
  WatchPage(p);
#ifdef CORVANE_AUTOMATION
  if (const char* sel = std::getenv("CORVANE_BENCH_FIRST_PAINT"); sel && *sel) {
    g_signal_connect(p->view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  }
#endif

  GtkWidget* overlay = gtk_overlay_new();
  // The view is the overlay's main child and fills it; the buttons and edges added later float
  // above it.
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(p->view));
  if (hidden_bar) {
    w->buttons_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_halign(w->buttons_box, GTK_ALIGN_END);
    gtk_widget_set_valign(w->buttons_box, GTK_ALIGN_START);
    for (ButtonKind kind : {ButtonKind::kMinimize, ButtonKind::kMaximize, ButtonKind::kClose}) {
      auto b = std::make_unique<ButtonRec>();
      b->window = w;
      b->kind = kind;
      b->widget = gtk_drawing_area_new();
      // A title bar lower than the button shrinks it: a height of 28 gives 28, while 40 gives the
      // full 32.
      gtk_widget_set_size_request(b->widget, kButtonWidth, std::min(kButtonHeight, o.title_bar_height));
      // A drawing area does not ask for pointer events by default; without this mask the handlers
      // below would not be called.
      gtk_widget_add_events(b->widget, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK |
                                           GDK_BUTTON_RELEASE_MASK);
      gtk_widget_set_tooltip_text(b->widget, Tooltip(kind, false));
      g_signal_connect(b->widget, "draw", G_CALLBACK(OnButtonDraw), b.get());
      g_signal_connect(b->widget, "enter-notify-event", G_CALLBACK(OnButtonCrossing), b.get());
      g_signal_connect(b->widget, "leave-notify-event", G_CALLBACK(OnButtonCrossing), b.get());
      g_signal_connect(b->widget, "button-press-event", G_CALLBACK(OnButtonPress), b.get());
      g_signal_connect(b->widget, "button-release-event", G_CALLBACK(OnButtonRelease), b.get());
      gtk_box_pack_start(GTK_BOX(w->buttons_box), b->widget, FALSE, FALSE, 0);
      const bool shown = kind == ButtonKind::kClose      ? o.closable
                         : kind == ButtonKind::kMinimize ? o.minimizable
                                                         : o.maximizable && o.resizable;
      // Keeps a disallowed button hidden through the gtk_widget_show_all at the end, which would
      // otherwise show it again.
      gtk_widget_set_no_show_all(b->widget, !shown);
      gtk_widget_set_visible(b->widget, shown);
      // Moving the unique_ptr leaves the record at its address, so the pointers given to the
      // signals above stay valid.
      w->buttons.push_back(std::move(b));
    }
    gtk_widget_set_margin_top(w->buttons_box, ButtonsTop(w, 1.0));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), w->buttons_box);

    // Only a window without decorations gets these; otherwise the window manager's frame offers
    // the resize handles.
    if (o.resizable) {
      struct Place {
        GdkWindowEdge edge;
        GtkAlign h, v;
        int width, height;
      };
      // A size of -1 sets no request, so the side stretches along its FILL direction. The corners
      // come last because later overlays lie on top, giving them the press where they cross the
      // sides. The edges likewise lie above the window buttons.
      const Place places[] = {
          {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, kEdge},
          {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, kEdge},
          {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, kEdge, -1},
          {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, kEdge, -1},
          {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, kCorner, kCorner},
          {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, kCorner, kCorner},
          {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, kCorner, kCorner},
          {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, kCorner, kCorner},
      };
      for (const Place& place : places) {
        auto e = std::make_unique<EdgeRec>();
        e->window = w;
        e->edge = place.edge;
        e->widget = gtk_event_box_new();
        // An event box without a visible window takes input but paints nothing over the page.
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(e->widget), FALSE);
        gtk_event_box_set_above_child(GTK_EVENT_BOX(e->widget), TRUE);
        gtk_widget_set_halign(e->widget, place.h);
        gtk_widget_set_valign(e->widget, place.v);
        gtk_widget_set_size_request(e->widget, place.width, place.height);
        gtk_widget_add_events(e->widget, GDK_BUTTON_PRESS_MASK);
        g_signal_connect_after(e->widget, "realize", G_CALLBACK(OnEdgeRealize), e.get());
        g_signal_connect(e->widget, "button-press-event", G_CALLBACK(OnEdgePress), e.get());
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), e->widget);
        w->edges.push_back(std::move(e));
      }
    }
  }
  gtk_container_add(GTK_CONTAINER(win), overlay);

  g_signal_connect(win, "configure-event", G_CALLBACK(OnConfigure), w);
  g_signal_connect(win, "window-state-event", G_CALLBACK(OnWindowState), w);
  g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), w);
  g_signal_connect(win, "destroy", G_CALLBACK(OnDestroy), w);

  // The maps take ownership here; w and p still point to the same records.
  windows_.emplace(w->id, std::move(rec));
  pages_.emplace(p->id, std::move(page_rec));
  // Added before LoadPage, so that the first document already gets them.
  AddScripts(p);

  std::string uri = o.url;
  // An empty url becomes the page origin plus "/", and "/notes" becomes the origin plus "/notes";
  // anything else is loaded as given.
  if (uri.empty() || uri.front() == '/') uri = std::string(kPageOrigin) + (uri.empty() ? "/" : uri);
  LoadPage(p, uri);
  gtk_widget_show_all(GTK_WIDGET(win));
  return WindowAndPage{Window{w->id}, Page{p->id}};
}

void GtkShell::ButtonActivated(ButtonRec* b) {
  GtkWindow* win = b->window->window;
  switch (b->kind) {
    case ButtonKind::kMinimize:
      gtk_window_iconify(win);
      break;
    case ButtonKind::kMaximize:
      // This only asks the window manager. The maximized flag, glyph and tooltip change later,
      // when WindowStateChanged hears of the result.
      if (b->window->maximized) gtk_window_unmaximize(win);
      else gtk_window_maximize(win);
      break;
    case ButtonKind::kClose:
      // Goes through delete-event like a close from the window manager, so OnDelete saves the
      // state first.
      gtk_window_close(win);
      break;
  }
}

void GtkShell::StartResize(EdgeRec* e, GdkEventButton* event) {
  WindowRec* w = e->window;
  if (w->maximized || w->fullscreen) return;
  // The window manager takes over the drag, and needs the pointer position in root coordinates and
  // the time of the press that started it.
  gtk_window_begin_resize_drag(w->window, e->edge, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time);
}

void GtkShell::WindowConfigured(WindowRec* w) {
  // Sizes reported while maximized or full screen must not replace the normal geometry, or the
  // next start would open at screen size.
  if (w->maximized || w->fullscreen) return;
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(w->window, &width, &height);
  gtk_window_get_position(w->window, &x, &y);
  WindowState next{true, x, y, width, height, false};
  // Carried over so that the comparison sees only geometry, and a move does not wipe the
  // remembered maximized flag.
  next.maximized = w->normal.maximized;
  if (next == w->normal) return;
  w->normal = next;
  if (w->state_path.empty()) return;
  if (w->save_timer) g_source_remove(w->save_timer);
  w->save_timer = g_timeout_add(kSaveDelayMs, OnSaveTimer, w);
}

void GtkShell::WindowStateChanged(WindowRec* w, GdkWindowState state) {
  const bool maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  const bool fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // Compared before the stored flags are overwritten, since other state bits, such as focus, also
  // bring this event.
  const bool changed = maximized != w->maximized || fullscreen != w->fullscreen;
  w->maximized = maximized;
  w->fullscreen = fullscreen;
  if (w->buttons_box) gtk_widget_set_visible(w->buttons_box, !fullscreen);
  // A maximized or full-screen window has no edges to drag, and the bands would take clicks meant
  // for the page.
  for (auto& e : w->edges) gtk_widget_set_visible(e->widget, !maximized && !fullscreen);
  for (auto& b : w->buttons) {
    if (b->kind == ButtonKind::kMaximize) gtk_widget_set_tooltip_text(b->widget, Tooltip(b->kind, maximized));
    gtk_widget_queue_draw(b->widget);
  }
  // Full screen is not remembered. Going from maximized to full screen leaves normal.maximized
  // true, so closing there still reopens maximized.
  if (!changed || fullscreen) return;
  w->normal.maximized = maximized;
  if (w->state_path.empty()) return;
  if (w->save_timer) g_source_remove(w->save_timer);
  w->save_timer = g_timeout_add(kSaveDelayMs, OnSaveTimer, w);
}

void GtkShell::SaveNow(WindowRec* w) {
  // Cancels a pending save, as this call writes the same data. It also keeps the timer from firing
  // with a WindowRec that WindowDestroyed is about to free.
  if (w->save_timer) {
    g_source_remove(w->save_timer);
    w->save_timer = 0;
  }
  if (w->state_path.empty() || w->normal.width <= 0) return;
  // Nothing to report on failure: the window simply opens at its default
  // size next time.
  (void)SaveWindowState(w->state_path, w->options.state_key, w->normal);
}

void GtkShell::WindowDestroyed(WindowRec* w) {
  // Runs even if OnDelete has saved already, since a window can be destroyed without a
  // delete-event, and it must come while w still exists.
  SaveNow(w);
  if (PageRec* p = w->page) {
    StopWatching(p);
    // GTK emits destroy before it tears down the children, so the view is still there.
    // Disconnecting keeps later signals from the view or content manager from reaching a PageRec
    // that is gone.
    g_signal_handlers_disconnect_by_data(p->content, p);
    g_signal_handlers_disconnect_by_data(p->view, p);
    g_object_unref(p->content);
    if (p->last_press) gdk_event_free(p->last_press);
    pages_.erase(p->id);
  }
  // Frees w together with its button and edge records, so it has to be the last step.
  windows_.erase(w->id);
}

}  // namespace corvane::shell::gtk
