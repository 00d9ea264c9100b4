#include "stand_in_controller.hpp"

#include "stand_in_browser_process.hpp"

#include "stand_in_commands.hpp"
#include "stand_in_keys.hpp"
#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_request_args.hpp"

namespace stand_in {

namespace {
// What the page start-up script reacts to: F11 whatever the modifiers, and Enter with Alt
// (its keydown listener reads event.key and event.altKey alone). name is as
// stand_in_keys.cpp writes it: "Ctrl+Alt+Enter".
bool is_fullscreen_key(const std::string& name) {
    const std::string key = name.substr(name.rfind('+') == std::string::npos ? 0 : name.rfind('+') + 1);
    return key == "F11" || (key == "Enter" && name.find("Alt+") != std::string::npos);
}

struct controller_tag { static constexpr const char* name = "ICoreWebView2Controller4"; };
constexpr char zoom_added[] = "add_ZoomFactorChanged";
constexpr char accelerator_added[] = "add_AcceleratorKeyPressed";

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
    case WM_SYSKEYDOWN:
        if (owner) {
            owner->key_down(static_cast<UINT>(wparam), lparam, message == WM_SYSKEYDOWN);
            return 0;
        }
        break;
    case WM_XBUTTONDOWN:
        if (owner) owner->side_button(GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 1 : 2);
        return TRUE;
    case WM_XBUTTONUP:
        return TRUE;
    case WM_MOUSEWHEEL:
        if (owner) owner->wheel(GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? 1 : -1, (GET_KEYSTATE_WPARAM(wparam) & MK_CONTROL) != 0);
        return 0;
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
    install_vtable<ICoreWebView2Controller4Vtbl, controller_tag>([](auto& t) {
        t.get_IsVisible = getter<&controller::visible_>;
        t.put_IsVisible = put_visible;
        t.get_Bounds = getter<&controller::bounds_>;
        t.put_Bounds = put_bounds;
        t.MoveFocus = move_focus;
        t.get_ParentWindow = getter<&controller::parent_>;
        t.put_ParentWindow = put_parent;
        t.NotifyParentWindowPositionChanged = notify_position;
        t.Close = close;
        t.get_CoreWebView2 = get_webview;
        t.get_ZoomFactor = get_zoom;
        t.put_ZoomFactor = put_zoom;
        logged_event_slots<&controller::zoom_handlers_, zoom_added>(t.add_ZoomFactorChanged,
                                                                    t.remove_ZoomFactorChanged);
        logged_event_slots<&controller::accelerator_handlers_, accelerator_added>(t.add_AcceleratorKeyPressed,
                                                                                  t.remove_AcceleratorKeyPressed);
    });
    webview_->set_view(window);
    // ICoreWebView2Controller::add_ZoomFactorChanged: "When the zoom factor changes due to
    // a navigation change, the ZoomFactorChanged event runs right after the ContentLoading
    // event." Every navigation is modelled as one that drops the player's zoom (the
    // harder case of "WebView associates the last used zoom factor for each site").
    webview_->on_document([this] {
        user_zoom(default_zoom_);
        log("zoom after navigation", {{"factor", zoom_}});
    });
}

controller::~controller() {
    webview_->on_document(nullptr);
    drop_window();
}

void controller::drop_window() {
    if (!window_) return;
    const HWND window = window_;
    window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

bool controller::answers(REFIID iid) {
    return is_one_of(iid, {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
                           &IID_ICoreWebView2Controller4});
}


HRESULT controller::put_visible(self_type* self, BOOL value) {
    if (refused_off_the_ui_thread("put_IsVisible")) return RPC_E_WRONG_THREAD;
    controller* c = from(self);
    log("put_IsVisible", {{"visible", value != FALSE}});
    if (!c->usable()) return invalid_state;
    c->visible_ = value != FALSE;
    ShowWindow(c->window_, c->visible_ ? SW_SHOWNA : SW_HIDE);
    c->webview_->set_visible(c->visible_);
    return S_OK;
}


HRESULT controller::put_bounds(self_type* self, RECT value) {
    if (refused_off_the_ui_thread("put_Bounds")) return RPC_E_WRONG_THREAD;
    controller* c = from(self);
    log("put_Bounds", {{"bounds", {value.left, value.top, value.right, value.bottom}}});
    if (!c->usable()) return invalid_state;
    c->bounds_ = value;
    MoveWindow(c->window_, value.left, value.top, value.right - value.left, value.bottom - value.top, TRUE);
    return S_OK;
}

HRESULT controller::move_focus(self_type* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    if (refused_off_the_ui_thread("MoveFocus")) return RPC_E_WRONG_THREAD;
    controller* c = from(self);
    log("MoveFocus", {{"reason", static_cast<int>(reason)}});
    if (!c->usable()) return invalid_state;
    SetFocus(c->window_);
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
    if (refused_off_the_ui_thread("Close")) return RPC_E_WRONG_THREAD;
    controller* c = from(self);
    log("Close");
    c->webview_->close();
    c->drop_window();
    return S_OK;
}

void controller::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        drop_window();
        browser_process_failed();
    }
    webview_->fail_process(kind, reason);
}


