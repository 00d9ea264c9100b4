#pragma once
// The web view: document scripts, navigations with their events, the page's messages
// and the host's answers, and the failures the driver asks for. There is no engine:
// a "document" is the Source the stand-in says it shows.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stand_in_args.hpp"
#include "stand_in_events.hpp"
#include "stand_in_frame.hpp"
#include "stand_in_page_timer.hpp"
#include "stand_in_profile.hpp"
#include "stand_in_settings.hpp"

namespace stand_in {

class download_operation;

// Every event of the web view: its name in the SDK (add_<Name> and remove_<Name>) and
// ours.
#define STAND_IN_WEBVIEW_EVENTS(X) \
    X(NavigationStarting, navigation_starting) \
    X(ContentLoading, content_loading) \
    X(SourceChanged, source_changed) \
    X(HistoryChanged, history_changed) \
    X(NavigationCompleted, navigation_completed) \
    X(FrameNavigationStarting, frame_navigation_starting) \
    X(FrameNavigationCompleted, frame_navigation_completed) \
    X(ScriptDialogOpening, script_dialog_opening) \
    X(PermissionRequested, permission_requested) \
    X(ProcessFailed, process_failed) \
    X(WebMessageReceived, web_message_received) \
    X(NewWindowRequested, new_window_requested) \
    X(DocumentTitleChanged, document_title_changed) \
    X(ContainsFullScreenElementChanged, contains_full_screen_element_changed) \
    X(WebResourceRequested, web_resource_requested) \
    X(WindowCloseRequested, window_close_requested) \
    X(FrameCreated, frame_created) \
    X(ContextMenuRequested, context_menu_requested) \
    X(LaunchingExternalUriScheme, launching_external_uri_scheme) \
    X(DownloadStarting, download_starting)

STAND_IN_MEMBERS(webview_event, STAND_IN_WEBVIEW_EVENTS)

class webview final : public com_object<webview, ICoreWebView2_29> {
public:
    webview();
    static bool answers(REFIID iid);

    // The child window that shows it, for painting its Source.
    void set_view(HWND view) { view_ = view; }
    const std::string& source() const { return source_; }
    bool closed() const { return closed_; }
    // For the host's messages to the top document (stand_in_answers.hpp).
    bool takes_messages() const { return !closed_; }
    UINT64 document_number() const { return document_; }
    nlohmann::json message_address() const { return {{"to", "top"}, {"source", source_}}; }
    bool setting_on(setting which) const { return settings_->is_on(which); }
    // The controller was closed: the web view takes no more calls.
    void close();

    // The top document posts a message (on the next loop turn, as the engine would).
    void deliver(page_message message);
    // A key pressed in the page: its start-up script sends "toggle_fullscreen", if the
    // host gave it one.
    void page_key(const char* key);
    // A browser or renderer process dies under the web view.
    void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    // The page's own doings (stand_in_webview_page.cpp): the top document or a frame
    // navigates, the page asks for a new window, its script loops for ever.
    void page_navigate(const std::string& uri, bool user_initiated, bool redirected);
    void frame_navigate(const std::string& name, const std::string& uri, bool user_initiated);
    void request_new_window(const std::string& uri, bool user_initiated, const std::string& frame_name);
    void hang(unsigned report_every_ms);
    // An element of the page enters or leaves fullscreen (requestFullscreen, Escape).
    void set_page_fullscreen(bool on);
    bool page_fullscreen() const { return page_fullscreen_; }
    // The controller's IsVisible; hidden pages' timers are throttled (stand_in_page_timer.hpp).
    void set_visible(bool visible);
    // The page starts a chained timer that runs every `every_ms` (one a document).
    void start_timer(unsigned every_ms);
    // Runs after each new document's ContentLoading (the controller's zoom goes back).
    void on_document(std::function<void()> hook) { on_document_ = std::move(hook); }
    // What the player does that the browser's own surfaces answer
    // (stand_in_webview_chrome.cpp): hovering a link, typing in a field, pinching, swiping.
    void hover_link(const std::string& uri);
    void focus_field(const std::string& name);
    void pinch(double scale);
    void swipe(int delta);
    // The top document, or the frame `frame_name`, asks for a permission
    // (stand_in_webview_permissions.cpp).
    void request_permission(const std::string& kind, const std::string& frame_name, bool user_initiated);
    // What the top document or the frame reads for `kind`: Notification.permission, or
    // with `query` what permissions.query() resolves to; the profile's state for its origin.
    void read_permission(const std::string& kind, const std::string& frame_name, bool query);
    // The top document or the frame `frame_name` downloads `uri`, which the server names
    // `suggested_name` and serves as `content` (stand_in_webview_downloads.cpp). A held
    // download stays in progress, its file not yet written, until finish_held_downloads:
    // so that several are in flight at once. One whose network fails ends interrupted.
    void start_download(const std::string& uri, const std::string& suggested_name, const std::string& content,
                        const std::string& frame_name, bool hold = false, bool network_fails = false);
    void finish_held_downloads();
    // The player right-clicks `target` ("page", "editable", "link", "image", "selection").
    void context_menu(const std::string& target);
    bool hung() const { return hung_; }
    // What the browser does for its own keys and the mouse's side buttons.
    void browser_reload();
    void history_step(int delta);
    // The page's script steps in history (history.back(), forward(), go()), inside the
    // player's click or not.
    void page_history_step(int delta, bool in_click);
    // Input that reaches the page's script, logged for the driver.
    void page_input(const std::string& what, const std::string& name);
    // Frames of the top document, named by the driver.
    // `parent`: the frame it is created in; empty for the top-level document.
    void add_frame(const std::string& name, const std::string& source, const std::string& parent = {});
    void remove_frame(const std::string& name);
    frame* find_frame(const std::string& name);

private:
    using self_type = ICoreWebView2_29;
    struct document_script {
        std::wstring id;
        std::string text;
    };
    // Whether a document script in place holds `text` (page scripts are recognised by
    // their text; the stand-in runs no JavaScript).
    bool runs_script_with(const std::string& text) const;

