#include "stand_in_webview.hpp"

#include <utility>

#include "stand_in_answers.hpp"
#include "stand_in_log.hpp"
#include "stand_in_schemes.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_switches.hpp"

namespace stand_in {

namespace {
struct webview_tag { static constexpr const char* name = "ICoreWebView2_29"; };

using completed_script = ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;

std::string data_address(const std::string& html) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:text/html;charset=utf-8;base64,";
    std::size_t i = 0;
    for (; i + 2 < html.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(html[i]) << 16) | (static_cast<unsigned char>(html[i + 1]) << 8) |
                           static_cast<unsigned char>(html[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += digits[(v >> shift) & 63];
    }
    if (i + 1 == html.size()) {
        const unsigned v = static_cast<unsigned char>(html[i]) << 16;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == html.size()) {
        const unsigned v = (static_cast<unsigned char>(html[i]) << 16) | (static_cast<unsigned char>(html[i + 1]) << 8);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}
using executed_script = ICoreWebView2ExecuteScriptCompletedHandler;
} // namespace

webview::webview() : settings_(held<settings>::adopt(new settings)), profile_(held<profile>::adopt(new profile)) {
    install_vtable<ICoreWebView2_29Vtbl, webview_tag>([](auto& t) {
        t.get_Settings = get_settings;
        t.get_Profile = get_profile;
        t.get_Source = getter<[](const webview& w) { return widen(w.source_); }>;
        t.Navigate = navigate;
        t.NavigateToString = navigate_to_string;
        t.Reload = reload;
        t.Stop = stop;
        t.AddScriptToExecuteOnDocumentCreated = add_script;
        t.RemoveScriptToExecuteOnDocumentCreated = remove_script;
        t.ExecuteScript = execute_script;
        t.PostWebMessageAsString = post_string;
        t.PostWebMessageAsJson = post_json;
        t.get_BrowserProcessId = get_browser_process_id;
        t.CallDevToolsProtocolMethod = call_devtools_method;
        t.get_ContainsFullScreenElement = getter<&webview::page_fullscreen_>;
#define STAND_IN_EVENT_SLOTS(sdk_name, name)            \
    t.add_##sdk_name = add_event<webview_event::name>; \
    t.remove_##sdk_name = remove_event<webview_event::name>;
        STAND_IN_WEBVIEW_EVENTS(STAND_IN_EVENT_SLOTS)
#undef STAND_IN_EVENT_SLOTS
    });
}

bool webview::answers(REFIID iid) {
    return is_one_of(iid,
         {&IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,
          &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,
          &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
          &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
          &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
          &IID_ICoreWebView2_21, &IID_ICoreWebView2_22, &IID_ICoreWebView2_23, &IID_ICoreWebView2_24,
          &IID_ICoreWebView2_25, &IID_ICoreWebView2_26, &IID_ICoreWebView2_27, &IID_ICoreWebView2_28,
          &IID_ICoreWebView2_29});
}

void webview::close() {
    if (closed_) return;
    closed_ = true;
    view_ = nullptr;
    for (auto& [name, f] : frames_) f->destroy();
    frames_.clear();
    timer_.reset();
    on_document_ = nullptr;
    // Dropping the host's handlers also drops what they hold, as the engine does.
    for (auto& list : events_) list.clear();
}

void webview::raise(webview_event which, void* args) {
    if (closed_) return;
    events_[static_cast<std::size_t>(which)].raise(get(), args);
}

template <webview_event Which, typename Handler>
HRESULT webview::add_event(self_type* self, Handler* handler, EventRegistrationToken* token) {
    if (refused_off_the_ui_thread(sdk_name(Which))) return RPC_E_WRONG_THREAD;
    webview* w = from(self);
    log(std::string("add_") + sdk_name(Which));
    if (w->closed_) return invalid_state;
    return w->events_[static_cast<std::size_t>(Which)].add(handler, token);
}

template <webview_event Which>
HRESULT webview::remove_event(self_type* self, EventRegistrationToken token) {
    return from(self)->events_[static_cast<std::size_t>(Which)].remove(token);
}

HRESULT webview::get_profile(self_type* self, ICoreWebView2Profile** value) {
    if (!value) return E_POINTER;
    webview* w = from(self);
    *value = nullptr;
    if (w->closed_) return invalid_state;
    *value = reinterpret_cast<ICoreWebView2Profile*>(w->profile_.share());
    return S_OK;
}

HRESULT webview::get_settings(self_type* self, ICoreWebView2Settings** value) {
    if (!value) return E_POINTER;
    webview* w = from(self);
    *value = nullptr;
    if (w->closed_) return invalid_state;
    *value = reinterpret_cast<ICoreWebView2Settings*>(w->settings_.share());
    return S_OK;
}


HRESULT webview::navigate(self_type* self, LPCWSTR uri) {
    if (refused_off_the_ui_thread("Navigate")) return RPC_E_WRONG_THREAD;
    webview* w = from(self);
    const std::string address = narrow(uri);
    log("Navigate", {{"uri", address}, {"refused", w->closed_ || current_switches().fail_navigate}});
    if (w->closed_) return invalid_state;
    if (!uri || address.empty()) return E_INVALIDARG;
    if (current_switches().fail_navigate) return E_FAIL;
    // ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated: "Navigations
    // initiated via WebView2 APIs are considered as user initiated."
    w->start_navigation(address, {.user_initiated = true});
    return S_OK;
}

HRESULT webview::navigate_to_string(self_type* self, LPCWSTR html) {
    if (refused_off_the_ui_thread("NavigateToString")) return RPC_E_WRONG_THREAD;
    webview* w = from(self);
    const std::string text = narrow(html);
    log("NavigateToString", {{"html", text}});
    if (w->closed_) return invalid_state;
    if (!html) return E_INVALIDARG;
    // The reference does not say which address NavigationStarting and Source report for a
    // string document. Modelled as a data: address of the HTML, which a filter that judges
    // navigations by their address has to let through (about:blank would be easier).
    w->start_navigation(data_address(text), {.user_initiated = true});
    return S_OK;
}

HRESULT webview::reload(self_type* self) {
    if (refused_off_the_ui_thread("Reload")) return RPC_E_WRONG_THREAD;
    webview* w = from(self);
    log("Reload", {{"uri", w->source_}});
    if (w->closed_) return invalid_state;
    // An API navigation, so user-initiated (as for Navigate), of the reload kind
    // (ICoreWebView2NavigationStartingEventArgs3::get_NavigationKind). ICoreWebView2::Reload
    // is "respecting any entries in the HTTP cache": not past the cache.
    if (!w->source_.empty())
        w->start_navigation(w->source_, {.user_initiated = true, .kind = COREWEBVIEW2_NAVIGATION_KIND_RELOAD});
    return S_OK;
}

HRESULT webview::call_devtools_method(self_type* self, LPCWSTR method, LPCWSTR parameters,
                                      ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
    webview* w = from(self);
    const std::string name = method ? narrow(method) : std::string();
    const auto arguments = nlohmann::json::parse(parameters ? narrow(parameters) : std::string(), nullptr, false);
    // ICoreWebView2::CallDevToolsProtocolMethod "returns E_INVALIDARG if the methodName is
    // unknown or the parametersAsJson has an error". Two methods of the DevTools protocol
    // are modelled: Page.reload ({ignoreCache}: "If true, browser cache is ignored (as if
    // the user pressed Shift+refresh)") and Network.clearBrowserCache.
    const bool known = name == "Page.reload" || name == "Network.clearBrowserCache";
    const bool usable = arguments.is_object() &&
                        (!arguments.contains("ignoreCache") || arguments["ignoreCache"].is_boolean());
    log("CallDevToolsProtocolMethod", {{"method", name}, {"parameters", usable ? arguments : nlohmann::json()},
                                       {"accepted", known && usable && !w->closed_}});
    if (w->closed_) return invalid_state;
    if (!known || !usable) return E_INVALIDARG;
    if (name == "Page.reload" && !w->source_.empty())
        // An API navigation, so user-initiated (as for Reload), of the reload kind.
        w->start_navigation(w->source_, {.user_initiated = true,
                                         .kind = COREWEBVIEW2_NAVIGATION_KIND_RELOAD,
                                         .past_cache = arguments.value("ignoreCache", false)});
    held<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler> done(handler);
    // "The Invoke method of the handler is run when the method asynchronously completes",
    // with the method's return object: both methods return none.
    post([done] {
        if (done) done->lpVtbl->Invoke(done.get(), S_OK, L"{}");
    });
    return S_OK;
}

HRESULT webview::stop(self_type* self) {
    log("Stop");
    return from(self)->closed_ ? invalid_state : S_OK;
}

HRESULT webview::add_script(self_type* self, LPCWSTR script, completed_script* handler) {
    if (refused_off_the_ui_thread("AddScriptToExecuteOnDocumentCreated")) return RPC_E_WRONG_THREAD;
    webview* w = from(self);
    if (w->closed_) return invalid_state;
    if (!script) return E_INVALIDARG;
    const std::wstring id = std::to_wstring(w->next_script_++);
    w->scripts_.push_back({id, narrow(script)});
    log("AddScriptToExecuteOnDocumentCreated", {{"id", narrow(id.c_str())}, {"text", w->scripts_.back().text}});
    held<completed_script> done(handler);
    post([done, id] {
        log("AddScriptToExecuteOnDocumentCreated completed", {{"id", narrow(id.c_str())}});
        if (done) done->lpVtbl->Invoke(done.get(), S_OK, id.c_str());
    });
    return S_OK;
}

HRESULT webview::remove_script(self_type* self, LPCWSTR id) {
    webview* w = from(self);
    log("RemoveScriptToExecuteOnDocumentCreated", {{"id", narrow(id)}});
    std::erase_if(w->scripts_, [id](const document_script& s) { return id && s.id == id; });
    return S_OK;
}

HRESULT webview::execute_script(self_type* self, LPCWSTR script, executed_script* handler) {
    if (refused_off_the_ui_thread("ExecuteScript")) return RPC_E_WRONG_THREAD;
    webview* w = from(self);
    const std::string text = narrow(script);
    log("ExecuteScript", {{"text", text}});
    if (w->closed_) return invalid_state;
    // The page's own script leaves fullscreen, later, as the page would.
    if (text.find("document.exitFullscreen()") != std::string::npos) {
        held<ICoreWebView2_29> keep(w->get());
        post([w, keep] { w->set_page_fullscreen(false); });
    }
    // A script runs on the page's main thread. The reference does not say what becomes of
    // one sent to a page that no longer responds; modelled as the harder case: it never
    // completes.
    if (w->hung_) {
        log("script waits for the hung page");
        return S_OK;
    }
    held<executed_script> done(handler);
    // ICoreWebView2::ExecuteScript: "If the method is run after the NavigationStarting
    // event during a navigation, the script runs in the new document when loading it,
    // around the time ContentLoading is run": no answer before the server's.
    if (w->navigating_) {
        log("script waits for the next document");
        w->scripts_for_next_document_.push_back(done);
        return S_OK;
    }
    post([done] {
        if (done) done->lpVtbl->Invoke(done.get(), S_OK, L"null");
    });
    return S_OK;
}

HRESULT webview::post_string(self_type* self, LPCWSTR text) { return post_answer(*from(self), text); }

HRESULT webview::post_json(self_type* self, LPCWSTR json) {
    webview* w = from(self);
    note_json_answer({{"to", "top"}, {"source", w->source_}}, json);
    return w->closed_ ? invalid_state : S_OK;
}

HRESULT webview::get_browser_process_id(self_type* self, UINT32* value) {
    if (!value) return E_POINTER;
    *value = GetCurrentProcessId();
    return from(self)->closed_ ? invalid_state : S_OK;
}


void webview::set_page_fullscreen(bool on) {
    if (closed_ || on == page_fullscreen_) return;
    // ICoreWebView2::add_ContainsFullScreenElementChanged: raised when an element of the
    // page enters or leaves fullscreen; the element only fills the web view's bounds.
    page_fullscreen_ = on;
    log("page fullscreen", {{"on", on}});
    raise(webview_event::contains_full_screen_element_changed, nullptr);
}

void webview::start_navigation(const std::string& target, navigation_facts facts) {
    const UINT64 id = ++last_navigation_;
    held<ICoreWebView2_29> keep(get());
    post([this, keep, id, target, facts] {
        if (closed_ || id != last_navigation_) return;  // a later navigation replaced this one
        log("NavigationStarting", {{"uri", target}, {"user_initiated", facts.user_initiated},
                                   {"redirected", facts.redirected}, {"kind", static_cast<int>(facts.kind)}});
        auto starting = held<navigation_starting_args>::adopt(new navigation_starting_args(widen(target), id, facts));
        raise(webview_event::navigation_starting, starting->get());
        if (closed_ || id != last_navigation_) return;
        if (starting->cancelled()) {
            log("navigation cancelled", {{"uri", target}});
            auto completed = held<navigation_completed_args>::adopt(
                new navigation_completed_args(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0));
            raise(webview_event::navigation_completed, completed->get());
            return;
        }
        if (is_external_scheme(target)) {
            launch_external(target, facts.user_initiated);
            // ICoreWebView2_18::add_LaunchingExternalUriScheme: NavigationCompleted follows with
            // IsSuccess FALSE and ConnectionAborted, whether or not the launch was cancelled;
            // no SourceChanged, ContentLoading or HistoryChanged.
            auto completed = held<navigation_completed_args>::adopt(
                new navigation_completed_args(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0));
            raise(webview_event::navigation_completed, completed->get());
            return;
        }
        navigating_ = true;
        // The server answers when it answers; only then does the document start.
        const unsigned server_ms = is_network_address(target) ? current_switches().slow_server_ms : 0;
        auto commit = [this, keep, id, target, facts] { commit_document(id, target, facts); };
        if (server_ms) {
            log("server answers later", {{"uri", target}, {"ms", server_ms}});
            post_after(server_ms, commit);
        } else {
            post(commit);
        }
    });
}

void webview::commit_document(UINT64 id, const std::string& target, navigation_facts facts) {
    if (closed_ || id != last_navigation_) return;
    // The reference is silent on whether a navigation reaches a renderer that no longer
    // responds; modelled as the harder case: it never commits while the page is hung.
    if (hung_) {
        log("navigation waits for the hung page", {{"uri", target}});
        return;
    }
    if (is_network_address(target) && current_switches().offline) {
        log("navigation failed", {{"uri", target}});
        auto completed = held<navigation_completed_args>::adopt(
            new navigation_completed_args(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, 0));
        raise(webview_event::navigation_completed, completed->get());
        return;
    }
    source_ = target;
    ++document_;
    if (facts.kind == COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT) {
        if (!history_.empty()) history_.resize(history_at_ + 1);
        history_.push_back(target);
        history_at_ = history_.size() - 1;
    } else if (facts.kind == COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD) {
        history_at_ = history_going_to_;
    }
    for (auto& [name, f] : frames_) f->destroy();
    frames_.clear();
    // The page's timers go with its document; the settings that take effect "after the
    // next navigation" do so now (ICoreWebView2Settings5::put_IsPinchZoomEnabled,
    // ICoreWebView2Settings6::put_IsSwipeNavigationEnabled), and a new document starts
    // at page scale 1.
    timer_.reset();
    pinch_on_document_ = settings_->is_on(setting::pinch_zoom);
    swipe_on_document_ = settings_->is_on(setting::swipe_navigation);
    page_scale_ = 1.0;
    std::vector<std::string> ran;
    for (const auto& script : scripts_) ran.push_back(narrow(script.id.c_str()));
    log("document", {{"uri", target}, {"scripts", ran}, {"past_cache", facts.past_cache}});
    if (view_) InvalidateRect(view_, nullptr, TRUE);
    raise(webview_event::source_changed, nullptr);
    navigating_ = false;
    auto loading = held<content_loading_args>::adopt(new content_loading_args(id));
    raise(webview_event::content_loading, loading->get());
    // The scripts sent during the navigation run in this document, around ContentLoading.
    for (auto& done : std::exchange(scripts_for_next_document_, {}))
        post([done] { done->lpVtbl->Invoke(done.get(), S_OK, L"null"); });
    if (on_document_) on_document_();
    if (closed_) return;
    auto completed = held<navigation_completed_args>::adopt(new navigation_completed_args(
        id, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, target.starts_with("data:") ? 0 : 200));
    raise(webview_event::navigation_completed, completed->get());
}

void webview::deliver(page_message message) {
    held<ICoreWebView2_29> keep(get());
    post([this, keep, message = std::move(message)]() mutable {
        const bool enabled = settings_->is_on(setting::web_message);
        log("page message", {{"source", message.source ? nlohmann::json(*message.source) : nlohmann::json()},
                             {"body", message.body},
                             {"is_string", message.is_string},
                             {"web_messages_enabled", enabled},
                             {"closed", closed_}});
        if (!enabled || closed_) return;
        auto args = held<web_message_args>::adopt(new web_message_args(std::move(message)));
        raise(webview_event::web_message_received, args->get());
    });
}

void webview::page_key(const char* key) {
    // The page start-up script is what reacts to the key; without it nothing is sent.
    bool script_listens = false;
    for (const auto& script : scripts_)
        if (script.text.find("toggle_fullscreen") != std::string::npos) script_listens = true;
    const unsigned id = next_key_call_++;
    log("key", {{"key", key}, {"id", id}, {"sent", script_listens}});
    if (!script_listens) return;
    const std::string call = nlohmann::json{{"id", id}, {"cmd", "toggle_fullscreen"}, {"args", nlohmann::json::object()}}.dump();
    deliver(page_message{source_, call, true});
}

void webview::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
    log("process failed", {{"kind", static_cast<int>(kind)}, {"reason", static_cast<int>(reason)}});
    auto args = held<process_failed_args>::adopt(new process_failed_args(kind, reason));
    held<ICoreWebView2_29> keep(get());
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        // The web view is gone with its browser process; the host learns it through the
        // event and must make a new one.
        auto handlers = events_[static_cast<std::size_t>(webview_event::process_failed)];
        close();
        handlers.raise(get(), args->get());
    } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED) {
        // A frame-only renderer died: the engine leaves its error page in those frames
        // (the reference's ProcessFailed sample then checks "if reload is needed"); they
        // do not come back by themselves.
        for (auto& [name, f] : frames_) f->show("chrome-error://chromewebdata/", true);
        raise(webview_event::process_failed, args->get());
    } else {
        // A renderer died: the page stays blank until the host reloads it.
        raise(webview_event::process_failed, args->get());
    }
}

void webview::add_frame(const std::string& name, const std::string& source, const std::string& parent) {
    frame* outer = parent.empty() ? nullptr : find_frame(parent);
    if (!parent.empty() && !outer) {
        log("no such frame", {{"frame", parent}});
        return;
    }
    auto created = held<frame>::adopt(new frame(name, source, outer));
    frames_[name] = created;
    log("frame", {{"frame", name}, {"source", source}, {"parent", parent}});
    auto args = held<frame_created_args>::adopt(
        new frame_created_args(reinterpret_cast<ICoreWebView2Frame*>(created->get())));
    // ICoreWebView2_4::add_FrameCreated: raised for the top-level document's own iframes
    // only; the ones inside them come from their parent frame.
    if (outer) outer->child_created(args->get());
    else raise(webview_event::frame_created, args->get());
}

void webview::remove_frame(const std::string& name) {
    if (auto it = frames_.find(name); it != frames_.end()) {
        held<frame> gone = it->second;
        frames_.erase(it);
        gone->destroy();
    }
}

frame* webview::find_frame(const std::string& name) {
    const auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

} // namespace stand_in
