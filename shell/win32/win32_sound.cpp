#include "win32_sound.hpp"

#include "win32_environment_options.hpp"

void shell::feature::sound_from_the_start(engine_options& options) {
    win32::add_browser_argument(options, L"--autoplay-policy=no-user-gesture-required");
}
