// Page messages into the bridge: the call reader on raw bytes, then the whole dispatch
// with the compiled-in context, from the game site, an opaque origin and a stranger.
// Every message must get exactly one answer, a JSON object whose "ok" is a boolean.
//
// The same input is read a second way, one call per line, "<command> <args>", so that
// the fuzzer reaches the commands' own argument handling without first having to
// write a whole call object:
//   plugin:event|listen {"event":"tick","handler":1}
//   plugin:event|emit {"event":"tick","payload":[1,2]}

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/protocol.hpp"
#include "commands.hpp"
#include "test_app.hpp"

namespace {

using nlohmann::json;

constexpr const char* origins[] = {"https://play.quillabront.com", "null", "https://other.example"};
constexpr std::size_t max_lines = 8;

[[noreturn]] void fail(const std::string& what, std::string_view detail) {
    std::fprintf(stderr, "bridge fuzz: %s\n  %.*s\n", what.c_str(), static_cast<int>(std::min<std::size_t>(detail.size(), 400)),
                 detail.data());
    std::abort();
}

// The program's own handler, then an echo that sends the arguments back, so that
// answers carrying whatever a page sent are serialized too.
bool handle(shell::command_call call) {
    if (call.name == "echo") {
        call.responder.resolve(call.args);
        return true;
    }
    return quillabront::handle_command(std::move(call));
}

// One answer: a JSON object with a boolean "ok", "result" when true and a string
// "error" when false, for the call's id when it has one.
void check_answer(const std::vector<std::string>& answers, const std::optional<std::uint64_t>& expected_id,
                  std::string_view body) {
    if (answers.size() != 1) fail(std::to_string(answers.size()) + " answers to one message", body);
    const json answer = json::parse(answers.front(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) fail("answer is not a JSON object: " + answers.front(), body);
    const auto ok = answer.find("ok");
    if (ok == answer.end() || !ok->is_boolean()) fail("answer has no boolean \"ok\": " + answers.front(), body);
    if (ok->get<bool>() ? !answer.contains("result") : !(answer.contains("error") && answer.at("error").is_string()))
        fail("answer has neither a result nor an error text: " + answers.front(), body);
    const auto id = answer.find("id");
    if (id == answer.end()) fail("answer has no id: " + answers.front(), body);
    const json wanted = expected_id ? json(*expected_id) : json(nullptr);
    if (*id != wanted) fail("answer id " + id->dump() + " is not " + wanted.dump(), body);
}

std::optional<std::uint64_t> id_of(std::string_view body) {
    const auto parsed = shell::bridge::parse_call(body);
    if (const auto* c = std::get_if<shell::bridge::call>(&parsed)) return c->id;
    return std::get<shell::bridge::malformed>(parsed).id;
}

// "<command> <args>" lines as call bodies. Args that are not JSON travel as a string;
// args that are JSON go in as written, so the call reader sees the fuzzer's text.
std::vector<std::string> line_calls(std::string_view input) {
    std::vector<std::string> bodies;
    while (!input.empty() && bodies.size() < max_lines) {
        const auto end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
        const auto space = line.find(' ');
        const std::string command(line.substr(0, space));
        const std::string args(space == std::string_view::npos ? std::string_view{} : line.substr(space + 1));
        const auto id = bodies.size() + 1;
        const auto dump = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
        std::string body = "{\"id\":" + std::to_string(id) + ",\"cmd\":" + dump(command);
        if (!args.empty()) body += ",\"args\":" + (json::accept(args) ? args : dump(args));
        bodies.push_back(body + "}");
    }
    return bodies;
}

// One application per input, so that nothing carries over from one input to the next.
void dispatch_all(const std::vector<std::string>& bodies) {
    std::vector<std::shared_ptr<const std::vector<std::string>>> answered;
    shell::testing::test_app app;
    app.handler = handle;
    const auto run = shell::testing::run_test_app(std::move(app), [&](shell::testing::fake_backend& b) {
        for (const char* origin : origins) {
            for (const auto& body : bodies) {
                answered.push_back(b.deliver("main", origin, body));
                check_answer(*answered.back(), id_of(body), body);
            }
        }
    });
    if (const auto failure = run.failure(); !failure.empty()) fail(failure, bodies.front());
    if (answered.size() != std::size(origins) * bodies.size()) fail("not every message was delivered", bodies.front());
    // Nothing answers a second time once the loop has ended.
    for (std::size_t i = 0; i < answered.size(); ++i)
        if (answered[i]->size() != 1) fail("a late second answer", bodies[i % bodies.size()]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The reader alone: a refusal says why, and a call written out again reads back the same.
    const auto parsed = shell::bridge::parse_call(input);
    if (const auto* bad = std::get_if<shell::bridge::malformed>(&parsed); bad && bad->reason.empty())
        fail("a refusal without a reason", input);
    if (const auto* c = std::get_if<shell::bridge::call>(&parsed)) {
        const std::string rewritten = json{{"id", c->id}, {"cmd", c->command}, {"args", c->args}}.dump();
        const auto again = shell::bridge::parse_call(rewritten);
        const auto* same = std::get_if<shell::bridge::call>(&again);
        if (!same) fail("a call written out again is refused: " + rewritten, input);
        if (same->id != c->id || same->command != c->command || same->args != c->args)
            fail("a call written out again reads differently: " + rewritten, input);
    }

    std::vector<std::string> bodies{input};
    for (auto& body : line_calls(input)) bodies.push_back(std::move(body));
    dispatch_all(bodies);
    return 0;
}
