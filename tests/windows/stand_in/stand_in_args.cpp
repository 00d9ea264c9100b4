#include "stand_in_args.hpp"

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct navigation_starting_tag { static constexpr const char* name = "ICoreWebView2NavigationStartingEventArgs3"; };
struct content_loading_tag { static constexpr const char* name = "ICoreWebView2ContentLoadingEventArgs"; };
struct navigation_completed_tag { static constexpr const char* name = "ICoreWebView2NavigationCompletedEventArgs2"; };
struct web_message_tag { static constexpr const char* name = "ICoreWebView2WebMessageReceivedEventArgs"; };
struct process_failed_tag { static constexpr const char* name = "ICoreWebView2ProcessFailedEventArgs2"; };
struct frame_created_tag { static constexpr const char* name = "ICoreWebView2FrameCreatedEventArgs"; };
} // namespace

navigation_starting_args::navigation_starting_args(std::wstring uri, UINT64 navigation_id, navigation_facts facts)
    : uri_(std::move(uri)), id_(navigation_id), facts_(facts) {
    using self = navigation_starting_args;
    install_vtable<ICoreWebView2NavigationStartingEventArgs3Vtbl, navigation_starting_tag>([](auto& t) {
        t.get_Uri = getter<&self::uri_>;
        t.get_IsUserInitiated = getter<[](const self& a) { return a.facts_.user_initiated; }>;
        t.get_IsRedirected = getter<[](const self& a) { return a.facts_.redirected; }>;
        flag_property<&self::cancel_>(t.get_Cancel, t.put_Cancel);
        t.get_NavigationId = getter<&self::id_>;
        t.get_NavigationKind = getter<[](const self& a) { return a.facts_.kind; }>;
    });
}
bool navigation_starting_args::answers(REFIID iid) {
    return is_one_of(iid, {&IID_ICoreWebView2NavigationStartingEventArgs,
                           &IID_ICoreWebView2NavigationStartingEventArgs2,
                           &IID_ICoreWebView2NavigationStartingEventArgs3});
}

content_loading_args::content_loading_args(UINT64 navigation_id, bool error_page)
    : id_(navigation_id), error_page_(error_page) {
    install_vtable<ICoreWebView2ContentLoadingEventArgsVtbl, content_loading_tag>([](auto& t) {
        t.get_IsErrorPage = getter<&content_loading_args::error_page_>;
        t.get_NavigationId = getter<&content_loading_args::id_>;
    });
}
bool content_loading_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContentLoadingEventArgs); }

navigation_completed_args::navigation_completed_args(UINT64 navigation_id, bool success,
                                                     COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status)
    : id_(navigation_id), success_(success), status_(status), http_status_(http_status) {
    using self = navigation_completed_args;
    install_vtable<ICoreWebView2NavigationCompletedEventArgs2Vtbl, navigation_completed_tag>([](auto& t) {
        t.get_IsSuccess = getter<&self::success_>;
        t.get_WebErrorStatus = getter<&self::status_>;
        t.get_NavigationId = getter<&self::id_>;
        t.get_HttpStatusCode = getter<&self::http_status_>;
    });
}
bool navigation_completed_args::answers(REFIID iid) {
    return is_one_of(iid,
                     {&IID_ICoreWebView2NavigationCompletedEventArgs, &IID_ICoreWebView2NavigationCompletedEventArgs2});
}

web_message_args::web_message_args(page_message message) : message_(std::move(message)) {
    install_vtable<ICoreWebView2WebMessageReceivedEventArgsVtbl, web_message_tag>([](auto& t) {
        t.get_Source = get_source;
        t.get_WebMessageAsJson = get_json;
        t.TryGetWebMessageAsString = try_get_string;
    });
}
bool web_message_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2WebMessageReceivedEventArgs); }
HRESULT web_message_args::get_source(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    const auto& source = from(self)->message_.source;
    log("args.get_Source", {{"source", source ? nlohmann::json(*source) : nlohmann::json()}});
    *value = nullptr;
    if (!source) return E_FAIL;
    *value = cotask_copy(widen(*source).c_str());
    return S_OK;
}
HRESULT web_message_args::get_json(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    const auto& message = from(self)->message_;
    // A string arrives as its JSON encoding, as the engine gives it.
    const std::string json = message.is_string ? nlohmann::json(message.body).dump() : message.body;
    *value = cotask_copy(widen(json).c_str());
    return S_OK;
}
HRESULT web_message_args::try_get_string(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    const auto& message = from(self)->message_;
    log("args.TryGetWebMessageAsString", {{"is_string", message.is_string}});
    *value = nullptr;
    // The documented answer for a message that is not a string.
    if (!message.is_string) return E_INVALIDARG;
    *value = cotask_copy(widen(message.body).c_str());
    return S_OK;
}

process_failed_args::process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason)
    : kind_(kind), reason_(reason) {
    using self = process_failed_args;
    install_vtable<ICoreWebView2ProcessFailedEventArgs2Vtbl, process_failed_tag>([](auto& t) {
        t.get_ProcessFailedKind = getter<&self::kind_>;
        // ICoreWebView2ProcessFailedEventArgs2::get_Reason: the unresponsive kind always
        // comes with the unresponsive reason; an ended process with why it ended
        // (COREWEBVIEW2_PROCESS_FAILED_REASON, webview2-idl: crashed, out of memory, ...).
        t.get_Reason = getter<[](const self& a) {
            return a.unresponsive() ? COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE : a.reason_;
        }>;
        // ICoreWebView2ProcessFailedEventArgs2::get_ExitCode: "always STILL_ACTIVE (259)"
        // for a process that is only unresponsive; a crashed one reports an access violation.
        t.get_ExitCode = getter<[](const self& a) { return a.unresponsive() ? 259 : -1073741819; }>;
        t.get_ProcessDescription = getter<[](const self&) { return std::wstring(); }>;
    });
}
bool process_failed_args::answers(REFIID iid) {
    return is_one_of(iid, {&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2});
}

frame_created_args::frame_created_args(ICoreWebView2Frame* frame) : frame_(frame) {
    install_vtable<ICoreWebView2FrameCreatedEventArgsVtbl, frame_created_tag>(
        [](auto& t) { t.get_Frame = getter<&frame_created_args::frame_>; });
}
bool frame_created_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2FrameCreatedEventArgs); }

} // namespace stand_in
