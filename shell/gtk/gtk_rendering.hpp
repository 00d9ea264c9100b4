#pragma once
// The machine's side of the rendering choice: what it offers, read before GTK starts,
// and the choice put into effect.

#include <webkit/webkit.h>

#include "rendering_choice.hpp"
#include "gtk_features.hpp"

namespace shell::gtk {

// Device nodes and environment only: no GL context is made to find out.
machine_facts read_machine_facts();

// Sets the choice's variables and allocator tuning; before gtk_init, since GTK and
// WebKit read the variables as they start.
void apply_rendering_to_process(const rendering_choice& choice);

// feature::choose_how_to_draw (features.hpp): the choice from read_machine_facts, put into
// effect for the process (apply_rendering_to_process).

// feature::apply_rendering (features.hpp): the choice's settings of a new web view; without
// compositing, it also watches the frames the view's window paints and lets compositing
// take over where they fall behind.

} // namespace shell::gtk
