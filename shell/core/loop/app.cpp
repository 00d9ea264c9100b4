/*
 * Connects the public app and app_builder types to the runtime that does the work. The builder
 * collects a command handler and a setup routine; run_with then passes it to the nested runner,
 * which makes the runtime from context, backend and handler and runs it with the setup routine.
 */
#include "shell/app.hpp"

#include "loop/backend.hpp"
#include "loop/handles.hpp"
#include "loop/run_with.hpp"
#include "loop/runtime.hpp"

namespace shell {

app::app(std::shared_ptr<impl> running) : impl_(std::move(running)) {}

const configuration& app::config() const { return impl_->running->ctx().config; }

result<window> app::create_window(const window_description& description) {
    if (auto created = impl_->running->create_window(description); !created) return std::move(created).error_value();
    return window_handle(impl_->running, description.label);
}

// An unknown label gives an empty optional, so a handle is made only for a window the runtime
// knows at that moment.
std::optional<window> app::get_window(std::string_view label) const {
    if (!impl_->running->has_window(label)) return std::nullopt;
    return window_handle(impl_->running, std::string(label));
}

app_builder app_builder::with_defaults() {
    app_builder builder;
    // These defaults let an application run without setting either routine: the handler returns
    // false for every command and the setup succeeds.
    builder.handler_ = [](command_call) { return false; };
    builder.setup_ = [](app&) -> result<void> { return {}; };
    return builder;
}

app_builder& app_builder::set_command_handler(command_handler handler) {
    handler_ = std::move(handler);
    return *this;
}

app_builder& app_builder::setup(setup_routine routine) {
    setup_ = std::move(routine);
    return *this;
}

// Being nested lets it read the builder's private members on behalf of the free function run_with.
class app_builder::runner {
public:
    static result<int> run(const app_builder& builder, context ctx, std::unique_ptr<backend> platform) {
        if (!platform) return make_error(error_code::platform, "no platform backend is available");
        auto rt = std::make_shared<runtime>(std::move(ctx), std::move(platform), builder.handler_);
        return rt->run(builder.setup_);
    }
};

result<int> run_with(const app_builder& builder, context ctx, std::unique_ptr<backend> platform) {
    return app_builder::runner::run(builder, std::move(ctx), std::move(platform));
}

} // namespace shell
