#pragma once
// How the GTK backend draws, picked from what the machine offers. Without a hardware GPU,
// every pixel is drawn by the CPU whichever path it takes: GTK's cairo renderer, painting
// in the client's memory rather than through XRender, and a web view that paints on the
// CPU and starts without WebKit's compositing, the lighter start and the fewest passes over
// a frame while the machine keeps up (with compositing the layers are still painted by the
// CPU, then blended again by Mesa's software rasterizer). Where a game falls behind, the
// compositing switch below hands it to compositing. Machines with a GPU keep GTK's and
// WebKit's defaults. Pure, so that it is tested without GTK.

#include <deque>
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
    // and, where it composites after all, composites only what changed in a frame.
    bool web_view_tuned_for_cpu = false;
    // The web view paints without WebKit's compositing. Off where a player picked the mode
    // with WebKit's own variables, which WebKit then reads itself.
    bool web_view_without_compositing = false;
    // Drawing on the CPU allocates a window-sized buffer every frame; kept in the heap
    // instead of fresh pages from the kernel, a frame costs far fewer page faults.
    bool keep_frame_buffers_in_heap = false;
};

rendering_choice choose_rendering(const machine_facts& machine);

// Without compositing, each frame goes from the web process to the client and back before
// the next one: cheapest in CPU while the machine keeps up, but on a busy or slow machine
// every hop waits for a core and a game falls behind the display, where compositing keeps
// its threads busy in parallel and shows more frames. Fed with the times the window
// paints, it says once when a page that animates without pause has been behind for a
// steady second, so that a game that cannot keep up is handed over in its first seconds
// (WebKit can enter compositing on a live web view, not leave it, so there is no way
// back). A steady second is behind the display as a whole and in each of its thirds: a
// page that keeps up but stalls for a moment (a collection, a loading image) has a third
// on time and keeps its mode. Nothing is measured before a page animates.
class compositing_switch {
public:
    static constexpr double steady_seconds = 1.0;  // the frames are judged over the last second
    static constexpr double pause_seconds = 0.5;   // a longer gap between frames: the page stopped
    static constexpr double least_rate = 4.0;      // fewer frames a second: not a game's animation
    static constexpr double keeping_up = 0.85;     // of the display's rate: frames keep up with it
    static constexpr int thirds = 3;               // parts of the second that must each be behind

    explicit compositing_switch(double display_hz);
    // A frame painted at `seconds` (any steady clock); true once, when compositing should start.
    bool frame_painted(double seconds);
    bool decided() const { return decided_; }

private:
    bool steadily_behind(double seconds) const;

    double display_hz_;
    std::deque<double> frames_;  // the last second's frames, and the one before them
    bool decided_ = false;
};

} // namespace shell::gtk
