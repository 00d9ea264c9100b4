#include "stand_in_downloads.hpp"

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct operation_tag { static constexpr const char* name = "ICoreWebView2DownloadOperation"; };
struct starting_tag { static constexpr const char* name = "ICoreWebView2DownloadStartingEventArgs"; };
} // namespace

download_operation::download_operation(std::wstring uri, std::wstring content_disposition, std::wstring result_path,
                                       INT64 size)
    : uri_(std::move(uri)), content_disposition_(std::move(content_disposition)),
      result_path_(std::move(result_path)), size_(size) {
    using self = download_operation;
    install_vtable<ICoreWebView2DownloadOperationVtbl, operation_tag>([](auto& t) {
        t.get_Uri = getter<&self::uri_>;
        t.get_ContentDisposition = getter<&self::content_disposition_>;
        t.get_MimeType = getter<&self::mime_type_>;
        t.get_TotalBytesToReceive = getter<&self::size_>;
        t.get_BytesReceived = getter<&self::received_>;
        t.get_ResultFilePath = getter<&self::result_path_>;
        t.get_State = getter<&self::state_>;
        t.get_InterruptReason = getter<&self::interrupt_reason_>;
        event_slots<&self::state_handlers_>(t.add_StateChanged, t.remove_StateChanged);
    });
}

bool download_operation::answers(REFIID iid) { return is_one_of(iid, {&IID_ICoreWebView2DownloadOperation}); }

void download_operation::finish(COREWEBVIEW2_DOWNLOAD_STATE state, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
    state_ = state;
    interrupt_reason_ = state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED ? reason : COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) received_ = size_;
    held<ICoreWebView2DownloadOperation> keep(get());
    state_handlers_.raise(get(), nullptr);
}

download_starting_args::download_starting_args(held<download_operation> operation, std::wstring default_path)
    : operation_(std::move(operation)), result_path_(std::move(default_path)) {
    using self = download_starting_args;
    install_vtable<ICoreWebView2DownloadStartingEventArgsVtbl, starting_tag>([](auto& t) {
        t.get_DownloadOperation = getter<[](const self& a) { return a.operation_; }>;
        flag_property<&self::cancel_>(t.get_Cancel, t.put_Cancel);
        t.get_ResultFilePath = getter<&self::result_path_>;
        t.put_ResultFilePath = put_path;
        flag_property<&self::handled_>(t.get_Handled, t.put_Handled);
        t.GetDeferral = deferral_getter<self>;
    });
}

bool download_starting_args::answers(REFIID iid) { return is_one_of(iid, {&IID_ICoreWebView2DownloadStartingEventArgs}); }

namespace {
// ICoreWebView2DownloadStartingEventArgs::get_ResultFilePath: "the host should ensure that
// it is an absolute path, including the file name". The reference does not say what a
// relative one leads to; the harder case: it is refused (E_INVALIDARG) and the proposed
// path stays.
bool is_absolute_path(const std::wstring& path) {
    const bool drive = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
    const auto last = path.find_last_of(L"\\/");
    return (drive || share) && last != std::wstring::npos && last + 1 < path.size();
}
} // namespace

HRESULT download_starting_args::put_path(self_type* self, LPCWSTR value) {
    if (!value || !is_absolute_path(value)) {
        log("put_ResultFilePath refused", {{"path", value ? narrow(value) : std::string("(null)")}});
        return E_INVALIDARG;
    }
    from(self)->result_path_ = value;
    return S_OK;
}

} // namespace stand_in
