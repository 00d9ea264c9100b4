// A download: DownloadStarting, then the engine writes the file where the host said.

#include <shlobj.h>

#include "stand_in_downloads.hpp"
#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_webview.hpp"

namespace stand_in {

namespace {
// ICoreWebView2Profile::get_DefaultDownloadFolderPath: "the system default download folder
// path for the user".
std::wstring default_folder() {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &path))) folder = path;
    CoTaskMemFree(path);
    return folder;
}

// The engine's default path for `name`. The reference does not say whether the engine
// avoids a file already in its default folder; browsers do, naming the copy "map (1).png",
// and the stand-in does so too: the harder case for the host, whose proposed name is then
// not quite the site's.
std::wstring default_path(const std::wstring& name) {
    const std::wstring folder = default_folder();
    const auto exists = [&](const std::wstring& n) {
        return GetFileAttributesW((folder + L"\\" + n).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    if (!exists(name)) return folder + L"\\" + name;
    const auto dot = name.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos || dot == 0 ? L"" : name.substr(dot);
    for (int n = 1;; ++n) {
        const std::wstring copy = stem + L" (" + std::to_wstring(n) + L")" + extension;
        if (!exists(copy)) return folder + L"\\" + copy;
    }
}

bool write_file(const std::wstring& path, const std::string& content, bool& existed) {
    // get_ResultFilePath: "If the directory does not exist, it is created."
    const auto slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos) SHCreateDirectoryExW(nullptr, path.substr(0, slash).c_str(), nullptr);
    existed = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == content.size();
}
} // namespace

void webview::start_download(const std::string& uri, const std::string& suggested_name, const std::string& content,
                             const std::string& frame_name, bool hold, bool network_fails) {
    if (!frame_name.empty() && !find_frame(frame_name)) {
        log("no such frame", {{"frame", frame_name}});
        return;
    }
    log("download request", {{"uri", uri}, {"name", suggested_name}, {"frame", frame_name}});
    if (!frame_name.empty()) {
        // A frame that goes to the file's address: the navigation comes first
        // (ICoreWebView2::add_FrameNavigationStarting), and the response turns it into a
        // download. (The top document's download is modelled as a link with a download
        // attribute, which raises no navigation.)
        auto starting = held<navigation_starting_args>::adopt(
            new navigation_starting_args(widen(uri), ++last_navigation_, {.user_initiated = true}));
        raise(webview_event::frame_navigation_starting, starting->get());
        if (starting->cancelled()) {
            log("frame navigation cancelled", {{"frame", frame_name}, {"uri", uri}});
            return;
        }
    }
    // The reference's DownloadStartingEventArgs and DownloadOperation do not say which
    // document started the download; the stand-in does not either. The default path is
    // the default folder and the server's name (default_path). Where the host puts a path,
    // get_ResultFilePath: "If the path points to an existing file, the file will be
    // overwritten."
    const std::wstring path = default_path(widen(suggested_name));
    auto operation = held<download_operation>::adopt(new download_operation(
        widen(uri), widen("attachment; filename=\"" + suggested_name + "\""), path,
        static_cast<INT64>(content.size())));
    auto args = held<download_starting_args>::adopt(new download_starting_args(operation, path));
    raise(webview_event::download_starting, args->get());
    held<ICoreWebView2_29> keep(get());
    args->when_complete([this, keep, args, operation, content, uri, hold, network_fails] {
        // ICoreWebView2_4::add_DownloadStarting: cancelled, "the download is not saved, no
        // dialog is shown, and the state is changed to COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED
        // with interrupt reason COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED";
        // otherwise it is saved to the path and "default download dialog is shown if the
        // host did not choose to hide it".
        if (args->cancelled()) {
            log("download cancelled", {{"uri", uri}});
            operation->finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
            return;
        }
        const std::wstring target = args->result_path();
        operation->set_result_path(target);
        if (network_fails) {
            // The connection fails part-way: COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED,
            // "Generic network error" (Microsoft Learn, WebView2 Win32 reference, webview2.idl's
            // COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON). The reference does not say where the
            // bytes received so far go; the engine keeps an unfinished download out of the
            // result path, so nothing is written there.
            log("download interrupted", {{"uri", uri}, {"path", narrow(target.c_str())}});
            operation->finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                              COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED);
            return;
        }
        if (hold) {
            log("download held", {{"uri", uri}, {"path", narrow(target.c_str())}});
            held_downloads_.push_back([this, keep, args, operation, content, uri, target] {
                write_download(uri, target, content, args->handled(), operation);
            });
            return;
        }
        write_download(uri, target, content, args->handled(), operation);
    });
    if (!args->deferred()) args->settle();
}

void webview::finish_held_downloads() {
    auto held_now = std::move(held_downloads_);
    held_downloads_.clear();
    for (auto& finish : held_now) finish();
}

void webview::write_download(const std::string& uri, const std::wstring& target, const std::string& content,
                             bool handled, const held<download_operation>& operation) {
    bool existed = false;
    const bool written = write_file(target, content, existed);
    log("download saved", {{"uri", uri}, {"path", narrow(target.c_str())}, {"written", written},
                           {"overwrote", existed}, {"download_dialog", !handled}, {"closed", closed_}});
    // COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED, "Generic file error" (Microsoft
    // Learn, WebView2 Win32 reference, webview2.idl's COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON).
    operation->finish(written ? COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED : COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                      written ? COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE
                              : COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED);
}

} // namespace stand_in
