// The loader's exports and the environment: what the executable reaches first.

#include <windows.h>

#include <algorithm>
#include <vector>

#include "stand_in_browser_features.hpp"
#include "stand_in_browser_process.hpp"
#include "stand_in_events.hpp"
#include "stand_in_controller.hpp"
#include "stand_in_import_watch.hpp"
#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_switches.hpp"

namespace stand_in {

namespace {
struct environment_tag { static constexpr const char* name = "ICoreWebView2Environment15"; };
struct exited_args_tag { static constexpr const char* name = "ICoreWebView2BrowserProcessExitedEventArgs"; };

constexpr const wchar_t* stand_in_version = L"0.0.0.0 stand-in";

using controller_handler = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using environment_handler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// The real runtime refuses callers outside a single-threaded apartment.
bool in_single_threaded_apartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

// ICoreWebView2BrowserProcessExitedEventArgs: how the browser process ended, and which.
class exited_args final : public com_object<exited_args, ICoreWebView2BrowserProcessExitedEventArgs> {
public:
    exited_args() {
        install_vtable<ICoreWebView2BrowserProcessExitedEventArgsVtbl, exited_args_tag>([](auto& t) {
            t.get_BrowserProcessExitKind =
                getter<[](const exited_args&) { return COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED; }>;
            t.get_BrowserProcessId = getter<[](const exited_args&) { return static_cast<UINT32>(GetCurrentProcessId()); }>;
        });
    }
    static bool answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2BrowserProcessExitedEventArgs); }
};

class environment;
// The environments alive now, which all hear of their browser process's end. Never
// destroyed: a host may release an environment while the process ends, after this
// library's own statics are gone.
std::vector<environment*>& environments = *new std::vector<environment*>;
bool folder_held = false;

class environment final : public com_object<environment, ICoreWebView2Environment15> {
public:
    environment() {
        install_vtable<ICoreWebView2Environment15Vtbl, environment_tag>([](auto& t) {
            t.CreateCoreWebView2Controller = create_controller;
            t.get_BrowserVersionString = getter<[](const environment&) { return std::wstring(stand_in_version); }>;
            logged_event_slots<&environment::exited_, add_exited_name>(t.add_BrowserProcessExited,
                                                                        t.remove_BrowserProcessExited);
        });
        environments.push_back(this);
    }
    ~environment() {
        std::erase(environments, this);
        log("environment released");
    }

    void browser_exited() {
        log("BrowserProcessExited");
        auto args = held<exited_args>::adopt(new exited_args);
        held<ICoreWebView2Environment15> keep(get());
        exited_.raise(get(), args->get());
    }
    static constexpr char add_exited_name[] = "add_BrowserProcessExited";

    static bool answers(REFIID iid) {
        return is_one_of(iid,
             {&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2, &IID_ICoreWebView2Environment3,
              &IID_ICoreWebView2Environment4, &IID_ICoreWebView2Environment5, &IID_ICoreWebView2Environment6,
              &IID_ICoreWebView2Environment7, &IID_ICoreWebView2Environment8, &IID_ICoreWebView2Environment9,
              &IID_ICoreWebView2Environment10, &IID_ICoreWebView2Environment11, &IID_ICoreWebView2Environment12,
              &IID_ICoreWebView2Environment13, &IID_ICoreWebView2Environment14, &IID_ICoreWebView2Environment15});
    }

private:
    using self_type = ICoreWebView2Environment15;
    event_list exited_;

    static HRESULT STDMETHODCALLTYPE create_controller(self_type*, HWND parent, controller_handler* handler) {
        const bool fail = current_switches().fail_controller;
        log("CreateCoreWebView2Controller", {{"parent", reinterpret_cast<std::uintptr_t>(parent)}, {"fail", fail}});
        if (!handler) return E_POINTER;
        if (refused_off_the_ui_thread("CreateCoreWebView2Controller")) return RPC_E_WRONG_THREAD;
        if (refused_in_an_input_synchronous_call("CreateCoreWebView2Controller"))
            return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
        held<controller_handler> done(handler);
        post([done, parent, fail] {
            held<controller> created;
            HRESULT code = fail ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : controller::create(parent, created);
            log("CreateCoreWebView2Controller completed", {{"code", static_cast<unsigned long>(code)}});
            done->lpVtbl->Invoke(done.get(), code,
                                 created ? reinterpret_cast<ICoreWebView2Controller*>(created.get()) : nullptr);
        });
        return S_OK;
    }

};
} // namespace

