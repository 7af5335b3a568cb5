// The page's side of the bridge (a document-start script) and its message handler with reply.
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "gtk/backend.hpp"

namespace shell::gtk {

// A function of the user's preferred languages, called by the script install_bridge makes.
const char* const bridge_script = R"JS(((languages) => {
  if (window.__QUENDAL_IPC__) return;
  const handler = window.webkit.messageHandlers.quendal;
  const listeners = new Map();
  const queued = new Map();
  // Replies are "o" + the result's JSON text, "u" + the path a large result is kept at (the
  // page's client fetches it), or "e" + the rejection's JSON. Anything else is WebKit's own empty
  // reply to a call that native code dropped unanswered (exit, restart): the page is ending, so
  // the call never settles rather than failing.
  const unparsed = (reply) => {
    if (typeof reply !== 'string') return new Promise(() => {});
    if (reply[0] === 'o') return { json: reply.slice(1) };
    if (reply[0] === 'u') return { url: new URL(reply.slice(1), location.href).href };
    throw JSON.parse(reply.slice(1));
  };
  const deliver = (cb, payload) => { try { cb(payload); } catch (e) { console.error(e); } };
  const ipc = Object.freeze({
    languages: Object.freeze(languages),
    invokeUnparsed(cmd, args) {
      let text;
      try { text = JSON.stringify({ cmd: String(cmd), args: args ?? {} }); }
      catch (e) { return Promise.reject(String(e)); }
      return handler.postMessage(text).then(unparsed, (e) => { throw (e && e.message) || String(e); });
    },
    on(event, cb) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(cb);
      const waiting = queued.get(event);
      if (waiting) { queued.delete(event); for (const p of waiting) deliver(cb, p); }
      return () => { set.delete(cb); };
    },
    emit(event, payloadJson) {
      let payload;
      try { payload = JSON.parse(payloadJson); } catch { payload = payloadJson; }
      const set = listeners.get(event);
      if (!set || set.size === 0) {
        const waiting = queued.get(event) || [];
        waiting.push(payload);
        queued.set(event, waiting);
        return;
      }
      for (const cb of [...set]) deliver(cb, payload);
    },
  });
  Object.defineProperty(window, '__QUENDAL_IPC__', { value: ipc, writable: false, configurable: false });
  handler.postMessage('{"cmd":"__quendal_ready"}').catch(() => {});
}))JS";

namespace {

// Holds one reference to the reply; not copyable, so no temporary gives up that reference
// early (a call answered later, from another thread's result, would then reply undefined).
struct reply_handle {
    WebKitScriptMessageReply* reply;
    g_ptr<JSCContext> context;
    bool sent = false;
    reply_handle(WebKitScriptMessageReply* r, g_ptr<JSCContext> c)
        : reply(webkit_script_message_reply_ref(r)), context(std::move(c)) {}
    reply_handle(const reply_handle&) = delete;
    reply_handle& operator=(const reply_handle&) = delete;
    ~reply_handle() { webkit_script_message_reply_unref(reply); }
    void send(const std::string& text) {
        if (sent) return;
        sent = true;
        auto value = g_ptr<JSCValue>::adopt(jsc_value_new_string(context.get(), text.c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
    }
};

// The reply's first letter says what follows it (see the script above).
char tag(reply::kind how) {
    switch (how) {
        case reply::kind::answer: return 'o';
        case reply::kind::kept: return 'u';
        case reply::kind::rejection: break;
    }
    return 'e';
}

gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer self) {
    auto& be = *static_cast<gtk_backend*>(self);
    auto handle = std::make_shared<reply_handle>(reply, g_ptr<JSCContext>::ref(jsc_value_get_context(value)));
    gtk::window* w = be.find(manager);
    if (!w || !w->view || !jsc_value_is_string(value)) {
        handle->send("e\"malformed call\"");
        return TRUE;
    }
    g_string text(jsc_value_to_string(value));
    const char* uri = webkit_web_view_get_uri(w->view);
    std::string label = w->label;  // the window may go away inside the call
    auto send = [handle](shell::reply r) { handle->send(tag(r.how) + r.text); };
    try {
        if (be.core().on_message(label, uri ? uri : "", text.get(), send)) be.page_ready(*w);
    } catch (const std::exception& e) {
        // Nothing may leave a GLib callback by exception.
        send(shell::reply::rejected(e.what()));
    }
    return TRUE;
}

}  // namespace

void install_bridge(gtk_backend& be, WebKitUserContentManager* manager) {
    // navigator.languages holds only the first preferred language (WebKit hides the others from
    // pages); the page picks its language from all of them, in order, so the bridge carries them.
    nlohmann::json languages = preferred_languages();
    std::string script = std::string(bridge_script) + "(" +
                         languages.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");";
    WebKitUserScript* s = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, s);
    webkit_user_script_unref(s);
    g_signal_connect(manager, "script-message-with-reply-received::quendal", G_CALLBACK(on_message), &be);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
}

}  // namespace shell::gtk
