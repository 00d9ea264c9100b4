// The GTK backend's rendering choice over a table of machines.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rendering_choice.hpp"

namespace {

using environment = std::map<std::string, std::string>;

struct machine_row {
    const char* machine;
    bool render_node;
    bool nvidia;
    environment variables;
    bool gpu_less;
    environment set;  // the variables the client sets before GTK starts
    bool tuned_for_cpu;
    bool heap_frames = tuned_for_cpu;      // frame buffers kept in the heap
    bool no_compositing = tuned_for_cpu;   // the web view starts without WebKit's compositing
};

const std::pair<const std::string, std::string> cairo{"GSK_RENDERER", "cairo"};
const std::pair<const std::string, std::string> no_xrender{"CAIRO_DEBUG", "xrender-version=-1"};
const std::pair<const std::string, std::string> cpu_painting{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"};
const environment gpu_less{cairo, no_xrender, cpu_painting};

TEST(RenderingChoice, TableOfMachines) {
    const machine_row rows[] = {
        {"desktop with a GPU", true, false, {}, false, {}, false},
        {"desktop with a GPU, unrelated variables", true, false,
         {{"WEBKIT_DEBUG", "all"}, {"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}, false, {}, false},
        {"NVIDIA's driver without a render node", false, true, {}, false, {}, false},
        {"Xvfb or a VM without a GPU", false, false, {}, true, gpu_less, true},
        {"no GPU, Wayland session", false, false, {{"XDG_SESSION_TYPE", "wayland"}}, true, gpu_less, true},
        {"GPU, Mesa told to render in software", true, false, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true, gpu_less, true},
        {"GPU, LIBGL_ALWAYS_SOFTWARE=true", true, false, {{"LIBGL_ALWAYS_SOFTWARE", "true"}}, true, gpu_less, true},
        {"GPU, LIBGL_ALWAYS_SOFTWARE=YES", true, false, {{"LIBGL_ALWAYS_SOFTWARE", "YES"}}, true, gpu_less, true},
        {"GPU, LIBGL_ALWAYS_SOFTWARE=0", true, false, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false, {}, false},
        {"GPU, LIBGL_ALWAYS_SOFTWARE=false", true, false, {{"LIBGL_ALWAYS_SOFTWARE", "false"}}, false, {}, false},
        {"GPU, LIBGL_ALWAYS_SOFTWARE empty", true, false, {{"LIBGL_ALWAYS_SOFTWARE", ""}}, false, {}, false},
        {"GPU, GALLIUM_DRIVER=llvmpipe", true, false, {{"GALLIUM_DRIVER", "llvmpipe"}}, true, gpu_less, true},
        {"GPU, GALLIUM_DRIVER=softpipe", true, false, {{"GALLIUM_DRIVER", "softpipe"}}, true, gpu_less, true},
        {"NVIDIA, GALLIUM_DRIVER=LLVMpipe", false, true, {{"GALLIUM_DRIVER", "LLVMpipe"}}, true, gpu_less, true},
        {"GPU, GALLIUM_DRIVER=radeonsi", true, false, {{"GALLIUM_DRIVER", "radeonsi"}}, false, {}, false},
        {"GPU, GALLIUM_DRIVER=zink", true, false, {{"GALLIUM_DRIVER", "zink"}}, false, {}, false},
        // The player's own settings win, each over its own part.
        {"no GPU, player's GSK_RENDERER", false, false, {{"GSK_RENDERER", "opengl"}}, true, {cpu_painting}, true},
        {"no GPU, player's GSK_RENDERER=ngl", false, false, {{"GSK_RENDERER", "ngl"}}, true, {cpu_painting}, true},
        // The renderer the player named is cairo: its frames still leave XRender aside.
        {"no GPU, player's GSK_RENDERER=cairo", false, false, {{"GSK_RENDERER", "cairo"}}, true,
         {no_xrender, cpu_painting}, true},
        {"no GPU, player's GSK_RENDERER=Cairo", false, false, {{"GSK_RENDERER", "Cairo"}}, true,
         {no_xrender, cpu_painting}, true},
        {"no GPU, empty GSK_RENDERER", false, false, {{"GSK_RENDERER", ""}}, true, gpu_less, true},
        {"no GPU, player's CAIRO_DEBUG", false, false, {{"CAIRO_DEBUG", "xrender-version=0.9"}}, true,
         {cairo, cpu_painting}, true},
        {"no GPU, empty CAIRO_DEBUG", false, false, {{"CAIRO_DEBUG", ""}}, true, gpu_less, true},
        {"no GPU, player's WEBKIT_SKIA_ENABLE_CPU_RENDERING=0", false, false,
         {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}, true, {cairo, no_xrender}, true},
        // Choosing WebKit's compositing mode leaves that choice to WebKit; painting stays on the CPU.
        {"no GPU, player forces WebKit's compositing", false, false, {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}}, true,
         gpu_less, true, true, false},
        {"no GPU, player turns WebKit's compositing off", false, false, {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
         true, gpu_less, true, true, false},
        {"no GPU, player's WEBKIT_DISABLE_COMPOSITING_MODE empty", false, false,
         {{"WEBKIT_DISABLE_COMPOSITING_MODE", ""}}, true, gpu_less, true},
        {"no GPU, player's other WebKit variables", false, false,
         {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"WEBKIT_DEBUG", "all"}}, true, gpu_less, true},
        {"no GPU, every default forced back", false, false,
         {{"GSK_RENDERER", "opengl"}, {"WEBKIT_FORCE_COMPOSITING_MODE", "1"}, {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}},
         true, {}, true, true, false},
        {"GPU, player's GSK_RENDERER=cairo is left to GTK", true, false, {{"GSK_RENDERER", "cairo"}}, false, {}, false},
        {"no GPU, player's allocator tunables", false, false,
         {{"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=0"}}, true, gpu_less, true, false, true},
        {"no GPU, player's MALLOC_MMAP_THRESHOLD_", false, false, {{"MALLOC_MMAP_THRESHOLD_", "65536"}}, true, gpu_less,
         true, false, true},
        {"no GPU, other glibc tunables", false, false, {{"GLIBC_TUNABLES", "glibc.pthread.rseq=0"}}, true, gpu_less,
         true, true},
    };
    for (const auto& r : rows) {
        const auto choice = shell::gtk::choose_rendering({r.render_node, r.nvidia, r.variables});
        EXPECT_EQ(choice.gpu_less, r.gpu_less) << r.machine;
        const environment set(choice.environment.begin(), choice.environment.end());
        EXPECT_EQ(set.size(), choice.environment.size()) << r.machine << ": a variable set twice";
        EXPECT_EQ(set, r.set) << r.machine;
        EXPECT_EQ(choice.web_view_tuned_for_cpu, r.tuned_for_cpu) << r.machine;
        EXPECT_EQ(choice.keep_frame_buffers_in_heap, r.heap_frames) << r.machine;
        EXPECT_EQ(choice.web_view_without_compositing, r.no_compositing) << r.machine;
    }
}

// Frames painted at a steady rate from `from` to `to` seconds.
std::vector<double> steady(double fps, double from, double to) {
    std::vector<double> times;
    for (int i = 0; from + i / fps <= to + 1e-9; ++i) times.push_back(from + i / fps);
    return times;
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct frames_row {
    const char* page;
    double display_hz;
    std::vector<double> frames;
    double switches_at;  // the frame at which compositing takes over; negative: never
};

// Frames at `fps` from `from` to `to`, every `every`-th of them `late` seconds late: a page
// that keeps its pace but stalls now and then.
std::vector<double> stalling(double fps, double from, double to, int every, double late) {
    std::vector<double> times;
    double t = from;
    for (int i = 1; t <= to + 1e-9; ++i) {
        times.push_back(t);
        t += 1.0 / fps + (i % every == 0 ? late : 0.0);
    }
    return times;
}

TEST(CompositingSwitch, TableOfFramePaces) {
    // A second behind the display, as a whole and in each of its thirds, hands the page over.
    const frames_row rows[] = {
        {"a game keeping up at 60 on 60 Hz", 60, steady(60, 0, 20), -1},
        {"a game keeping up at 52 (0.87 of 60 Hz)", 60, steady(52, 0, 20), -1},
        {"a game behind at 50 on 60 Hz", 60, steady(50, 0, 20), 1.0},
        {"a game behind at 12 on 60 Hz", 60, steady(12, 0, 20), 1.0},
        {"a game behind at 5 on 60 Hz", 60, steady(5, 0, 20), 1.0},
        {"a spinner at 2 a second: no game", 60, steady(2, 0, 20), -1},
        {"a page drawn once", 60, {0.5}, -1},
        {"nothing painted", 60, {}, -1},
        {"behind, but only for 0.95 s", 60, steady(30, 0, 0.95), -1},
        {"behind for 0.9 s, a pause, 0.9 s more: each stretch too short", 60,
         joined(steady(30, 0, 0.9), steady(30, 1.5, 2.4)), -1},
        {"keeping up, then falling behind for good", 60, joined(steady(60, 0, 10), steady(30, 10 + 1.0 / 30, 20)),
         10.8},
        {"a third of a second's stumble in a game that keeps up", 60,
         joined(joined(steady(60, 0, 5), steady(20, 5.05, 5.35)), steady(60, 5.35 + 1.0 / 60, 20)), -1},
        {"a game that falls behind for a steady second", 60,
         joined(joined(steady(60, 0, 5), steady(20, 5.05, 6.1)), steady(60, 6.1 + 1.0 / 60, 20)), 5.75},
        {"a 250 ms stall in a game that keeps up", 60, joined(steady(60, 0, 5), steady(60, 5.25, 20)), -1},
        {"a 300 ms stall every 30 frames, on time between them", 60, stalling(60, 0, 20, 30, 0.3), -1},
        {"a 100 ms stall every 10 frames: behind all the time", 60, stalling(60, 0, 20, 10, 0.1), 1.1},
        {"at 50 a second on a 50 Hz display", 50, steady(50, 0, 20), -1},
        {"at 100 a second on a 144 Hz display", 144, steady(100, 0, 20), 1.0},
        {"no refresh rate known: 60 Hz assumed", 0, steady(58, 0, 20), -1},
        {"no refresh rate known, behind at 30", 0, steady(30, 0, 20), 1.0},
        {"a clock that goes back starts over", 60, joined(steady(30, 10, 10.9), steady(30, 0, 0.9)), -1},
    };
    for (const auto& r : rows) {
        shell::gtk::compositing_switch rule(r.display_hz);
        double switched = -1;
        int times = 0;
        for (double t : r.frames)
            if (rule.frame_painted(t)) {
                ++times;
                switched = t;
            }
        EXPECT_LE(times, 1) << r.page << ": compositing asked for more than once";
        EXPECT_NEAR(switched, r.switches_at, 0.05) << r.page;
        EXPECT_EQ(rule.decided(), r.switches_at >= 0) << r.page;
    }
}

} // namespace
