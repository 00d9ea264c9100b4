#pragma once
// The controller and the web view's window: a real child window of the host's window
// that follows put_Bounds, takes the focus on MoveFocus, turns F11 and Alt+Enter into
// the page's call, and takes the driver's scripted commands (WM_COPYDATA).

#include "stand_in_webview.hpp"

namespace stand_in {

// The child window's class, by which the driver's probe finds it.
inline constexpr const wchar_t* view_class_name = L"QuillabrontStandInWebView";

class controller final : public com_object<controller, ICoreWebView2Controller4> {
public:
    // Fails when `parent` is no window to hold a child.
    static HRESULT create(HWND parent, held<controller>& out);
    static bool answers(REFIID iid);
    webview& view() { return *webview_; }
    HWND window() const { return window_; }
    // The window is gone: the controller is closed from the engine's side.
    void window_destroyed() { window_ = nullptr; }
    // A browser process dies under the web view (its window goes with it) or a renderer does.
    void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    // Input while the web view has the focus: a key going down, a side button of the mouse.
    void key_down(UINT key, LPARAM lparam, bool system);
    void side_button(int button);
    // One notch of the mouse wheel over the view, up (+1) or down (-1), Ctrl held or not.
    void wheel(int delta, bool ctrl);
    // One step of the mouse wheel with Ctrl held: up (+1) or down (-1).
    void ctrl_wheel(int delta);

private:
    using self_type = ICoreWebView2Controller4;
    controller(HWND parent, HWND window);
    ~controller();
    friend class com_object<controller, ICoreWebView2Controller4>;

    static HRESULT STDMETHODCALLTYPE put_visible(self_type* self, BOOL value);
    static HRESULT STDMETHODCALLTYPE put_bounds(self_type* self, RECT value);
    static HRESULT STDMETHODCALLTYPE move_focus(self_type* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason);
    static HRESULT STDMETHODCALLTYPE put_parent(self_type* self, HWND value);
    static HRESULT STDMETHODCALLTYPE notify_position(self_type* self);
    static HRESULT STDMETHODCALLTYPE close(self_type* self);
    static HRESULT STDMETHODCALLTYPE get_webview(self_type* self, ICoreWebView2** value);
    static HRESULT STDMETHODCALLTYPE put_zoom(self_type* self, double value);
    static HRESULT STDMETHODCALLTYPE get_zoom(self_type* self, double* value);
    static double within_zoom_range(double factor);
    void browser_does(int feature);
    // Destroys the web view's window, which no longer reaches this controller.
    void drop_window();
    // The player's zoom is set to `factor`; ZoomFactorChanged tells the host if it changed.
    void user_zoom(double factor);

    bool usable() const { return window_ && !webview_->closed(); }

    HWND parent_;
    HWND window_;
    RECT bounds_{};
    bool visible_ = true;
    // ICoreWebView2Controller::get_ZoomFactor: the host's ZoomFactor "becomes the new
    // default zoom", kept across navigations and the one Ctrl+0 returns to; the player's
    // zoom is "only for the current page and is reset on a navigation".
    double zoom_ = 1.0;
    double default_zoom_ = 1.0;
    event_list accelerator_handlers_;
    event_list zoom_handlers_;
    held<webview> webview_;
};

} // namespace stand_in