// ICoreWebView2Controller::Close: "After running Close, most methods will fail and event
// handlers stop running." The reference names no error code nor which methods still
// work; the zoom's getter and setter fail with ERROR_INVALID_STATE, as the controller's
// other calls here do (the harder case: no zoom call is left working).
HRESULT controller::get_zoom(self_type* self, double* value) {
    controller* c = from(self);
    if (!value) return E_POINTER;
    if (!c->usable()) return invalid_state;
    *value = c->zoom_;
    return S_OK;
}

HRESULT controller::put_zoom(self_type* self, double value) {
    // ICoreWebView2Controller::get_ZoomFactor: "Specifying a zoomFactor less than or equal
    // to 0 is not allowed"; set this way the zoom changes at once "and no ZoomFactorChanged
    // event is triggered". A factor outside the engine's "internal supported zoom factor
    // range" is "normalized to be within the range, and a ZoomFactorChanged event is
    // triggered for the real applied zoom factor"; until then ZoomFactor reports the factor
    // asked for. The reference gives no figures for the range: Chromium's 25 % to 500 %.
    controller* c = from(self);
    log("put_ZoomFactor", {{"factor", value}});
    if (!(value > 0)) return E_INVALIDARG;
    if (!c->usable()) return invalid_state;
    c->zoom_ = value;
    c->default_zoom_ = value;
    const double applied = within_zoom_range(value);
    if (applied != value) {
        held<controller> keep(c);
        post([keep, applied] {
            controller* self_now = keep.get();
            if (!self_now->usable()) return;
            self_now->default_zoom_ = applied;
            self_now->zoom_ = applied;
            log("zoom normalized", {{"factor", applied}});
            self_now->zoom_handlers_.raise(self_now->get(), nullptr);
        });
    }
    return S_OK;
}

double controller::within_zoom_range(double factor) {
    constexpr double lowest = 0.25;
    constexpr double highest = 5.0;
    return factor < lowest ? lowest : factor > highest ? highest : factor;
}

void controller::user_zoom(double factor) {
    factor = within_zoom_range(factor);
    if (factor == zoom_) return;
    zoom_ = factor;
    log("zoom", {{"factor", zoom_}, {"default", default_zoom_}});
    held<controller> keep(this);
    zoom_handlers_.raise(get(), nullptr);
}


