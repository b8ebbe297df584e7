// Web process module for the benchmarks: gives the top document `__cvJsHeap()`, the
// JavaScript heap's size in bytes, which WebKit otherwise shows no page. Loaded only when the
// automation build is started with CORVANE_BENCH_WEB_EXTENSIONS pointing at its folder.
#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

// Exported by JavaScriptCore though left out of its public headers.
extern "C" JSObjectRef JSGetMemoryUsageStatistics(JSContextRef ctx);

namespace {

JSValueRef HeapBytes(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef* exception) {
  JSObjectRef stats = JSGetMemoryUsageStatistics(ctx);
  JSStringRef name = JSStringCreateWithUTF8CString("heapSize");
  JSValueRef size = JSObjectGetProperty(ctx, stats, name, exception);
  JSStringRelease(name);
  return size;
}

void OnWindowObjectCleared(WebKitScriptWorld*, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef ctx = webkit_frame_get_javascript_global_context(frame);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSStringRef name = JSStringCreateWithUTF8CString("__cvJsHeap");
  JSObjectRef fn = JSObjectMakeFunctionWithCallback(ctx, name, HeapBytes);
  JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name, fn, kJSPropertyAttributeDontEnum, nullptr);
  JSStringRelease(name);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared), nullptr);
}
