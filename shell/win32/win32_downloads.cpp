#include "win32_downloads.hpp"

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "page_policy/download_notice.hpp"
#include "page_policy/download_policy.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "win32_com_handlers.hpp"
#include "win32_download_notice.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
// The Downloads known folder, made when it is not there; empty when it cannot be found or
// made (a share that is offline, a policy that forbids it).
std::wstring downloads_folder() {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &path)) && path) folder = path;
    CoTaskMemFree(path);
    return folder;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The path the engine proposes (get_ResultFilePath: its default folder and its name).
std::wstring proposed_path(ICoreWebView2DownloadStartingEventArgs* args) {
    cotask_string proposed;
    if (FAILED(args->get_ResultFilePath(proposed.put())) || !proposed) return {};
    return proposed.get();
}

// The name the site gave: the proposed path's last part, less any copy number the engine
// added to make it unique in its own folder.
std::string suggested_name(const std::wstring& proposed) {
    const auto slash = proposed.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : proposed.substr(0, slash);
    const std::string name = narrow(slash == std::wstring::npos ? proposed : proposed.substr(slash + 1));
    return name_before_engine_copy_number(name, [&](std::string_view original) {
        return !folder.empty() && exists(folder + L"\\" + widen(original));
    });
}

std::string address_of(ICoreWebView2DownloadOperation* operation) {
    cotask_string address;
    return SUCCEEDED(operation->get_Uri(address.put())) && address ? narrow(address.get()) : std::string();
}

// The engine's interrupt reason in core's words (COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON:
// FILE_* 1-11, NETWORK_* 12-15, SERVER_* 16-25, USER_CANCELED 26, USER_SHUTDOWN 27).
download_stop stop_of(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
    const int code = static_cast<int>(reason);
    if (code >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED &&
        code <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_HASH_MISMATCH)
        return download_stop::file;
    if (code >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED &&
        code <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST)
        return download_stop::network;
    if (code >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED &&
        code <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CROSS_ORIGIN_REDIRECT)
        return download_stop::server;
    if (code == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED) return download_stop::cancelled;
    if (code == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN) return download_stop::shutdown;
    return download_stop::unknown;
}

class download_saver : public std::enable_shared_from_this<download_saver> {
public:
    download_saver(HWND window, url game_site) : window_(window), game_site_(std::move(game_site)) {}

    // A frame navigates to `address`; should it turn out a download, it is the frame's.
    void frame_navigation(const std::string& address) {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(frame_targets_, [now](const auto& seen) { return now - seen.second > std::chrono::seconds(10); });
        frame_targets_.emplace_back(address, now);
    }

    void starting(ICoreWebView2DownloadStartingEventArgs* args) {
        com_ptr<ICoreWebView2DownloadOperation> operation;
        if (FAILED(args->get_DownloadOperation(operation.put())) || !operation) return;
        const std::string address = address_of(operation.get());
        // No flyout over the game, whatever becomes of the download.
        args->put_Handled(TRUE);
        const bool from_a_frame = std::any_of(frame_targets_.begin(), frame_targets_.end(),
                                              [&](const auto& seen) { return seen.first == address; });
        if (made_by_another_site(address, game_site_) || !download_allowed({!from_a_frame, "", address}, game_site_)) {
            log_event(log_line::download_refused(address, download_refusal::another_sites_frame));
            args->put_Cancel(TRUE);
            return;
        }
        const std::string wanted = safe_download_name(suggested_name(proposed_path(args)));
        const std::wstring folder = downloads_folder();
        if (folder.empty()) return not_saved(args, address, wanted, download_refusal::folder_unusable, {});
        const auto name = unused_download_name(wanted, [&](std::string_view candidate) {
            const std::wstring path = folder + L"\\" + widen(candidate);
            return in_flight_.holds(narrow(path)) || exists(path);
        });
        if (!name) return not_saved(args, address, wanted, download_refusal::no_free_name, narrow(folder));
        // The engine overwrites the file a path names; held until this download ends so
        // that another one started meanwhile takes another name, whatever its case.
        const std::wstring path = folder + L"\\" + widen(*name);
        if (FAILED(args->put_ResultFilePath(path.c_str())))
            return not_saved(args, address, wanted, download_refusal::folder_unusable, narrow(folder));
        in_flight_.hold(narrow(path));
        watch(operation.get(), address, folder, *name);
    }

private:
    void not_saved(ICoreWebView2DownloadStartingEventArgs* args, const std::string& address, const std::string& name,
                   download_refusal why, const std::string& folder) {
        log_event(log_line::download_refused(address, why, folder));
        args->put_Cancel(TRUE);
        show_download_notice(window_, unsaved_notice(name, why), {});
    }

    void watch(ICoreWebView2DownloadOperation* operation, const std::string& address, const std::wstring& folder,
               const std::string& name) {
        auto on_changed = make_callback<state_changed_callback>(
            [self = shared_from_this(), address, folder, name](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                COREWEBVIEW2_DOWNLOAD_STATE state{};
                if (FAILED(sender->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
                const std::wstring path = folder + L"\\" + widen(name);
                self->in_flight_.release(narrow(path));
                if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
                    log_event(log_line::download_saved(address, name, narrow(folder)));
                    show_download_notice(self->window_, saved_notice(name, folder_display_name(narrow(folder))), path);
                } else {
                    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason{};
                    const bool known = SUCCEEDED(sender->get_InterruptReason(&reason));
                    const download_stop why = known ? stop_of(reason) : download_stop::unknown;
                    log_event(log_line::download_failed(
                        address, why, known ? "interrupt reason " + std::to_string(static_cast<int>(reason)) : ""));
                    show_download_notice(self->window_, unfinished_notice(name, why), {});
                }
                return S_OK;
            });
        EventRegistrationToken token{};
        operation->add_StateChanged(on_changed.get(), &token);
    }

    HWND window_;
    url game_site_;
    download_names_in_flight in_flight_{name_case::ignored};
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> frame_targets_;
};

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    HWND window = on.window;
    const url& game_site = on.game_site;
    // Keeps links with a download attribute in other sites' frames from starting one.
    on.document_scripts->push_back(widen(std::string(download_guard_script)));
    const auto with_downloads = com_ptr<ICoreWebView2>(webview).query<ICoreWebView2_4>(IID_ICoreWebView2_4);
    // Runtimes before DownloadStarting keep the engine's own behaviour: its flyout, its folder.
    if (!with_downloads) return;
    auto saver = std::make_shared<download_saver>(window, game_site);
    auto on_starting = make_callback<download_starting_callback>(
        [saver](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
            saver->starting(args);
            return S_OK;
        });
    EventRegistrationToken token{};
    with_downloads->add_DownloadStarting(on_starting.get(), &token);
    auto on_frame_navigation = make_callback<navigation_starting_callback>(
        [saver](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            cotask_string target;
            if (SUCCEEDED(args->get_Uri(target.put())) && target) saver->frame_navigation(narrow(target.get()));
            return S_OK;
        });
    webview->add_FrameNavigationStarting(on_frame_navigation.get(), &token);
}
} // namespace

} // namespace shell::win32

void shell::feature::save_downloads_in_the_downloads_folder(const setup& on) { win32::install(on); }
