#pragma once
// Used by the generated context assembly, which needs a larger stack than some platforms'
// main thread gives.

#include <cstddef>

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell {

// Runs `assemble` on a new thread with the given stack size and waits for it.
// Fails when the thread cannot be started; the assembly's own error passes through.
result<context> assemble_on_thread(result<context> (*assemble)(), std::size_t stack_bytes);

} // namespace shell
