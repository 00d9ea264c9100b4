#include "loop/runtime.hpp"

#include "bridge/protocol.hpp"
#include "loop/handles.hpp"
#include "shell/fatal.hpp"

namespace shell {

namespace {
std::optional<url> frontend_url(const configuration& config) {
    if (!config.frontend) return std::nullopt;
    if (const auto* u = std::get_if<url>(&*config.frontend)) return *u;
    return std::nullopt;
}

std::string not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

// The engine reports "null" for opaque origins; those never parse as a page address.
std::optional<url> page_address(const std::string& origin) {
    auto parsed = url::parse(origin);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}
} // namespace

runtime::runtime(context ctx, std::unique_ptr<backend> platform, command_handler handler)
    : context_(std::move(ctx)),
      backend_(std::move(platform)),
      handler_(std::move(handler)),
      // No served protocols: the shell serves none, and on WebView2 every "<name>.localhost"
      // is plain loopback, where any local program could answer as the shell.
      permissions_(context_.permissions, origin_context{frontend_url(context_.config), std::string(own_origin), {}}) {
    backend_->attach(this);
}

result<int> runtime::run(const setup_routine& setup) {
    std::optional<error> setup_error;
    backend_->set_instance_name(context_.config.identifier);
    const int status = backend_->run([&] {
        if (!setup) return;
        app application = app_handle(shared_from_this());
        if (auto done = setup(application); !done) {
            setup_error = std::move(done).error_value();
            backend_->quit(fatal_exit_status);
        }
    });
    if (setup_error)
        fatal("Failed to setup app: error encountered during setup hook: " + setup_error->message);
    return status;
}

result<void> runtime::create_window(const window_description& description) {
    if (has_window(description.label)) return window_already_exists(description.label);
    window_spec request{description, context_.config.identifier, context_.default_window_icon, {},
                     context_.config.version};
    if (context_.config.global_api) request.global_api_scripts = context_.global_api_scripts;
    auto created = on_loop<void>([&]() -> result<void> { return backend_->create_window(request); });
    if (!created) return created;
    std::lock_guard lock(windows_mutex_);
    windows_.emplace(description.label, description.label);  // one web view per window, same label
    return {};
}

bool runtime::has_window(std::string_view label) const {
    std::lock_guard lock(windows_mutex_);
    return windows_.find(label) != windows_.end();
}

void runtime::on_document_started(const std::string& webview_label) { event_listeners_.forget_webview(webview_label); }

void runtime::on_page_message(page_message message, reply_sender reply) {
    auto parsed = bridge::parse_call(message.body);
    if (auto* bad = std::get_if<bridge::malformed>(&parsed)) {
        reply(bridge::malformed_answer(*bad));
        return;
    }
    auto& call = std::get<bridge::call>(parsed);
    dispatch(message, call.id, std::move(call.command), std::move(call.args), reply);
}

void runtime::dispatch(const page_message& message, std::uint64_t id, std::string command, nlohmann::json args,
                       const reply_sender& reply) {
    const auto& webview_label = message.webview_label;
    const auto& origin = message.origin;
    std::string window_label;
    {
        std::lock_guard lock(windows_mutex_);
        for (const auto& [window, webview] : windows_)
            if (webview == webview_label) window_label = window;
    }
    if (window_label.empty()) {
        reply(bridge::error_answer(id, "the calling web view '" + webview_label + "' is not registered"));
        return;
    }

    const bool built_in = command.starts_with("plugin:");
    // Application commands are checked too once the permission set lists them.
    if (built_in || permissions_.has_app_command_list()) {
        const auto page = page_address(origin);
        const auto admitted = page ? permissions_.check(command, window_label, webview_label, *page) : std::nullopt;
        if (!admitted) {
            reply(bridge::error_answer(id, acl_refusal_text(command)));
            return;
        }
    }
    if (built_in) {
        const auto* function = builtins_.find(command);
        if (!function) {
            reply(bridge::error_answer(id, not_found_text(command)));
            return;
        }
        auto outcome = (*function)(builtin_call{*this, window_label, webview_label, args, message.from_frame});
        reply(outcome ? bridge::success_answer(id, *outcome) : bridge::error_answer(id, outcome.error_value().message));
        return;
    }

    // Application commands go to the handler.
    responder answer(command, [id, reply](const nlohmann::json& a) {
        reply(a.at("ok").get<bool>() ? bridge::success_answer(id, a.at("result"))
                                     : bridge::error_answer(id, a.at("error").get<std::string>()));
    });
    command_call call{command, std::move(args), webview_handle(shared_from_this(), webview_label, window_label),
                      answer, {}, origin};
    const bool handled = handler_ && handler_(std::move(call));
    if (!handled) answer.reject(not_found_text(command));
}

} // namespace shell
