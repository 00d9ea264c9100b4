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
                             const std::string& frame_name) {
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
    // the default folder and the server's name; the reference does not say whether the
    // engine avoids a file already there, so the harder case: it does not, and
    // get_ResultFilePath: "If the path points to an existing file, the file will be
    // overwritten."
    const std::wstring path = default_folder() + L"\\" + widen(suggested_name);
    auto operation = held<download_operation>::adopt(new download_operation(
        widen(uri), widen("attachment; filename=\"" + suggested_name + "\""), path,
        static_cast<INT64>(content.size())));
    auto args = held<download_starting_args>::adopt(new download_starting_args(operation, path));
    raise(webview_event::download_starting, args->get());
    held<ICoreWebView2_29> keep(get());
    args->when_complete([this, keep, args, operation, content, uri] {
        // ICoreWebView2_4::add_DownloadStarting: cancelled, "the download is not saved, no
        // dialog is shown"; otherwise it is saved to the path and "default download dialog
        // is shown if the host did not choose to hide it".
        if (args->cancelled()) {
            log("download cancelled", {{"uri", uri}});
            operation->finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
            return;
        }
        const std::wstring target = args->result_path();
        operation->set_result_path(target);
        bool existed = false;
        const bool written = write_file(target, content, existed);
        log("download saved", {{"uri", uri}, {"path", narrow(target.c_str())}, {"written", written},
                               {"overwrote", existed}, {"download_dialog", !args->handled()}, {"closed", closed_}});
        operation->finish(written ? COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED : COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    });
    if (!args->deferred()) args->settle();
}

} // namespace stand_in