void browser_process_failed() {
    const auto& switches = current_switches();
    folder_held = true;
    log("browser process ending", {{"folder_held_ms", switches.browser_exit_ms},
                                   {"event", switches.browser_exit_event},
                                   {"first", switches.browser_exit_first}});
    const auto exited = [event = switches.browser_exit_event] {
        folder_held = false;
        log("data folder let go");
        if (!event) return;
        // Each hears it even if it was made after the crash (a handler stays "until removed").
        std::vector<held<ICoreWebView2Environment15>> now;
        for (auto* e : environments) now.emplace_back(e->get());
        for (auto& e : now) environment::from(e.get())->browser_exited();
    };
    if (switches.browser_exit_first) exited();
    else post_after(switches.browser_exit_ms, exited);
}

bool data_folder_held() { return folder_held; }

} // namespace stand_in

using namespace stand_in;

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR folder, LPWSTR* version) {
    log("GetAvailableCoreWebView2BrowserVersionString", {{"folder", narrow(folder)}});
    if (!version) return E_POINTER;
    *version = cotask_copy(stand_in_version);
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(PCWSTR folder, PCWSTR user_data_folder,
                                                                          ICoreWebView2EnvironmentOptions* options,
                                                                          environment_handler* handler) {
    if (in_single_threaded_apartment()) note_ui_thread();
    if (refused_off_the_ui_thread("CreateCoreWebView2EnvironmentWithOptions")) return RPC_E_WRONG_THREAD;
    if (refused_in_an_input_synchronous_call("CreateCoreWebView2EnvironmentWithOptions"))
        return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    auto& switches = current_switches();
    // A scripted failure completes with ERROR_FILE_NOT_FOUND, "Could not find Edge
    // installation" in the error table of CreateCoreWebView2EnvironmentWithOptions
    // (webview2-idl page of the reference).
    const bool fail = switches.fail_environment || switches.environment_failures_to_come > 0;
    if (switches.environment_failures_to_come > 0) --switches.environment_failures_to_come;
    // A browser process still ending holds the data folder. The reference names no error
    // for a new environment on it, so the harder case: the creation fails, with the
    // table's ERROR_INVALID_STATE (its nearest case: a browser process of that folder
    // still running).
    const bool held_folder = data_folder_held();
    // ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments: switches for the
    // browser process, space-separated, as on Chromium's command line.
    std::string arguments;
    if (options) {
        LPWSTR text = nullptr;
        if (SUCCEEDED(options->lpVtbl->get_AdditionalBrowserArguments(options, &text)) && text) {
            arguments = narrow(text);
            CoTaskMemFree(text);
        }
    }
    log("CreateCoreWebView2EnvironmentWithOptions", {{"folder", narrow(folder)},
                                                     {"browser_arguments", arguments},
                                                     {"user_data_folder", narrow(user_data_folder)},
                                                     {"options", options != nullptr},
                                                     {"apartment_sta", in_single_threaded_apartment()},
                                                     {"fail", fail || held_folder},
                                                     {"folder_held", held_folder}});
    if (!handler) return E_POINTER;
    if (!in_single_threaded_apartment()) return RPC_E_CHANGED_MODE;
    if (!fail && !held_folder) take_browser_arguments(arguments);
    held<environment_handler> done(handler);
    auto complete = [done, fail, held_folder] {
        auto created = fail || held_folder ? held<environment>() : held<environment>::adopt(new environment);
        const HRESULT code = fail          ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                             : held_folder ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
                                           : S_OK;
        log("CreateCoreWebView2EnvironmentWithOptions completed", {{"code", static_cast<unsigned long>(code)}});
        done->lpVtbl->Invoke(done.get(), code,
                             created ? reinterpret_cast<ICoreWebView2Environment*>(created.get()) : nullptr);
    };
    if (switches.slow_start_ms)
        post_after(switches.slow_start_ms, complete);
    else
        post(complete);
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(environment_handler* handler) {
    return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID process_ending) {
    if (reason == DLL_PROCESS_ATTACH) {
        log("loaded");
        // The executable's imports are bound before any of its DLLs is initialized.
        watch_set_up_order();
    }
    // A process that ends with its browser still shutting down keeps running a while
    // after its window is gone.
    if (reason == DLL_PROCESS_DETACH && process_ending) {
        log("process ending", {{"linger_ms", current_switches().slow_exit_ms}});
        if (current_switches().slow_exit_ms) Sleep(current_switches().slow_exit_ms);
    }
    return TRUE;
}