void controller::key_down(UINT key, LPARAM lparam, bool system) {
    if (!usable()) return;
    const key_press press{key, GetKeyState(VK_CONTROL) < 0, system || GetKeyState(VK_MENU) < 0,
                          GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0};
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN || key == VK_RWIN) return;
    const std::string name = key_name(press);
    held<controller> keep(this);
    if (is_accelerator(press)) {
        // ICoreWebView2AcceleratorKeyPressedEventArgs2::put_IsBrowserAcceleratorKeyEnabled:
        // the order is the host's event, then the browser's own keys, then the page; Handled
        // stops the key there, a browser key turned off goes on to the page. The setting
        // AreBrowserAcceleratorKeysEnabled gives the default.
        auto args = held<accelerator_key_args>::adopt(new accelerator_key_args(
            system ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, key,
            static_cast<INT>(lparam), webview_->setting_on(setting::browser_accelerator_keys)));
        {
            const input_synchronous_call during_the_handler;
            accelerator_handlers_.raise(get(), args->get());
        }
        log("AcceleratorKeyPressed", {{"key", name}, {"handled", args->handled()},
                                      {"browser_key_enabled", args->browser_key_enabled()}});
        if (args->handled() || !usable()) return;
        const browser_feature feature = feature_of(press);
        bool available = feature != browser_feature::none && args->browser_key_enabled();
        // ICoreWebView2Settings::put_IsZoomControlEnabled and put_AreDevToolsEnabled turn
        // those features off whatever the keys.
        if (feature == browser_feature::zoom_in || feature == browser_feature::zoom_out ||
            feature == browser_feature::zoom_reset)
            available = available && webview_->setting_on(setting::zoom_control);
        if (feature == browser_feature::dev_tools) available = available && webview_->setting_on(setting::dev_tools);
        // Escape leaves the page's own fullscreen. The reference does not list it among
        // the browser accelerator keys; modelled as the harder case: it is one, so turning
        // the browser's handling of it off, or marking it handled, keeps the page fullscreen.
        if (key == VK_ESCAPE && webview_->page_fullscreen() && args->browser_key_enabled()) {
            log("browser feature", {{"feature", "exit fullscreen"}});
            webview_->set_page_fullscreen(false);
            return;
        }
        if (available) {
            // A key the browser acts on is not passed to the page.
            browser_does(static_cast<int>(feature));
            return;
        }
    }
    const bool hung = webview_->hung();
    webview_->page_input("key", name);
    if (!hung && is_fullscreen_key(name)) webview_->page_key(name.c_str());
}

void controller::side_button(int button) {
    if (!usable()) return;
    // The page sees the side buttons as MouseEvent.button 3 and 4; then the browser goes
    // back or forward, with no setting to stop it (only NavigationStarting can).
    webview_->page_input("mouse button", std::to_string(button == 1 ? 3 : 4));
    webview_->history_step(button == 1 ? -1 : 1);
}

void controller::wheel(int delta, bool ctrl) {
    if (!usable()) return;
    // The page sees the wheel first (a "wheel" event); with Ctrl held the browser then zooms.
    webview_->page_input("wheel", std::string(ctrl ? "Ctrl+" : "") + (delta > 0 ? "WheelUp" : "WheelDown"));
    if (ctrl) ctrl_wheel(delta);
}

void controller::ctrl_wheel(int delta) {
    if (!usable()) return;
    // ICoreWebView2Settings::put_IsZoomControlEnabled: the user zooms with "Ctrl+mouse
    // wheel" while it is on, a zoom of the player's that raises ZoomFactorChanged; the
    // browser's step is modelled as the 10 % of its zoom keys.
    const bool zooms = webview_->setting_on(setting::zoom_control);
    log("ctrl wheel", {{"delta", delta}, {"zooms", zooms}});
    if (zooms) user_zoom(delta > 0 ? zoom_ * 1.1 : zoom_ / 1.1);
}

void controller::browser_does(int which) {
    const auto feature = static_cast<browser_feature>(which);
    log("browser feature", {{"feature", feature_name(feature)}});
    switch (feature) {
        case browser_feature::reload: webview_->browser_reload(); break;
        case browser_feature::back: webview_->history_step(-1); break;
        case browser_feature::forward: webview_->history_step(1); break;
        case browser_feature::zoom_in: user_zoom(zoom_ * 1.1); break;
        case browser_feature::zoom_out: user_zoom(zoom_ / 1.1); break;
        // "the zoom factor WebView is returned to when the user chooses Ctrl+0": the default.
        case browser_feature::zoom_reset: user_zoom(default_zoom_); log("zoom reset", {{"factor", zoom_}}); break;
        default: break;  // a dialog or pane of the browser's over the page
    }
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
