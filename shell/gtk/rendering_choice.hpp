#pragma once
// How the GTK backend draws, picked from what the machine offers. Without a hardware GPU,
// GTK's GL renderer and WebKit's compositing run on Mesa's software rasterizer, which
// makes start-up slower and memory heavier than drawing on the CPU in the first place:
// GTK's cairo renderer, painting frames in the client's memory rather than through
// XRender, and a web view that never composites. Machines with a GPU keep GTK's and
// WebKit's defaults. Pure, so that it is tested without GTK.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace shell {

struct machine_facts {
    bool has_render_node = false;    // a DRM render node (/dev/dri/renderD*)
    bool has_nvidia_device = false;  // NVIDIA's own driver, which may run without a render node
    // The process's environment; only the variables named in rendering_choice.cpp matter.
    std::map<std::string, std::string> environment;
};

struct rendering_choice {
    bool gpu_less = false;
    // Variables to set before GTK starts: never one the player set.
    std::vector<std::pair<std::string, std::string>> environment;
    // The web view's hardware-acceleration policy becomes "never".
    bool web_view_never_accelerates = false;
    // Drawing on the CPU allocates a window-sized buffer every frame; kept in the heap
    // instead of fresh pages from the kernel, a frame costs far fewer page faults.
    bool keep_frame_buffers_in_heap = false;
};

rendering_choice choose_rendering(const machine_facts& machine);

} // namespace shell