    template <webview_event Which, typename Handler>
    static HRESULT STDMETHODCALLTYPE add_event(self_type* self, Handler* handler, EventRegistrationToken* token);
    template <webview_event Which>
    static HRESULT STDMETHODCALLTYPE remove_event(self_type* self, EventRegistrationToken token);
    static HRESULT STDMETHODCALLTYPE get_settings(self_type* self, ICoreWebView2Settings** value);
    static HRESULT STDMETHODCALLTYPE get_profile(self_type* self, ICoreWebView2Profile** value);
    static HRESULT STDMETHODCALLTYPE navigate(self_type* self, LPCWSTR uri);
    static HRESULT STDMETHODCALLTYPE navigate_to_string(self_type* self, LPCWSTR html);
    static HRESULT STDMETHODCALLTYPE reload(self_type* self);
    static HRESULT STDMETHODCALLTYPE stop(self_type* self);
    static HRESULT STDMETHODCALLTYPE add_script(self_type* self, LPCWSTR script,
                                                ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler);
    static HRESULT STDMETHODCALLTYPE remove_script(self_type* self, LPCWSTR id);
    static HRESULT STDMETHODCALLTYPE execute_script(self_type* self, LPCWSTR script,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler);
    static HRESULT STDMETHODCALLTYPE post_string(self_type* self, LPCWSTR text);
    static HRESULT STDMETHODCALLTYPE post_json(self_type* self, LPCWSTR json);
    static HRESULT STDMETHODCALLTYPE get_browser_process_id(self_type* self, UINT32* value);
    static HRESULT STDMETHODCALLTYPE call_devtools_method(self_type* self, LPCWSTR method, LPCWSTR parameters,
                                                          ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler);

    // Runs one navigation's events on later loop turns.
    void start_navigation(const std::string& uri, navigation_facts facts);
    void commit_document(UINT64 id, const std::string& target, navigation_facts facts);
    // A scheme that another program handles (ICoreWebView2_18::add_LaunchingExternalUriScheme).
    void launch_external(const std::string& uri, bool user_initiated);
    void start_hang_reports();
    void report_unresponsive();
    void raise(webview_event which, void* args);

    std::array<event_list, static_cast<std::size_t>(webview_event::count)> events_;
    held<settings> settings_;
    held<profile> profile_;
    std::vector<document_script> scripts_;
    std::vector<std::function<void()>> held_downloads_;
    void write_download(const std::string& uri, const std::wstring& target, const std::string& content, bool handled,
                        const held<download_operation>& operation);
    std::map<std::string, held<frame>> frames_;
    std::string source_;
    // The session history of the top document, and where it stands.
    std::vector<std::string> history_;
    std::size_t history_at_ = 0;
    std::size_t history_going_to_ = 0;  // a back or forward navigation under way
    UINT64 document_ = 0;  // counts top documents, for messages posted to one that has gone
    bool hung_ = false;
    bool page_fullscreen_ = false;
    // Pinch zoom and swipe navigation as they stood at the last navigation, when their
    // settings take effect; the pinch's page scale.
    bool pinch_on_document_ = true;
    bool swipe_on_document_ = true;
    double page_scale_ = 1.0;
    ULONGLONG hidden_since_ = 0;
    bool hidden_ = false;
    std::unique_ptr<page_timer> timer_;
    std::function<void()> on_document_;
    // ExecuteScript calls made during a navigation, for the document it brings.
    std::vector<held<ICoreWebView2ExecuteScriptCompletedHandler>> scripts_for_next_document_;
    bool navigating_ = false;  // NavigationStarting went through; no document yet
    unsigned hang_report_ms_ = 0;
    bool hang_reports_started_ = false;
    HWND view_ = nullptr;
    UINT64 last_navigation_ = 0;
    unsigned next_script_ = 1;
    unsigned next_key_call_ = 1000000;
    bool closed_ = false;
};

} // namespace stand_in
