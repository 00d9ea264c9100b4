#include "gtk_sound.hpp"

void shell::feature::sound_from_the_start(engine_options& options) { options.autoplay = WEBKIT_AUTOPLAY_ALLOW; }
