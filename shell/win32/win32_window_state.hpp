#pragma once
// A feature's state kept with the native window it belongs to, and let go when the window
// is destroyed, the way a GTK feature keeps its state on its widget. A window property
// finds it, and a window subclass (comctl32) lets it go with the window; one per state
// type and window. A state with after_message(message, wparam) sees each of the window's
// messages once the window's own handling is done.

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>

#include "loop/callback_guard.hpp"

namespace shell::win32 {

template <typename State>
class window_state {
public:
    // The state `window` keeps, or none.
    static std::shared_ptr<State> of(HWND window) {
        const auto* held = static_cast<std::shared_ptr<State>*>(GetPropW(window, property().c_str()));
        return held ? *held : nullptr;
    }

    // Gives `state` to `window` until the window is destroyed; false when the window
    // cannot take it.
    static bool keep(HWND window, std::shared_ptr<State> state) {
        auto* held = new std::shared_ptr<State>(std::move(state));
        const std::wstring name = property();
        if (SetPropW(window, name.c_str(), held)) {
            if (SetWindowSubclass(window, keeper, id(), reinterpret_cast<DWORD_PTR>(held))) return true;
            RemovePropW(window, name.c_str());
        }
        delete held;
        return false;
    }

private:
    // One address per state type names its subclass and its window property.
    static UINT_PTR id() {
        static const char tag = 0;
        return reinterpret_cast<UINT_PTR>(&tag);
    }

    static std::wstring property() {
        std::wstring name = L"QuillabrontWindowState";
        for (UINT_PTR rest = id(); rest != 0; rest >>= 4) name += L"0123456789abcdef"[rest & 0xf];
        return name;
    }

    static LRESULT CALLBACK keeper(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                   DWORD_PTR data) noexcept {
        if (message != WM_NCDESTROY) {
            if constexpr (requires(State& state, UINT m, WPARAM w) { state.after_message(m, w); }) {
                // Taken first: the message may destroy the window (WM_CLOSE does), and the
                // held pointer goes with its WM_NCDESTROY before this call returns.
                const auto state = *reinterpret_cast<std::shared_ptr<State>*>(data);
                const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
                run_guarded([&] { state->after_message(message, wparam); });
                return result;
            }
            return DefSubclassProc(window, message, wparam, lparam);
        }
        RemoveWindowSubclass(window, keeper, id());
        // Properties go before the window does.
        RemovePropW(window, property().c_str());
        const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
        // A task still under way keeps its own reference.
        delete reinterpret_cast<std::shared_ptr<State>*>(data);
        return result;
    }
};

} // namespace shell::win32
