#pragma once
// Running a built application on a given backend: the platform's own for app_builder::run,
// a fake one in the unit tests.

#include <memory>

#include "loop/backend.hpp"
#include "shell/app.hpp"

namespace shell {

result<int> run_with(const app_builder& builder, context ctx, std::unique_ptr<backend> platform);

} // namespace shell
