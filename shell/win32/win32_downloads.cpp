#include "win32_downloads.hpp"

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "page_policy/download_policy.hpp"
#include "profile/support_log.hpp"
#include "win32_com_handlers.hpp"
#include "win32_download_notice.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
std::wstring downloads_folder() {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &path))) folder = path;
    CoTaskMemFree(path);
    return folder;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The name the engine worked out from the response (its proposed path's last part).
std::string suggested_name(ICoreWebView2DownloadStartingEventArgs* args) {
    cotask_string proposed;
    if (FAILED(args->get_ResultFilePath(proposed.put())) || !proposed) return {};
    const std::wstring path = proposed.get();
    const auto slash = path.find_last_of(L"\\/");
    return narrow((slash == std::wstring::npos ? path : path.substr(slash + 1)).c_str());
}

std::string address_of(ICoreWebView2DownloadOperation* operation) {
    cotask_string address;
    return SUCCEEDED(operation->get_Uri(address.put())) && address ? narrow(address.get()) : std::string();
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
            log_event("download", "refused: " + address_for_log(address) + " comes from another site's frame");
            args->put_Cancel(TRUE);
            return;
        }
        const std::wstring folder = downloads_folder();
        const auto name = unused_download_name(safe_download_name(suggested_name(args)), [&](std::string_view candidate) {
            const std::wstring path = folder + L"\\" + widen(std::string(candidate));
            return reserved_.contains(path) || exists(path);
        });
        if (folder.empty() || !name) {
            log_event("download", "refused: no free name in the Downloads folder for " + address_for_log(address));
            args->put_Cancel(TRUE);
            return;
        }
        // The engine overwrites the file a path names; held until this download ends so
        // that another one started meanwhile takes another name.
        const std::wstring path = folder + L"\\" + widen(*name);
        reserved_.insert(path);
        args->put_ResultFilePath(path.c_str());
        log_event("download", "saving " + address_for_log(address) + " as " + narrow(path.c_str()));
        watch(operation.get(), path, *name);
    }

private:
    void watch(ICoreWebView2DownloadOperation* operation, const std::wstring& path, const std::string& name) {
        auto on_changed = make_callback<state_changed_callback>(
            [self = shared_from_this(), path, name](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                COREWEBVIEW2_DOWNLOAD_STATE state{};
                if (FAILED(sender->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
                self->reserved_.erase(path);
                const bool saved = state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
                log_event("download", (saved ? "saved " : "interrupted: ") + narrow(path.c_str()));
                show_download_notice(self->window_, name, saved ? path : std::wstring());
                return S_OK;
            });
        EventRegistrationToken token{};
        operation->add_StateChanged(on_changed.get(), &token);
    }

    HWND window_;
    url game_site_;
    std::set<std::wstring> reserved_;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> frame_targets_;
};
} // namespace

} // namespace shell::win32

void shell::feature::save_downloads_in_the_downloads_folder(const setup& on) {
    using namespace win32;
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
