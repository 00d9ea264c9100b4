// Quillabront: the program entry.

#include "commands.hpp"
#include "setup.hpp"
#include "shell/app.hpp"
#include "shell/fatal.hpp"

int main() {
    return shell::run_program([] {
        auto builder = shell::app_builder::with_defaults();
        builder.set_command_handler(quillabront::handle_command);
        builder.setup(quillabront::setup);
        auto context = shell::generate_context();
        const auto status = builder.run(std::move(context));
        if (!status) shell::fatal("error while running application: " + status.error_value().debug());
        return *status;
    });
}
