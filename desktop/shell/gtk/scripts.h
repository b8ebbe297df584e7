#pragma once
// Scripts the backend adds to every page at document start, top frame only.
//
// The host's message handlers live in an isolated script world that only the
// top frame's injected script can reach: handlers in the page's own world are
// visible to every frame, including the sandboxed display-code frames. The
// two worlds share the DOM, so the page's bridge object talks to the isolated
// script through DOM events carrying JSON text.

namespace corvane::shell::gtk {

inline constexpr char kWorld[] = "corvane-host";
inline constexpr char kCallHandler[] = "corvane";
inline constexpr char kFrameHandler[] = "corvaneFrame";

// Page world: window.corvane.call(name, ...args) -> Promise.
inline constexpr char kBridgeScript[] = R"JS((() => {
  if (window.corvane) return;
  const pending = new Map();
  let next = 0;
  addEventListener("corvane:reply", (event) => {
    if (typeof event.detail !== "string") return;
    let reply;
    try { reply = JSON.parse(event.detail); } catch { return; }
    const waiter = pending.get(reply.id);
    if (!waiter) return;
    pending.delete(reply.id);
    if (!reply.ok) { waiter.reject(new Error(String(reply.error))); return; }
    try { waiter.resolve(JSON.parse(reply.result)); } catch (err) { waiter.reject(err); }
  });
  const call = (name, ...args) => new Promise((resolve, reject) => {
    let message;
    try { message = JSON.stringify({ name: String(name), args }); } catch (err) { reject(err); return; }
    const id = ++next;
    pending.set(id, { resolve, reject });
    dispatchEvent(new CustomEvent("corvane:call", { detail: JSON.stringify({ id, message }) }));
  });
  Object.defineProperty(window, "corvane", { value: Object.freeze({ call }), enumerable: false });
})();
)JS";

// Isolated world: forwards calls to the host, publishes the title-bar insets
// and reports presses on "--app-region: drag". @INSETS@ is replaced by a JSON
// object of style variables.
inline constexpr char kHostScript[] = R"JS((() => {
  const handlers = window.webkit.messageHandlers;
  let insets = @INSETS@;
  const apply = () => {
    const root = document.documentElement;
    if (!root) return false;
    for (const [name, value] of Object.entries(insets)) root.style.setProperty(name, value);
    return true;
  };
  globalThis.corvaneSetInsets = (next) => { insets = next; apply(); };
  if (!apply()) {
    new MutationObserver((_, observer) => { if (apply()) observer.disconnect(); })
      .observe(document, { childList: true });
  }
  addEventListener("corvane:call", (event) => {
    if (typeof event.detail !== "string") return;
    let request;
    try { request = JSON.parse(event.detail); } catch { return; }
    const answer = (reply) =>
      dispatchEvent(new CustomEvent("corvane:reply", { detail: JSON.stringify({ id: request.id, ...reply }) }));
    let sent;
    try { sent = handlers.corvane.postMessage(String(request.message)); } catch (err) {
      answer({ ok: false, error: String(err && err.message || err) });
      return;
    }
    Promise.resolve(sent).then(
      (result) => answer({ ok: true, result: String(result) }),
      (err) => answer({ ok: false, error: String(err && err.message || err) }));
  });
  const inDragRegion = (target) => {
    if (!(target instanceof Element)) return false;
    return getComputedStyle(target).getPropertyValue("--app-region").trim() === "drag";
  };
  addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !inDragRegion(event.target)) return;
    handlers.corvaneFrame.postMessage(event.detail >= 2 ? "toggle-maximize" : "drag");
  }, true);
})();
)JS";

}  // namespace corvane::shell::gtk
