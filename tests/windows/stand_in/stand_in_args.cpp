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
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2NavigationStartingEventArgs3Vtbl, navigation_starting_tag>();
        set_unknown(t);
        t.get_Uri = get_uri;
        t.get_IsUserInitiated = get_user_initiated;
        t.get_IsRedirected = get_redirected;
        t.get_Cancel = get_cancel;
        t.put_Cancel = put_cancel;
        t.get_NavigationId = get_id;
        t.get_NavigationKind = get_kind;
        return t;
    }();
    set_vtable(&table);
}
bool navigation_starting_args::answers(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2NavigationStartingEventArgs) ||
           IsEqualIID(iid, IID_ICoreWebView2NavigationStartingEventArgs2) ||
           IsEqualIID(iid, IID_ICoreWebView2NavigationStartingEventArgs3);
}
HRESULT navigation_starting_args::get_uri(self_type* self, LPWSTR* uri) {
    if (!uri) return E_POINTER;
    *uri = cotask_copy(from(self)->uri_.c_str());
    return S_OK;
}
HRESULT navigation_starting_args::get_user_initiated(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->facts_.user_initiated;
    return S_OK;
}
HRESULT navigation_starting_args::get_redirected(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->facts_.redirected;
    return S_OK;
}
HRESULT navigation_starting_args::get_cancel(self_type* self, BOOL* cancel) {
    if (!cancel) return E_POINTER;
    *cancel = from(self)->cancel_;
    return S_OK;
}
HRESULT navigation_starting_args::put_cancel(self_type* self, BOOL cancel) {
    from(self)->cancel_ = cancel != FALSE;
    return S_OK;
}
HRESULT navigation_starting_args::get_id(self_type* self, UINT64* id) {
    if (!id) return E_POINTER;
    *id = from(self)->id_;
    return S_OK;
}
HRESULT navigation_starting_args::get_kind(self_type* self, COREWEBVIEW2_NAVIGATION_KIND* kind) {
    if (!kind) return E_POINTER;
    *kind = from(self)->facts_.kind;
    return S_OK;
}

content_loading_args::content_loading_args(UINT64 navigation_id, bool error_page)
    : id_(navigation_id), error_page_(error_page) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2ContentLoadingEventArgsVtbl, content_loading_tag>();
        set_unknown(t);
        t.get_IsErrorPage = get_is_error_page;
        t.get_NavigationId = get_id;
        return t;
    }();
    set_vtable(&table);
}
bool content_loading_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContentLoadingEventArgs); }
HRESULT content_loading_args::get_is_error_page(ICoreWebView2ContentLoadingEventArgs* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->error_page_;
    return S_OK;
}
HRESULT content_loading_args::get_id(ICoreWebView2ContentLoadingEventArgs* self, UINT64* id) {
    if (!id) return E_POINTER;
    *id = from(self)->id_;
    return S_OK;
}

navigation_completed_args::navigation_completed_args(UINT64 navigation_id, bool success,
                                                     COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status)
    : id_(navigation_id), success_(success), status_(status), http_status_(http_status) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2NavigationCompletedEventArgs2Vtbl, navigation_completed_tag>();
        set_unknown(t);
        t.get_IsSuccess = get_is_success;
        t.get_WebErrorStatus = get_status;
        t.get_NavigationId = get_id;
        t.get_HttpStatusCode = get_http_status;
        return t;
    }();
    set_vtable(&table);
}
bool navigation_completed_args::answers(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2NavigationCompletedEventArgs) ||
           IsEqualIID(iid, IID_ICoreWebView2NavigationCompletedEventArgs2);
}
HRESULT navigation_completed_args::get_is_success(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->success_;
    return S_OK;
}
HRESULT navigation_completed_args::get_status(self_type* self, COREWEBVIEW2_WEB_ERROR_STATUS* value) {
    if (!value) return E_POINTER;
    *value = from(self)->status_;
    return S_OK;
}
HRESULT navigation_completed_args::get_id(self_type* self, UINT64* id) {
    if (!id) return E_POINTER;
    *id = from(self)->id_;
    return S_OK;
}
HRESULT navigation_completed_args::get_http_status(self_type* self, int* value) {
    if (!value) return E_POINTER;
    *value = from(self)->http_status_;
    return S_OK;
}

web_message_args::web_message_args(page_message message) : message_(std::move(message)) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2WebMessageReceivedEventArgsVtbl, web_message_tag>();
        set_unknown(t);
        t.get_Source = get_source;
        t.get_WebMessageAsJson = get_json;
        t.TryGetWebMessageAsString = try_get_string;
        return t;
    }();
    set_vtable(&table);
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

process_failed_args::process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2ProcessFailedEventArgs2Vtbl, process_failed_tag>();
        set_unknown(t);
        t.get_ProcessFailedKind = get_kind;
        t.get_Reason = get_reason;
        t.get_ExitCode = get_exit_code;
        t.get_ProcessDescription = get_description;
        return t;
    }();
    set_vtable(&table);
}
bool process_failed_args::answers(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2ProcessFailedEventArgs) ||
           IsEqualIID(iid, IID_ICoreWebView2ProcessFailedEventArgs2);
}
HRESULT process_failed_args::get_kind(self_type* self, COREWEBVIEW2_PROCESS_FAILED_KIND* value) {
    if (!value) return E_POINTER;
    *value = from(self)->kind_;
    return S_OK;
}
HRESULT process_failed_args::get_reason(self_type* self, COREWEBVIEW2_PROCESS_FAILED_REASON* value) {
    if (!value) return E_POINTER;
    // ICoreWebView2ProcessFailedEventArgs2::get_Reason: the unresponsive kind always
    // comes with the unresponsive reason.
    *value = from(self)->kind_ == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                 ? COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE
                 : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
    return S_OK;
}
HRESULT process_failed_args::get_exit_code(self_type* self, int* value) {
    if (!value) return E_POINTER;
    // ICoreWebView2ProcessFailedEventArgs2::get_ExitCode: "always STILL_ACTIVE (259)"
    // for a process that is only unresponsive; a crashed one reports an access violation.
    *value = from(self)->kind_ == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE ? 259 : -1073741819;
    return S_OK;
}
HRESULT process_failed_args::get_description(self_type*, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = cotask_copy(L"");
    return S_OK;
}

frame_created_args::frame_created_args(ICoreWebView2Frame* frame) : frame_(frame) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2FrameCreatedEventArgsVtbl, frame_created_tag>();
        set_unknown(t);
        t.get_Frame = get_frame;
        return t;
    }();
    set_vtable(&table);
}
bool frame_created_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2FrameCreatedEventArgs); }
HRESULT frame_created_args::get_frame(ICoreWebView2FrameCreatedEventArgs* self, ICoreWebView2Frame** value) {
    if (!value) return E_POINTER;
    *value = from(self)->frame_.share();
    return S_OK;
}

} // namespace stand_in
