#include "stand_in_frame.hpp"

#include "stand_in_answers.hpp"
#include "stand_in_args.hpp"
#include "stand_in_log.hpp"
#include "stand_in_switches.hpp"

namespace stand_in {

namespace {
struct frame_tag { static constexpr const char* name = "ICoreWebView2Frame8"; };
constexpr char destroyed_added[] = "frame.add_Destroyed";
constexpr char message_added[] = "frame.add_WebMessageReceived";
constexpr char child_created_added[] = "frame.add_FrameCreated";
constexpr char permission_added[] = "frame.add_PermissionRequested";
} // namespace

frame::frame(std::string name, std::string source, frame* parent)
    : name_(std::move(name)), source_(std::move(source)),
      parent_(parent ? held<ICoreWebView2Frame8>(parent->get()) : held<ICoreWebView2Frame8>()),
      nested_(parent != nullptr) {
    install_vtable<ICoreWebView2Frame8Vtbl, frame_tag>([](auto& t) {
        t.get_Name = getter<[](const frame& f) { return widen(f.name_); }>;
        logged_event_slots<&frame::destroyed_handlers_, destroyed_added>(t.add_Destroyed, t.remove_Destroyed);
        t.IsDestroyed = getter<&frame::destroyed_>;
        logged_event_slots<&frame::message_handlers_, message_added>(t.add_WebMessageReceived,
                                                                     t.remove_WebMessageReceived);
        event_slots<&frame::content_loading_handlers_>(t.add_ContentLoading, t.remove_ContentLoading);
        t.PostWebMessageAsString = post_string;
        t.PostWebMessageAsJson = post_json;
        logged_event_slots<&frame::child_created_handlers_, child_created_added>(t.add_FrameCreated,
                                                                                 t.remove_FrameCreated);
        logged_event_slots<&frame::permission_handlers_, permission_added>(t.add_PermissionRequested,
                                                                           t.remove_PermissionRequested);
    });
}

bool frame::answers(REFIID iid) {
    // ICoreWebView2Frame7 (nested frames' FrameCreated) came with SDK 1.0.3240.44; an older
    // runtime answers none of it nor ICoreWebView2Frame8, which derives from it.
    if (current_switches().no_frame7 && is_one_of(iid, {&IID_ICoreWebView2Frame7, &IID_ICoreWebView2Frame8}))
        return false;
    return is_one_of(iid, {&IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2, &IID_ICoreWebView2Frame3,
                           &IID_ICoreWebView2Frame4, &IID_ICoreWebView2Frame5, &IID_ICoreWebView2Frame6,
                           &IID_ICoreWebView2Frame7, &IID_ICoreWebView2Frame8});
}

void frame::deliver(page_message message) {
    log("frame message", {{"frame", name_}, {"handlers", !message_handlers_.empty()}});
    if (destroyed_) return;
    // ICoreWebView2Frame2::add_WebMessageReceived reaches the host only through a frame
    // object it was given, and a frame inside a frame is given only by
    // ICoreWebView2Frame7::FrameCreated. The reference is silent on what becomes of such a
    // frame's postMessage without it; modelled as the harder case: it is dropped unseen.
    if (nested_ && current_switches().no_frame7) {
        log("nested frame message dropped", {{"frame", name_}});
        return;
    }
    auto args = held<web_message_args>::adopt(new web_message_args(std::move(message)));
    message_handlers_.raise(get(), args->get());
}

void frame::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    log("frame destroyed", {{"frame", name_}});
    held<ICoreWebView2Frame8> keep(get());
    destroyed_handlers_.raise(get(), nullptr);
    destroyed_handlers_.clear();
    message_handlers_.clear();
    content_loading_handlers_.clear();
    permission_handlers_.clear();
    parent_.reset();
}

void frame::show(const std::string& source, bool error_page) {
    if (destroyed_) return;
    source_ = source;
    ++document_;
    log("frame document", {{"frame", name_}, {"uri", source}, {"error_page", error_page}});
    auto args = held<content_loading_args>::adopt(new content_loading_args(document_, error_page));
    content_loading_handlers_.raise(get(), args->get());
}

bool frame::raise_permission(ICoreWebView2PermissionRequestedEventArgs* args) {
    // ICoreWebView2Frame3::add_PermissionRequested: the frame's handlers come before the
    // web view's; "if the PermissionRequested event is not handled in that nested iframe,
    // the event will be raised from its nearest tracked parent CoreWebView2Frame".
    if (!destroyed_) permission_handlers_.raise(get(), args);
    BOOL handled = FALSE;
    auto* with_handled = reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs2*>(args);
    with_handled->lpVtbl->get_Handled(with_handled, &handled);
    if (handled) return true;
    return parent_ && from(parent_.get())->raise_permission(args);
}
void frame::child_created(ICoreWebView2FrameCreatedEventArgs* args) {
    // ICoreWebView2Frame7::add_FrameCreated: "Raised when a new direct descendant iframe is created."
    if (!destroyed_) child_created_handlers_.raise(get(), args);
}
HRESULT frame::post_string(self_type* self, LPCWSTR text) { return post_answer(*from(self), text); }
HRESULT frame::post_json(self_type* self, LPCWSTR json) {
    frame* f = from(self);
    note_json_answer({{"to", "frame"}, {"frame", f->name_}}, json);
    return f->destroyed_ ? invalid_state : S_OK;
}

} // namespace stand_in
