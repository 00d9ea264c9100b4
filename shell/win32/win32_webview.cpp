// Window creation: the WebView2 environment, shared by every web view of the process
// with its persistent profile in the data folder and the engine features' switches, then
// the native window, its WebView2 controller, the window's own document scripts, every
// feature of the list (features.hpp) installed on it, then the first navigation and
// showing the window.

#include <memory>

#include "features.hpp"
#include "page_policy/top_frame_script.hpp"
#include "profile/profile_folder.hpp"
#include "profile/profile_files.hpp"
#include "win32_backend.hpp"
#include "win32_com_handlers.hpp"
#include "win32_environment_options.hpp"
#include "win32_features.hpp"
#include "win32_missing_runtime.hpp"
#include "win32_profile.hpp"
#include "win32_support_log.hpp"
#include "win32_text.hpp"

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

// Hands each script to the web view (AddScriptToExecuteOnDocumentCreated); the wait
// counts those whose completion has not come.
result<std::shared_ptr<scripts_wait>> add_document_scripts(ICoreWebView2* webview,
                                                           const std::vector<std::wstring>& scripts) {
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
    return wait;
}

// The window's web view goes: closed, and let go by the window's entry.
void drop_webview(window_entry& entry) {
    if (entry.controller) entry.controller->Close();
    entry.controller.reset();
    entry.webview.reset();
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
    if (auto cookies = prepare_cookie_database(*folder); !cookies) return cookies;

    // Shared with the callback, which may come after this function has given up.
    auto wait = std::make_shared<creation_wait<ICoreWebView2Environment>>();
    auto handler = completion_into<environment_created_callback>(wait);
    feature::engine_options switches;
    feature::install_engine_features<feature::engines::win32>(switches);
    const auto options = make_environment_options(switches);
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
    // The window stays hidden until its web view is ready, so it cannot be closed
    // while the set-up below waits for WebView2.
    if (auto attached = attach_webview(request, description.start_url.href()); !attached) {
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

result<void> win32_backend::attach_webview(const window_spec& request, const std::string& address) {
    const std::string& label = request.description.label;
    const auto closed = [&label] {
        return make_error(error_code::unavailable, "the window '" + label + "' was closed while it was being created");
    };
    // A web view the window had (one whose engine's process failed) goes first.
    if (auto* had = find(label)) drop_webview(*had);
    else return closed();
    // Making the environment waits for WebView2, and the window may go meanwhile.
    if (auto ready = ensure_environment(request.identifier); !ready) return ready;
    const auto* window = find(label);
    if (!window) return closed();
    auto wait = std::make_shared<creation_wait<ICoreWebView2Controller>>();
    auto handler = completion_into<controller_created_callback>(wait);
    const HRESULT started = environment_->CreateCoreWebView2Controller(window->hwnd, handler.get());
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

    const com_ptr<ICoreWebView2> webview = entry->webview;
    auto folder = data_folder(request.identifier);
    if (!folder) return std::move(folder).error_value();
    std::vector<std::wstring> feature_scripts;
    // A new web view in this window after its engine's process failed: this set-up again,
    // from what the window was made from, in a new environment when this one died. One
    // try: the window's recovery waits and tries again (rebuild_attempts). Nothing
    // half-made stays, so the next try starts from a new environment. Done at once when
    // the window was closed meanwhile: the application is ending anyway. The environment
    // the window's web view came from (identity only) is the one a dead browser process took.
    auto made_in = std::make_shared<ICoreWebView2Environment*>(environment_.get());
    auto rebuild = [this, request, made_in](const std::string& come_back_to, bool environment_died) {
        if (environment_died && environment_.get() == *made_in) environment_.reset();
        auto rebuilt = attach_webview(request, come_back_to);
        auto* window = find(request.description.label);
        if (!window) return result<void>{};
        if (!rebuilt) {
            drop_webview(*window);
            environment_.reset();
            return rebuilt;
        }
        // Crash recovery keeps this rebuild for every later web view of the window.
        *made_in = environment_.get();
        return rebuilt;
    };
    // Every handler is in place before the first navigation.
    const feature::setup features{label,
                                  entry->hwnd,
                                  webview.get(),
                                  entry->controller.get(),
                                  *this,
                                  request.description.start_url,
                                  *folder,
                                  page_calls_of(label),
                                  std::move(rebuild),
                                  &feature_scripts,
                                  environment_.get()};
    feature::install_window_features<feature::engines::win32>(features);
    // The window's own scripts first: the host's API in every frame, then the window's in
    // order; then the features', as one script in every frame.
    std::vector<std::wstring> scripts;
    for (const auto& source : request.global_api_scripts)
        scripts.push_back(script_text({source, script_frames::all_frames}));
    for (const auto& script : request.description.scripts) scripts.push_back(script_text(script));
    std::wstring features_script;
    for (const auto& script : feature_scripts) features_script += script + L"\n";
    if (!features_script.empty()) scripts.push_back(std::move(features_script));
    auto adding = add_document_scripts(webview.get(), scripts);
    if (!adding) return std::move(adding).error_value();
    // Every script must be in place before the first document starts.
    const std::shared_ptr<scripts_wait> added = *adding;
    if (auto pumped = pump_until([added] { return added->pending == 0; }, "document scripts were being added"); !pumped)
        return pumped;
    if (FAILED(added->first_failure)) return hresult_error("adding a document script", added->first_failure);
    if (!find(label))
        return make_error(error_code::unavailable, "the window '" + label + "' was closed while it was being created");

    const HRESULT navigated = webview->Navigate(widen(address).c_str());
    if (FAILED(navigated)) return hresult_error("opening " + address, navigated);
    // A web view made again into a window in front takes the keys (the window's first is
    // made while it is hidden).
    if (auto* shown = find(label); shown && GetForegroundWindow() == shown->hwnd)
        shown->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return {};
}

} // namespace shell::win32
