#pragma once
// A document script meant for the top document only, on an engine whose document scripts
// run in every frame (WebView2's AddScriptToExecuteOnDocumentCreated). Wrapping the text in
// a block would change what it means: its top-level let, const and class would no longer
// be the document's, and a "use strict" inside the block is no directive. Instead the
// text stays as it is, with one statement added after its directive prologue, on the
// same line (so line numbers hold): in a frame it throws at once, ending the script, and
// the error is swallowed before the frame's page or console sees it. No eval and no new
// script element, so it works under a Content-Security-Policy without 'unsafe-eval'.
//
// What the language does before the first statement still happens in a frame: the
// script's top-level declarations are made there (functions and var as the frame's
// globals, let/const/class left uninitialized), though none of its code runs. Scripts
// that keep their names inside a function, as the page start-up script does, leave
// nothing in frames.

#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

// Where the script's directive prologue ends: the offset just after its last directive
// (a string literal statement such as "use strict";), 0 when there is none.
// `needs_semicolon` says the last directive ended without one (by a line break).
struct prologue_end {
    std::size_t offset = 0;
    bool needs_semicolon = false;
    bool operator==(const prologue_end&) const = default;
};
prologue_end directive_prologue_end(std::string_view source);

// The statement that ends the script in a frame.
extern const std::string_view top_frame_guard;

// `source` with top_frame_guard added after its directive prologue.
std::string top_frame_only_script(std::string_view source);

} // namespace shell
