#include "stand_in_import_watch.hpp"

#include <windows.h>

#include <cstring>

#include "stand_in_events.hpp"
#include "stand_in_log.hpp"

namespace stand_in {

namespace {
using set_dpi_awareness = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using co_initialize_ex = HRESULT(WINAPI*)(LPVOID, DWORD);
using create_window_ex = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                       LPVOID);

using shell_execute = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

set_dpi_awareness real_set_dpi_awareness = nullptr;
shell_execute real_shell_execute = nullptr;
co_initialize_ex real_co_initialize_ex = nullptr;
create_window_ex real_create_window_ex = nullptr;

void first_call(bool& seen, const char* function) {
    if (seen) return;
    seen = true;
    log("first call", {{"function", function}});
}

BOOL WINAPI watched_set_dpi_awareness(DPI_AWARENESS_CONTEXT context) {
    static bool seen = false;
    first_call(seen, "SetProcessDpiAwarenessContext");
    return real_set_dpi_awareness(context);
}

HRESULT WINAPI watched_co_initialize_ex(LPVOID reserved, DWORD flags) {
    static bool seen = false;
    first_call(seen, "CoInitializeEx");
    return real_co_initialize_ex(reserved, flags);
}

HWND WINAPI watched_create_window_ex(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    static bool seen = false;
    first_call(seen, "CreateWindowExW");
    return real_create_window_ex(ex_style, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}

// Nothing is started under test: what would open is logged, with whether the call was
// made inside one of the engine's event handlers (the page waits for those). ShellExecuteW
// reports success as a value greater than 32.
HINSTANCE WINAPI watched_shell_execute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT) {
    log("ShellExecuteW", {{"verb", verb ? narrow(verb) : std::string()},
                          {"file", file ? narrow(file) : std::string()},
                          {"parameters", parameters ? narrow(parameters) : std::string()},
                          {"in_event_handler", handlers_running() > 0}});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// Points the executable's import of `function` from `dll` at `replacement`; the
// address it held goes to `original`. False when the executable does not import it.
template <typename Function>
bool redirect(const char* dll, const char* function, Function replacement, Function& original) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return false;
    for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name; ++import) {
        if (_stricmp(reinterpret_cast<const char*>(base + import->Name), dll) != 0) continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
            DWORD protection = 0;
            if (!VirtualProtect(&addresses->u1.Function, sizeof(void*), PAGE_READWRITE, &protection)) return false;
            original = reinterpret_cast<Function>(addresses->u1.Function);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof(void*), protection, &protection);
            return true;
        }
    }
    return false;
}
} // namespace

void watch_set_up_order() {
    log("watching imports",
        {{"SetProcessDpiAwarenessContext",
          redirect("user32.dll", "SetProcessDpiAwarenessContext", &watched_set_dpi_awareness, real_set_dpi_awareness)},
         {"CoInitializeEx", redirect("ole32.dll", "CoInitializeEx", &watched_co_initialize_ex, real_co_initialize_ex)},
         {"CreateWindowExW",
          redirect("user32.dll", "CreateWindowExW", &watched_create_window_ex, real_create_window_ex)},
         {"ShellExecuteW", redirect("shell32.dll", "ShellExecuteW", &watched_shell_execute, real_shell_execute)}});
}

} // namespace stand_in
