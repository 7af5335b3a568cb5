// The page's side of the bridge (a document-start script) and its message handler with reply.
#include <exception>
#include <map>
#include <string>
#include <memory>
#include <utility>

#include "gtk/backend.hpp"
#include "shell/message.hpp"

namespace shell::gtk {

// A function of the user's preferred languages, called by the script install_bridge makes.
const char* const bridge_script = R"JS(((languages) => {
  if (window.__QUENDAL_IPC__) return;
  const handler = window.webkit.messageHandlers.quendal;
  const listeners = new Map();
  const queued = new Map();
  // Replies are "o" + result JSON or "e" + rejection JSON. Anything else is WebKit's own empty
  // reply to a call that native code dropped unanswered (exit, restart): the page is ending, so
  // the call never settles rather than failing.
  // A large result comes as "u" + the path it is kept at, fetched once: the text of a script
  // message reply is copied and converted several times on the way, a response body is not.
  const fetched = (path) => fetch(path).then((r) => {
    if (!r.ok) throw 'the answer could not be read';
    return r.text();
  });
  const decode = (reply) => {
    if (typeof reply !== 'string') return new Promise(() => {});
    if (reply[0] === 'u') return fetched(reply.slice(1)).then(JSON.parse);
    const value = JSON.parse(reply.slice(1));
    if (reply[0] === 'o') return value;
    throw value;
  };
  // The same, unparsed: the JSON text, or the address of a large answer for a worker to fetch.
  const unparsed = (reply) => {
    if (typeof reply !== 'string') return new Promise(() => {});
    if (reply[0] === 'u') return { url: new URL(reply.slice(1), location.href).href };
    if (reply[0] === 'o') return { json: reply.slice(1) };
    throw JSON.parse(reply.slice(1));
  };
  const post = (cmd, args, then) => {
    let text;
    try { text = JSON.stringify({ cmd: String(cmd), args: args ?? {} }); }
    catch (e) { return Promise.reject(String(e)); }
    return handler.postMessage(text).then(then, (e) => { throw (e && e.message) || String(e); });
  };
  const deliver = (cb, payload) => { try { cb(payload); } catch (e) { console.error(e); } };
  const ipc = Object.freeze({
    languages: Object.freeze(languages),
    invoke(cmd, args) { return post(cmd, args, decode); },
    invokeUnparsed(cmd, args) { return post(cmd, args, unparsed); },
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

// From this size on a result is fetched instead of sent in the reply.
constexpr std::size_t large_answer = 64 * 1024;

// Holds one reference to the reply; not copyable, so no temporary gives up that reference
// early (a call answered later, from another thread's result, would then reply undefined).
struct reply_handle {
    WebKitScriptMessageReply* reply;
    g_ptr<JSCContext> context;
    reply_handle(WebKitScriptMessageReply* r, g_ptr<JSCContext> c)
        : reply(webkit_script_message_reply_ref(r)), context(std::move(c)) {}
    reply_handle(const reply_handle&) = delete;
    reply_handle& operator=(const reply_handle&) = delete;
    ~reply_handle() { webkit_script_message_reply_unref(reply); }
    void send(const std::string& text) {
        auto value = g_ptr<JSCValue>::adopt(jsc_value_new_string(context.get(), text.c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
    }
};

gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer self) {
    auto& be = *static_cast<gtk_backend*>(self);
    auto handle = std::make_shared<reply_handle>(reply, g_ptr<JSCContext>::ref(jsc_value_get_context(value)));
    gtk::window* w = be.find(manager);
    if (!w || !w->view || !jsc_value_is_string(value)) {
        handle->send("e\"malformed call\"");
        return TRUE;
    }
    WebKitWebView* view = w->view;
    responder respond([handle, &be, view](std::string json_text) {
                          if (json_text.size() < large_answer) return handle->send("o" + json_text);
                          // The view may be gone by now; then nobody fetches it.
                          if (be.find(view) == nullptr) return handle->send("e\"the window is gone\"");
                          handle->send("u" + be.keep_answer(view, std::move(json_text)));
                      },
                      [handle](nlohmann::json v) {
                          // An error text may quote a file name that is not UTF-8.
                          handle->send("e" + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
                      });
    g_string text(jsc_value_to_string(value));
    auto message = decode_page_message(text.get());
    if (!message) {
        respond.reject(message.err());
        return TRUE;
    }
    if (message.value().cmd == "__quendal_ready") {
        respond.resolve("null");
        be.page_ready(*w);
        return TRUE;
    }
    const char* uri = webkit_web_view_get_uri(w->view);
    std::string label = w->label;  // the window may go away inside the call
    try {
        be.core().on_invoke(label, uri ? uri : "", message.value().cmd, message.value().payload, respond);
    } catch (const std::exception& e) {
        respond.reject(e.what());  // nothing may leave a GLib callback by exception
    }
    return TRUE;
}

}  // namespace

std::string gtk_backend::keep_answer(WebKitWebView* view, std::string text) {
    g_string id(g_uuid_string_random());
    std::string path = std::string(answer_prefix) + id.get();
    m_answers.insert_or_assign(path, kept_answer{view, std::move(text)});
    return path;
}

bool gtk_backend::take_answer(WebKitWebView* view, const std::string& path, std::string& text) {
    auto it = m_answers.find(path);
    if (it == m_answers.end() || it->second.view != view) return false;
    text = std::move(it->second.text);
    m_answers.erase(it);
    return true;
}

void gtk_backend::drop_answers(WebKitWebView* view) {
    std::erase_if(m_answers, [view](const auto& kept) { return kept.second.view == view; });
}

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
