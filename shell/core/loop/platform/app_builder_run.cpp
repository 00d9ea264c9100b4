#include "shell/app.hpp"

#include "loop/backend.hpp"

namespace shell {

result<int> app_builder::run(context ctx) { return run_with(std::move(ctx), make_platform_backend()); }

} // namespace shell
