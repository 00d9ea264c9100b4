#include "shell/app.hpp"

#include "loop/backend.hpp"
#include "loop/run_with.hpp"

namespace shell {

result<int> app_builder::run(context ctx) { return run_with(*this, std::move(ctx), make_platform_backend()); }

} // namespace shell
