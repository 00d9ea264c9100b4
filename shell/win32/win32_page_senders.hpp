#pragma once
// The documents of one web view that may send page calls, so that each answer goes
// back to the document that sent the call and to nobody else.

#include <WebView2.h>

#include <cstdint>
#include <map>

#include "win32_com.hpp"

namespace shell::win32 {

// One frame of the web view, with the number of documents it has shown so far.
struct frame_sender {
    com_ptr<ICoreWebView2Frame2> frame;
    std::uint64_t documents_seen = 0;
};

struct page_senders {
    // Counts the top-level documents; a call's answer is dropped once its document is gone.
    std::uint64_t top_documents_seen = 0;
    std::uint64_t last_frame_id = 0;
    // Frames known through FrameCreated, until the engine destroys them.
    std::map<std::uint64_t, frame_sender> frames;
    // The web view's documents were told that calls from frames inside frames reach us.
    bool nested_frames_heard = false;
};

} // namespace shell::win32
