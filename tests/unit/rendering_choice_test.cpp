// The GTK backend's rendering choice over a table of machines.

#include <gtest/gtest.h>

#include <map>
#include <string>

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
    bool heap_frames = tuned_for_cpu;  // frame buffers kept in the heap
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
        // Choosing WebKit's compositing mode leaves the whole web view to the player.
        {"no GPU, player forces WebKit's compositing", false, false, {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}}, true,
         {cairo, no_xrender}, false, true},
        {"no GPU, player turns WebKit's compositing off", false, false, {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
         true, {cairo, no_xrender}, false, true},
        {"no GPU, player's other WebKit variables", false, false,
         {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"WEBKIT_DEBUG", "all"}}, true, gpu_less, true},
        {"no GPU, every default forced back", false, false,
         {{"GSK_RENDERER", "opengl"}, {"WEBKIT_FORCE_COMPOSITING_MODE", "1"}}, true, {}, false, true},
        {"GPU, player's GSK_RENDERER=cairo is left to GTK", true, false, {{"GSK_RENDERER", "cairo"}}, false, {}, false},
        {"no GPU, player's allocator tunables", false, false,
         {{"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=0"}}, true, gpu_less, true, false},
        {"no GPU, player's MALLOC_MMAP_THRESHOLD_", false, false, {{"MALLOC_MMAP_THRESHOLD_", "65536"}}, true, gpu_less,
         true, false},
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
    }
}

} // namespace
