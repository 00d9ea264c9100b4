#pragma once
// The event arguments that the stand-in hands to the host's handlers.

#include <optional>
#include <string>

#include "stand_in_com.hpp"

namespace stand_in {

// How a navigation began, as NavigationStarting reports it.
struct navigation_facts {
    // ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated: TRUE for a user
    // gesture, and "navigations initiated via WebView2 APIs are considered as user initiated".
    bool user_initiated = false;
    bool redirected = false;
    COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
    // The page's files are fetched again past the HTTP cache (the DevTools protocol's
    // Page.reload with ignoreCache); every other load respects the cache.
    bool past_cache = false;
};

class navigation_starting_args final
    : public com_object<navigation_starting_args, ICoreWebView2NavigationStartingEventArgs3> {
public:
    navigation_starting_args(std::wstring uri, UINT64 navigation_id, navigation_facts facts);
    static bool answers(REFIID iid);
    bool cancelled() const { return cancel_; }

private:
    std::wstring uri_;
    UINT64 id_;
    navigation_facts facts_;
    bool cancel_ = false;
};

class content_loading_args final : public com_object<content_loading_args, ICoreWebView2ContentLoadingEventArgs> {
public:
    explicit content_loading_args(UINT64 navigation_id, bool error_page = false);
    static bool answers(REFIID iid);

private:
    UINT64 id_;
    bool error_page_;
};

class navigation_completed_args final
    : public com_object<navigation_completed_args, ICoreWebView2NavigationCompletedEventArgs2> {
public:
    navigation_completed_args(UINT64 navigation_id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);
    static bool answers(REFIID iid);

private:
    UINT64 id_;
    bool success_;
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
    int http_status_;
};

// A page's message: its sender's Source (none when the engine cannot name one) and
// the text posted, or JSON when the page posted something other than a string.
struct page_message {
    std::optional<std::string> source;
    std::string body;
    bool is_string = true;
};

class web_message_args final : public com_object<web_message_args, ICoreWebView2WebMessageReceivedEventArgs> {
public:
    explicit web_message_args(page_message message);
    static bool answers(REFIID iid);

private:
    using self_type = ICoreWebView2WebMessageReceivedEventArgs;
    static HRESULT STDMETHODCALLTYPE get_source(self_type* self, LPWSTR* value);
    static HRESULT STDMETHODCALLTYPE get_json(self_type* self, LPWSTR* value);
    static HRESULT STDMETHODCALLTYPE try_get_string(self_type* self, LPWSTR* value);
    page_message message_;
};

class process_failed_args final : public com_object<process_failed_args, ICoreWebView2ProcessFailedEventArgs2> {
public:
    explicit process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                 COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    static bool answers(REFIID iid);

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
    bool unresponsive() const { return kind_ == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE; }
};

class frame_created_args final : public com_object<frame_created_args, ICoreWebView2FrameCreatedEventArgs> {
public:
    explicit frame_created_args(ICoreWebView2Frame* frame);
    static bool answers(REFIID iid);

private:
    held<ICoreWebView2Frame> frame_;
};

} // namespace stand_in
