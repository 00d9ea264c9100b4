// Window creation: the WebView2 environment, shared by every web view of the process
// with its persistent profile in the data folder, then the native window, its WebView2
// controller, its document scripts and event handlers, then the first navigation and
// showing the window.

#include <memory>

#include "page_policy/top_frame_script.hpp"
#include "profile/permission_answers.hpp"
#include "profile/profile_folder.hpp"
#include "profile/profile_files.hpp"
#include "win32_backend.hpp"
#include "win32_bridge.hpp"
#include "win32_browser_chrome.hpp"
#include "win32_com_handlers.hpp"
#include "win32_context_menu.hpp"
#include "win32_crash_recovery.hpp"
#include "win32_downloads.hpp"
#include "win32_drops.hpp"
#include "win32_environment_options.hpp"
#include "win32_hidden_page.hpp"
#include "win32_missing_runtime.hpp"
#include "win32_navigation.hpp"
#include "win32_offline_page.hpp"
#include "win32_outside_links.hpp"
#include "win32_page_fullscreen.hpp"
#include "win32_permission_requests.hpp"
#include "win32_player_keys.hpp"
#include "win32_profile.hpp"
#include "win32_support_log.hpp"
#include "win32_text.hpp"
#include "win32_zoom.hpp"

namespace shell::win32 {

namespace {
// What WebView2 creates and hands to a completion callback; shared with the callback,
// which may come after the caller has given up waiting.
template <typename Created>
struct creation_wait {
    bool done = false;
    HRESULT code = E_PENDING;
    com_ptr<Created> created;
};

template <typename Callback, typename Created>
com_ptr<Callback> completion_into(const std::shared_ptr<creation_wait<Created>>& wait) {
    return make_callback<Callback>([wait](HRESULT code, Created* created) {
        wait->code = code;
        wait->created = com_ptr<Created>(created);
        wait->done = true;
        return S_OK;
    });
}

struct scripts_wait {
    std::size_t pending = 0;
    HRESULT first_failure = S_OK;
};

// WebView2 runs document scripts in every frame; a script meant for the top-level
// frame only ends itself in the others, its text otherwise as given (top_frame_script).
std::wstring script_text(const document_start_script& script) {
    if (script.frames == script_frames::all_frames) return widen(script.source);
    return widen(top_frame_only_script(script.source));
}
} // namespace

result<void> win32_backend::ensure_environment(const std::string& identifier) {
    if (environment_) return {};
    auto folder = data_folder(identifier);
    if (!folder) return std::move(folder).error_value();
    if (!webview2_runtime_available()) {
        show_missing_runtime_dialog();
        return make_error(error_code::unavailable, std::string(missing_runtime_error));
    }

    // The engine would fail on an unusable folder with no word of which one or why. The
    // folder keeps the access LocalAppData passes on: the player's own (and the system's).
    if (auto ready = prepare_profile_folder(*folder, "data folder", folder_access::inherited); !ready)
        return std::move(ready).error_value();

    // Shared with the callback, which may come after this function has given up.
    auto wait = std::make_shared<creation_wait<ICoreWebView2Environment>>();
    auto handler = completion_into<environment_created_callback>(wait);
    const auto options = make_environment_options();
    const HRESULT started =
        CreateCoreWebView2EnvironmentWithOptions(nullptr, folder->c_str(), options.get(), handler.get());
    if (FAILED(started)) return hresult_error("creating the WebView2 environment", started);
    if (auto pumped = pump_until([wait] { return wait->done; }, "the WebView2 environment was being created"); !pumped)
        return pumped;
    if (FAILED(wait->code) || !wait->created)
        return hresult_error("creating the WebView2 environment", FAILED(wait->code) ? wait->code : E_POINTER);
    environment_ = std::move(wait->created);
    return {};
}

result<void> win32_backend::create_window_impl(const window_spec& request) {
    const auto& description = request.description;
    // Before the first WebView2 call: a start that fails is what the log is for.
    if (auto folder = data_folder(request.identifier)) start_support_log(*folder, request.client_version);
    if (auto ready = ensure_environment(request.identifier); !ready) return ready;

    auto created = create_native_window(request);
    if (!created) return std::move(created).error_value();
    (*created)->request = request;
    // The window stays hidden until its web view is ready, so it cannot be closed
    // while the set-up below waits for WebView2.
    if (auto attached = attach_webview(description.label, description.start_url.href()); !attached) {
        if (auto* entry = find(description.label)) DestroyWindow(entry->hwnd);
        return attached;
    }
    auto* entry = find(description.label);
    if (!entry)
        return make_error(error_code::unavailable,
                          "the window '" + description.label + "' was closed while it was being created");
    show_window(*entry, description.maximized);
    return {};
}

result<void> win32_backend::attach_webview(const std::string& label, const std::string& address) {
    auto wait = std::make_shared<creation_wait<ICoreWebView2Controller>>();
    auto handler = completion_into<controller_created_callback>(wait);
    const HRESULT started = environment_->CreateCoreWebView2Controller(find(label)->hwnd, handler.get());
    if (FAILED(started)) return hresult_error("creating the web view of window '" + label + "'", started);
    if (auto pumped = pump_until([wait] { return wait->done; }, "the web view was being created"); !pumped) {
        // Should the controller still arrive, it is closed rather than left running.
        if (wait->created) wait->created->Close();
        return pumped;
    }
    if (FAILED(wait->code) || !wait->created)
        return hresult_error("creating the web view of window '" + label + "'",
                             FAILED(wait->code) ? wait->code : E_POINTER);

    auto* entry = find(label);
    if (!entry) {
        wait->created->Close();
        return make_error(error_code::unavailable, "the window '" + label + "' was closed while it was being created");
    }
    entry->controller = std::move(wait->created);
    entry->environment = environment_.get();
    if (const HRESULT got = entry->controller->get_CoreWebView2(entry->webview.put()); FAILED(got))
        return hresult_error("reaching the web view of window '" + label + "'", got);
    resize_webview(*entry);

    com_ptr<ICoreWebView2Settings> settings;
    // Like the Linux backend's web views: no developer tools. Page calls come as web
    // messages, which are on by default; said here so that nothing turns them off.
    if (SUCCEEDED(entry->webview->get_Settings(settings.put())) && settings) {
        settings->put_AreDevToolsEnabled(FALSE);
        settings->put_IsWebMessageEnabled(TRUE);
    }
    turn_browser_chrome_off(entry->webview.get());

    const com_ptr<ICoreWebView2> webview = entry->webview;
    const window_spec request = entry->request;
    if (auto added = add_document_scripts(webview.get(), request); !added) return added;
    entry = find(label);
    if (!entry) return make_error(error_code::unavailable, "the window '" + label + "' was closed while it was being created");
    // Every handler is in place before the first navigation.
    carry_page_calls(webview.get(), entry->hwnd, page_calls_of(label));
    recover_from_process_failures(entry->hwnd, webview.get(), environment_.get(), *this,
                                  request.description.start_url.href(),
                                  [this, label](const std::string& come_back_to, bool environment_died) {
                                      return replace_webview(label, come_back_to, environment_died);
                                  });
    show_offline_page_on_failure(webview.get(), request.description.start_url.href());
    const HWND window = entry->hwnd;
    send_new_windows_to_browser(webview.get(), *this, window);
    keep_navigations_on_the_game(webview.get(), *this, window, request.description.start_url);
    handle_player_keys(window, entry->controller.get());
    keep_zoom_across_reloads(window, entry->controller.get());
    trim_context_menus(webview.get());
    hide_page_while_minimized(window, entry->controller.get());
    follow_page_fullscreen(webview.get(), *this, label);
    if (auto folder = data_folder(request.identifier)) {
        answer_permission_requests(webview.get(), window, *this, request.description.start_url,
                                   path_in(*folder, permission_answers_file_name));
    }
    save_downloads_in_the_downloads_folder(webview.get(), window, request.description.start_url);

    const HRESULT navigated = webview->Navigate(widen(address).c_str());
    if (FAILED(navigated)) return hresult_error("opening " + address, navigated);
    return {};
}

result<void> win32_backend::add_document_scripts(ICoreWebView2* webview, const window_spec& request) {
    // The host's API first, in every frame; then the window's own scripts, in order.
    std::vector<std::wstring> scripts;
    for (const auto& source : request.global_api_scripts)
        scripts.push_back(script_text({source, script_frames::all_frames}));
    for (const auto& script : request.description.scripts) scripts.push_back(script_text(script));
    // Keeps drops from replacing the game and other sites' frames from starting downloads
    // (there are no isolated script worlds here), and tells the host which navigation is a
    // clicked link.
    scripts.push_back(drop_guard_document_script() + download_guard_document_script() + std::wstring(link_note_script));

    auto wait = std::make_shared<scripts_wait>();
    for (const auto& text : scripts) {
        auto handler = make_callback<script_added_callback>([wait](HRESULT code, LPCWSTR) {
            if (FAILED(code) && SUCCEEDED(wait->first_failure)) wait->first_failure = code;
            --wait->pending;
            return S_OK;
        });
        ++wait->pending;
        if (const HRESULT added = webview->AddScriptToExecuteOnDocumentCreated(text.c_str(), handler.get());
            FAILED(added)) {
            --wait->pending;
            return hresult_error("adding a document script", added);
        }
    }
    // Every script must be in place before the first document starts.
    if (auto pumped = pump_until([wait] { return wait->pending == 0; }, "document scripts were being added"); !pumped)
        return pumped;
    if (FAILED(wait->first_failure)) return hresult_error("adding a document script", wait->first_failure);
    return {};
}

result<void> win32_backend::replace_webview(const std::string& label, const std::string& address,
                                            bool environment_died) {
    auto* entry = find(label);
    if (!entry) return {};
    // A dead web view's environment is dead too; every web view of it is rebuilt in a new one.
    if (environment_died && environment_.get() == entry->environment) environment_.reset();
    const auto drop_webview = [this, &label] {
        auto* dropped = find(label);
        if (!dropped) return;
        if (dropped->controller) dropped->controller->Close();
        dropped->controller.reset();
        dropped->webview.reset();
        dropped->environment = nullptr;
    };
    drop_webview();
    const std::string identifier = entry->request.identifier;

    // One try; the window's recovery waits and tries again (rebuild_attempts).
    auto rebuilt = ensure_environment(identifier);
    if (rebuilt) rebuilt = attach_webview(label, address);
    // Closed by the player meanwhile: the application is ending anyway.
    if (!(entry = find(label))) return {};
    if (!rebuilt) {
        // Nothing half-made stays: the next try starts from a new environment.
        drop_webview();
        environment_.reset();
        return rebuilt;
    }
    resize_webview(*entry);
    if (GetForegroundWindow() == entry->hwnd) entry->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return {};
}

} // namespace shell::win32
