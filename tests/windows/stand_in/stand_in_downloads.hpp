#pragma once
// A download the page starts (ICoreWebView2_4::add_DownloadStarting) and the file the
// engine then writes.

#include <string>

#include "stand_in_com.hpp"
#include "stand_in_deferral.hpp"
#include "stand_in_events.hpp"

namespace stand_in {

class download_operation final : public com_object<download_operation, ICoreWebView2DownloadOperation> {
public:
    download_operation(std::wstring uri, std::wstring content_disposition, std::wstring result_path, INT64 size);
    static bool answers(REFIID iid);
    void set_result_path(std::wstring path) { result_path_ = std::move(path); }
    // The download ends: completed, or interrupted for `reason` (the host cancelled it, or
    // the file could not be written).
    void finish(COREWEBVIEW2_DOWNLOAD_STATE state,
                COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE);

private:
    std::wstring uri_;
    std::wstring content_disposition_;
    std::wstring mime_type_ = L"application/octet-stream";
    std::wstring result_path_;
    INT64 size_;
    INT64 received_ = 0;
    COREWEBVIEW2_DOWNLOAD_STATE state_ = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON interrupt_reason_ = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    event_list state_handlers_;
};

class download_starting_args final
    : public com_object<download_starting_args, ICoreWebView2DownloadStartingEventArgs>, public deferrable {
public:
    download_starting_args(held<download_operation> operation, std::wstring default_path);
    static bool answers(REFIID iid);
    bool cancelled() const { return cancel_; }
    bool handled() const { return handled_; }
    const std::wstring& result_path() const { return result_path_; }

private:
    using self_type = ICoreWebView2DownloadStartingEventArgs;
    static HRESULT STDMETHODCALLTYPE put_path(self_type* self, LPCWSTR value);
    held<download_operation> operation_;
    std::wstring result_path_;
    bool cancel_ = false;
    bool handled_ = false;
};

} // namespace stand_in
