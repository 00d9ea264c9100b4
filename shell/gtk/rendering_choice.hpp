#pragma once
// How the GTK backend draws, picked from what the machine offers. Without a hardware GPU,
// GTK's GL renderer runs on Mesa's software rasterizer, which makes start-up slower and
// memory heavier than drawing on the CPU in the first place: GTK's cairo renderer,
// painting frames in the client's memory rather than through XRender. The web view keeps
// compositing, which hands GTK finished frames; without it every frame of a game is
// painted into fresh shared memory and blended once more in the UI process, at about
// two thirds of the frame rate (for about 80 MiB less memory). Machines with a GPU keep
// GTK's and WebKit's defaults. Pure, so that it is tested without GTK.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace shell::gtk {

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
    // The web view draws 2D canvases on the CPU, where the software rasterizer is slower,
    // and composites only what changed in a frame. Whether it composites at all stays
    // WebKit's choice: it does wherever OpenGL works, if only in software, and falls back
    // to painting without compositing where it does not.
    bool web_view_tuned_for_cpu = false;
    // Drawing on the CPU allocates a window-sized buffer every frame; kept in the heap
    // instead of fresh pages from the kernel, a frame costs far fewer page faults.
    bool keep_frame_buffers_in_heap = false;
};

rendering_choice choose_rendering(const machine_facts& machine);

} // namespace shell::gtk
