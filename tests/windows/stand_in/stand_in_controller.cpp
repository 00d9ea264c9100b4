#include "stand_in_controller.hpp"

#include "stand_in_commands.hpp"
#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct controller_tag { static constexpr const char* name = "ICoreWebView2Controller4"; };

controller* owner_of(HWND hwnd) { return reinterpret_cast<controller*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void paint(HWND hwnd, controller* owner) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT area;
    GetClientRect(hwnd, &area);
    FillRect(dc, &area, reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
    if (owner) {
        const std::wstring text = L"WebView2 stand-in: " + widen(owner->view().source());
        DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK view_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    controller* owner = owner_of(hwnd);
    switch (message) {
    case WM_KEYDOWN:
        if (owner && wparam == VK_F11) {
            owner->view().page_key("F11");
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
        // Bit 29: the Alt key is down.
        if (owner && wparam == VK_RETURN && (lparam & (1 << 29))) {
            owner->view().page_key("Alt+Enter");
            return 0;
        }
        break;
    case WM_SYSCHAR:
        if (wparam == VK_RETURN) return 0;  // the page took it; no beep
        break;
    case WM_SETFOCUS:
        log("view focused");
        return 0;
    case WM_COPYDATA:
        if (owner) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            return accept_command(*owner, std::string_view(static_cast<const char*>(data->lpData), data->cbData));
        }
        return FALSE;
    case WM_PAINT:
        paint(hwnd, owner);
        return 0;
    case WM_NCDESTROY:
        if (owner) owner->window_destroyed();
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool register_view_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = view_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = view_class_name;
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
} // namespace

HRESULT controller::create(HWND parent, held<controller>& out) {
    if (!IsWindow(parent)) return E_INVALIDARG;
    if (!register_view_class()) return HRESULT_FROM_WIN32(GetLastError());
    const HWND window = CreateWindowExW(0, view_class_name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                        parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return HRESULT_FROM_WIN32(GetLastError());
    out = held<controller>::adopt(new controller(parent, window));
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(out.get()));
    return S_OK;
}

controller::controller(HWND parent, HWND window)
    : parent_(parent), window_(window), webview_(held<webview>::adopt(new webview)) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2Controller4Vtbl, controller_tag>();
        set_unknown(t);
        t.get_IsVisible = get_visible;
        t.put_IsVisible = put_visible;
        t.get_Bounds = get_bounds;
        t.put_Bounds = put_bounds;
        t.MoveFocus = move_focus;
        t.get_ParentWindow = get_parent;
        t.put_ParentWindow = put_parent;
        t.NotifyParentWindowPositionChanged = notify_position;
        t.Close = close;
        t.get_CoreWebView2 = get_webview;
        return t;
    }();
    set_vtable(&table);
    webview_->set_view(window);
}

controller::~controller() {
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

bool controller::answers(REFIID iid) {
    for (const IID* known : {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                             &IID_ICoreWebView2Controller3, &IID_ICoreWebView2Controller4})
        if (IsEqualIID(iid, *known)) return true;
    return false;
}

HRESULT controller::get_visible(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->visible_;
    return S_OK;
}

HRESULT controller::put_visible(self_type* self, BOOL value) {
    controller* c = from(self);
    log("put_IsVisible", {{"visible", value != FALSE}});
    if (!c->usable()) return invalid_state;
    c->visible_ = value != FALSE;
    ShowWindow(c->window_, c->visible_ ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT controller::get_bounds(self_type* self, RECT* value) {
    if (!value) return E_POINTER;
    *value = from(self)->bounds_;
    return S_OK;
}

HRESULT controller::put_bounds(self_type* self, RECT value) {
    controller* c = from(self);
    log("put_Bounds", {{"bounds", {value.left, value.top, value.right, value.bottom}}});
    if (!c->usable()) return invalid_state;
    c->bounds_ = value;
    MoveWindow(c->window_, value.left, value.top, value.right - value.left, value.bottom - value.top, TRUE);
    return S_OK;
}

HRESULT controller::move_focus(self_type* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    controller* c = from(self);
    log("MoveFocus", {{"reason", static_cast<int>(reason)}});
    if (!c->usable()) return invalid_state;
    SetFocus(c->window_);
    return S_OK;
}

HRESULT controller::get_parent(self_type* self, HWND* value) {
    if (!value) return E_POINTER;
    *value = from(self)->parent_;
    return S_OK;
}

HRESULT controller::put_parent(self_type* self, HWND value) {
    controller* c = from(self);
    log("put_ParentWindow");
    if (!c->usable()) return invalid_state;
    if (!IsWindow(value)) return E_INVALIDARG;
    c->parent_ = value;
    SetParent(c->window_, value);
    return S_OK;
}

HRESULT controller::notify_position(self_type* self) {
    return from(self)->usable() ? S_OK : invalid_state;
}

HRESULT controller::close(self_type* self) {
    controller* c = from(self);
    log("Close");
    c->webview_->close();
    if (c->window_) {
        const HWND window = c->window_;
        c->window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    return S_OK;
}

void controller::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED && window_) {
        const HWND window = window_;
        window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    webview_->fail_process(kind);
}

HRESULT controller::get_webview(self_type* self, ICoreWebView2** value) {
    if (!value) return E_POINTER;
    controller* c = from(self);
    *value = nullptr;
    if (c->webview_->closed()) return invalid_state;
    *value = reinterpret_cast<ICoreWebView2*>(c->webview_.share());
    return S_OK;
}

} // namespace stand_in
