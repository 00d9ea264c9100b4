#pragma once
// An embedded frame of the page, with a document of its own whose Source the driver names.

#include <string>

#include <nlohmann/json.hpp>

#include "stand_in_args.hpp"
#include "stand_in_events.hpp"

namespace stand_in {

class frame final : public com_object<frame, ICoreWebView2Frame8> {
public:
    // `parent`: the frame it is inside; none in the top-level document.
    frame(std::string name, std::string source, frame* parent = nullptr);
    static bool answers(REFIID iid);

    const std::string& name() const { return name_; }
    // The frame's document posts a message; the host's frame handlers receive it.
    void deliver(page_message message);
    // The frame leaves the page: Destroyed is raised, and it takes no more calls.
    void destroy();
    // A new document in the frame: ContentLoading on the frame; `error_page` when the
    // engine put its own error page there.
    void show(const std::string& source, bool error_page);
    const std::string& source() const { return source_; }
    // A frame created inside this one: ICoreWebView2Frame7::FrameCreated.
    void child_created(ICoreWebView2FrameCreatedEventArgs* args);
    // ICoreWebView2Frame3::add_PermissionRequested: raised on this frame, then on the
    // frames around it until one handles it. True when one did.
    bool raise_permission(ICoreWebView2PermissionRequestedEventArgs* args);
    // For the host's messages to the frame's document (stand_in_answers.hpp).
    bool takes_messages() const { return !destroyed_; }
    UINT64 document_number() const { return document_; }
    nlohmann::json message_address() const { return {{"to", "frame"}, {"frame", name_}, {"source", source_}}; }
    // What its log entries carry: the frame's name.
    nlohmann::json log_fields() const { return {{"frame", name_}}; }

private:
    using self_type = ICoreWebView2Frame8;
    static HRESULT STDMETHODCALLTYPE post_string(self_type* self, LPCWSTR text);
    static HRESULT STDMETHODCALLTYPE post_json(self_type* self, LPCWSTR json);

    std::string name_;
    std::string source_;
    held<ICoreWebView2Frame8> parent_;
    bool nested_ = false;
    bool destroyed_ = false;
    event_list destroyed_handlers_;
    event_list message_handlers_;
    event_list content_loading_handlers_;
    event_list child_created_handlers_;
    event_list permission_handlers_;
    UINT64 document_ = 0;
};

} // namespace stand_in
