#pragma once
// The host's messages to a document (the top one or a frame's), as the log records them.

#include <windows.h>

#include <type_traits>

#include "stand_in_com.hpp"
#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"

namespace stand_in {

// PostWebMessageAsString, of ICoreWebView2 and of ICoreWebView2Frame2: "The message is
// delivered asynchronously. If a navigation occurs before the message is posted to the
// page, the message is discarded." `holder` is the web view or a frame: whether it still
// takes messages, the number of the document it shows, and where the log says they go.
template <typename Holder>
HRESULT post_answer(Holder& holder, LPCWSTR text) {
    if (!holder.takes_messages()) return invalid_state;
    held<std::remove_pointer_t<decltype(holder.get())>> keep(holder.get());
    post([&holder, keep, to = holder.message_address(), document = holder.document_number(),
          body = narrow(text)]() mutable {
        to["text"] = body;
        to["delivered"] = holder.takes_messages() && document == holder.document_number();
        log("answer", to);
    });
    return S_OK;
}

// PostWebMessageAsJson: recorded at once.
inline void note_json_answer(nlohmann::json to, LPCWSTR json) {
    to["json"] = narrow(json);
    log("answer as JSON", to);
}

} // namespace stand_in
