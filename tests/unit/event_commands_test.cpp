// The event module through the bridge: listeners get emitted events in their own web
// view, bad arguments and the bounds refuse and change nothing, frames may emit but not
// listen, and payloads travel as JSON text.

#include <gtest/gtest.h>

#include "builtin_call.hpp"

namespace {

using nlohmann::json;
using namespace shell::testing;

// What the script the event hub ran in one web view delivers: one message
// {event, id, handler, token, payload} per listener, with the payload read from the JSON
// text the page parses.
std::vector<json> delivered(const std::string& script) {
    // The search runs from the end, so an earlier mention of the name in the script is passed
    // over. It also means that a test payload must not itself contain "__deliver(", or the last
    // match would lie inside the payload text.
    const auto start = script.rfind("__deliver(");
    const auto end = script.rfind(");");
    // A script that delivers nothing yields an empty list, not a failure, so callers can pass any
    // script through. The order check keeps the unsigned length below from wrapping.
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    // The call's arguments are put in brackets and read as one JSON array: __deliver("x", "1",
    // [[7, 3, ""]]); becomes ["x", "1", [[7, 3, ""]]]. The 10 is the length of "__deliver(".
    // Arguments that are not valid JSON make the parse throw, which fails the test.
    const auto args = json::parse("[" + script.substr(start + 10, end - start - 10) + "]");
    std::vector<json> out;
    // Argument 0 is the event name, 1 the payload text and 2 the list of [id, handler, token]
    // entries. The payload is parsed a second time here because the first parse only turned it
    // into a string; if the script held it as an object literal, get<std::string>() would throw.
    for (const auto& l : args.at(2))
        out.push_back({{"event", args.at(0)}, {"id", l.at(0)}, {"handler", l.at(1)}, {"token", l.at(2)},
                       {"payload", json::parse(args.at(1).get<std::string>())}});
    return out;
}

// All steps share one backend, and later steps count on the listeners that earlier ones left or
// removed, so their order matters. A step added in the middle must leave the same set of listeners
// behind.
TEST(EventModule, ListenersGetEmittedEventsInTheirOwnWebView) {
    with_windows(
        [](fake_backend& b) {
            // Registers a listener from the given web view and returns its id, or 0 when the
            // answer holds no unsigned number. EXPECT does not stop the test, so 0 stands for a
            // failed listen in the checks below.
            const auto listen = [&](const std::string& webview, const std::string& event, std::uint64_t handler) {
                const auto answer = call(b, "plugin:event|listen", {{"event", event}, {"handler", handler}}, webview);
                EXPECT_EQ(answer.at("ok"), true) << answer.dump();
                return answer.value("result", json()).is_number_unsigned() ? answer.at("result").get<std::uint64_t>() : 0;
            };
            // What each emit ran, as (web view, delivered message), in order.
            const auto take_deliveries = [&] {
                // Emptying scripts_run after reading makes each check see just what ran since the
                // previous one. A step that skips this call leaves its deliveries to be counted by
                // the next.
                std::vector<std::pair<std::string, json>> out;
                for (const auto& [webview, script, thread] : b.scripts_run)
                    for (auto& message : delivered(script)) out.emplace_back(webview, std::move(message));
                b.scripts_run.clear();
                return out;
            };
            using deliveries = std::vector<std::pair<std::string, json>>;
            // Builds the expected form of one entry from delivered(). The token defaults to empty
            // because that is what a listener registered without one is delivered with. Numbers
            // written here as signed still match the parsed unsigned ones, since the JSON library
            // compares them by value.
            const auto message = [](const char* event, std::uint64_t id, std::uint64_t handler, json payload,
                                    const char* token = "") {
                return json{{"event", event}, {"id", id}, {"handler", handler}, {"token", token}, {"payload", std::move(payload)}};
            };

            // "score" is heard in both web views and the chat event in "main" alone, each with a
            // different handler number, so a message sent to the wrong web view or handler cannot
            // pass as the right one. The chat name also exercises '/' and ':', which names may
            // contain.
            const auto main_score = listen("main", "score", 3);
            const auto aux_score = listen("aux", "score", 1);
            const auto main_chat = listen("main", "room/chat:v2", 4);
            EXPECT_NE(main_score, 0u);
            EXPECT_NE(main_score, aux_score);
            EXPECT_NE(aux_score, main_chat);
            EXPECT_TRUE(b.scripts_run.empty()) << "listening delivers nothing";

            // emit reaches every listener of the event, in every web view, with the payload.
            const json payload = {{"points", 5}, {"who", "Zoë \"Z\" </script>"}};
            // Each row is a command, its arguments and the expected result; emit answers null. The
            // payload mixes quotes, a non-ASCII letter and a closing script tag, the kinds of text
            // that get damaged when a value is placed in a script unescaped.
            expect_results(b, {{"plugin:event|emit", {{"event", "score"}, {"payload", payload}}, nullptr}});
            // Vectors compare in order, so this also fixes that "main", which registered first, is
            // served before "aux".
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("score", main_score, 3, payload)},
                                                     {"aux", message("score", aux_score, 1, payload)}}));
            // No payload is delivered as null.
            expect_results(b, {{"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("room/chat:v2", main_chat, 4, nullptr)}}));
            expect_results(b, {{"plugin:event|emit", {{"event", "nobody-listens"}, {"payload", 1}}, nullptr}});
            // An event without listeners is still a successful emit: the answer is null as usual
            // and no message is delivered.
            EXPECT_TRUE(take_deliveries().empty());

            // emit_to reaches the named web view's listeners only, in either target form.
            expect_results(b, {{"plugin:event|emit_to", {{"target", "aux"}, {"event", "score"}, {"payload", 7}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"aux", message("score", aux_score, 1, 7)}}));
            expect_results(b, {{"plugin:event|emit_to",
                                {{"target", {{"kind", "webview"}, {"label", "main"}}}, {"event", "score"}, {"payload", 8}},
                                nullptr}});
            // The object form names the kind of target as well as the label; here it reaches
            // "main" and leaves the "aux" listener of the same event alone.
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("score", main_score, 3, 8)}}));
            expect_results(b, {{"plugin:event|emit_to",
                                {{"target", {{"kind", "window"}, {"label", "aux"}}}, {"event", "room/chat:v2"}}, nullptr}});
            // The target exists, so the call succeeds with nothing to deliver, and the chat
            // listener in "main" must not hear it. A label that does not exist is an error
            // instead, as the refusal test below shows.
            EXPECT_TRUE(take_deliveries().empty()) << "aux has no chat listener";

            // unlisten stops one listener; the other web view's listener stays.
            expect_results(b, {{"plugin:event|unlisten", {{"event", "score"}, {"eventId", main_score}}, nullptr},
                               {"plugin:event|unlisten", {{"event", "score"}, {"eventId", main_score}}, nullptr},
                               {"plugin:event|emit", {{"event", "score"}, {"payload", 9}}, nullptr}});
            // The second unlisten repeats an id that is already gone and still answers null, so a
            // page may stop a listener twice without an error.
            EXPECT_EQ(take_deliveries(), (deliveries{{"aux", message("score", aux_score, 1, 9)}}));
            // An unlisten that names the wrong event removes nothing.
            expect_results(b, {{"plugin:event|unlisten", {{"event", "score"}, {"eventId", main_chat}}, nullptr},
                               {"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            // main_chat is a live id, but it belongs to the chat event. A listener goes only when
            // both event and id match, so the emit still reaches it.
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("room/chat:v2", main_chat, 4, nullptr)}}));

            // A new document in a web view takes that page's listeners with it.
            b.start_document("aux");
            expect_results(b, {{"plugin:event|emit", {{"event", "score"}}, nullptr},
                               {"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            // By now "score" has nobody left: its "main" listener was stopped above and its "aux"
            // listener went with the old document. The chat listener shows that a new document in
            // "aux" leaves the listeners of "main" in place.
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("room/chat:v2", main_chat, 4, nullptr)}}));
            b.start_document("main");
            expect_results(b, {{"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            EXPECT_TRUE(take_deliveries().empty());

            // Listening with the caller's own web view as target is the same as without.
            const auto own = call(b, "plugin:event|listen",
                                  {{"event", "own"}, {"handler", 2}, {"target", {{"kind", "window"}, {"label", "main"}}}});
            // The id is read from this answer further down, so a refusal has to stop here. ASSERT
            // leaves just this lambda, not the code that called it.
            ASSERT_EQ(own.at("ok"), true) << own.dump();
            expect_results(b, {{"plugin:event|emit", {{"event", "own"}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("own", own.at("result").get<std::uint64_t>(), 2, nullptr)}}));

            // The registering document's token travels with each delivery, for the page to check.
            const auto tokened = call(b, "plugin:event|listen", {{"event", "tokened"}, {"handler", 6}, {"token", "a1B2c3"}});
            ASSERT_EQ(tokened.at("ok"), true) << tokened.dump();
            expect_results(b, {{"plugin:event|emit", {{"event", "tokened"}, {"payload", 1}}, nullptr}});
            EXPECT_EQ(take_deliveries(),
                      (deliveries{{"main", message("tokened", tokened.at("result").get<std::uint64_t>(), 6, 1, "a1B2c3")}}));
        },
        true);
}

TEST(EventModule, BadArgumentsAreRefusedAndRegisterNothing) {
    with_windows(
        [](fake_backend& b) {
            // The three rules are kept as strings because several rows share them. Each expected
            // error is the bare command name, a colon and the rule, so the same fault reads alike
            // in listen, unlisten, emit and emit_to.
            const std::string name_rule =
                "argument \"event\" must be a non-empty name of letters, digits, '-', '/', ':' and '_'";
            const std::string target_rule =
                "argument \"target\" must be a label or {\"kind\": \"window\" | \"webview\", \"label\": <string>}";
            const std::string token_rule = "argument \"token\" must be 1 to 64 letters and digits";
            // Apart from the first row, which lacks both event and handler and must name the event
            // first, each row has a single fault, so its message can come from that fault alone. A
            // token is refused for any quote or bracket, and at 65 characters, one over the limit.
            // A null target counts as malformed, not as missing. An unknown bare label is reported
            // as "no window or web view", while the object form names just the kind it asked for.
            expect_errors(b, {
                {"plugin:event|listen", json::object(), "listen: missing argument \"event\" (a string)"},
                {"plugin:event|listen", {{"event", "x"}}, "listen: missing argument \"handler\" (a non-negative integer)"},
                {"plugin:event|listen", {{"event", 1}, {"handler", 1}}, "listen: argument \"event\" must be a string"},
                {"plugin:event|listen", {{"event", ""}, {"handler", 1}}, "listen: " + name_rule},
                {"plugin:event|listen", {{"event", "x y"}, {"handler", 1}}, "listen: " + name_rule},
                {"plugin:event|listen", {{"event", "x.y"}, {"handler", 1}}, "listen: " + name_rule},
                {"plugin:event|listen", {{"event", "x"}, {"handler", -1}},
                 "listen: argument \"handler\" must be a non-negative integer"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1.5}},
                 "listen: argument \"handler\" must be a non-negative integer"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", "1"}},
                 "listen: argument \"handler\" must be a non-negative integer"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"target", "aux"}},
                 "listen: a page listens in its own web view \"main\" only"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"target", {{"kind", "tab"}, {"label", "main"}}}},
                 "listen: " + target_rule},
                {"plugin:event|listen", json::array({"x", 1}), "listen: arguments must be an object"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", 7}}, "listen: argument \"token\" must be a string"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", ""}}, "listen: " + token_rule},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", "ab\");alert(1);//"}}, "listen: " + token_rule},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", std::string(65, 'a')}}, "listen: " + token_rule},
                {"plugin:event|unlisten", {{"event", "x"}}, "unlisten: missing argument \"eventId\" (a non-negative integer)"},
                {"plugin:event|unlisten", {{"event", "x"}, {"eventId", "1"}},
                 "unlisten: argument \"eventId\" must be a non-negative integer"},
                {"plugin:event|unlisten", {{"event", "x!"}, {"eventId", 1}}, "unlisten: " + name_rule},
                {"plugin:event|emit", json::object(), "emit: missing argument \"event\" (a string)"},
                {"plugin:event|emit", {{"event", 5}}, "emit: argument \"event\" must be a string"},
                {"plugin:event|emit", {{"event", "<x>"}}, "emit: " + name_rule},
                {"plugin:event|emit_to", {{"event", "x"}}, "emit_to: missing argument \"target\" (a label or {\"kind\", \"label\"})"},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", "ghost"}}, "emit_to: no window or web view labelled \"ghost\""},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", {{"kind", "webview"}, {"label", "ghost"}}}},
                 "emit_to: no web view labelled \"ghost\""},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", {{"kind", "window"}}}}, "emit_to: " + target_rule},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", {{"kind", 1}, {"label", "main"}}}}, "emit_to: " + target_rule},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", 42}}, "emit_to: " + target_rule},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", nullptr}}, "emit_to: " + target_rule},
            });
            // None of the refused listens registered anything, and nothing was delivered.
            expect_results(b, {{"plugin:event|emit", {{"event", "x"}}, nullptr}});
            // The refused listens that carried a valid name all used "x", so this one emit would
            // reach any of them that had been kept by mistake.
            EXPECT_TRUE(b.scripts_run.empty());
        },
        true);
}

// The listener count carries over from one part to the next: the listener made for the 256-byte
// name is the first of the 1,000 in "main".
TEST(EventModule, BoundsOnNamesListenersAndPayloadsRefuseAndChangeNothing) {
    with_windows(
        [](fake_backend& b) {
            // Returns the whole answer so that callers can check success or the error text. The
            // event and handler may repeat: each call adds another listener, which is how the loop
            // below fills the web view.
            const auto listen = [&](const std::string& event, const std::string& webview = "main") {
                return call(b, "plugin:event|listen", {{"event", event}, {"handler", 1}}, webview);
            };
            // A call that succeeded gives an empty string, so an expected refusal that did not
            // happen shows up as a mismatch, not as an exception.
            const auto error_of = [](const json& answer) { return answer.value("error", std::string()); };

            // Names: 256 bytes are fine, one more is refused with its length.
            EXPECT_EQ(listen(std::string(256, 'n')).at("ok"), true);
            for (const char* command : {"listen", "emit", "unlisten"}) {
                SCOPED_TRACE(command);
                // One argument object serves all three commands: listen needs the handler and
                // unlisten the eventId, so the long name is the only thing wrong in each.
                const auto answer = call(b, std::string("plugin:event|") + command,
                                         {{"event", std::string(257, 'n')}, {"handler", 1}, {"eventId", 1}});
                EXPECT_EQ(error_of(answer),
                          std::string(command) + ": argument \"event\" is 257 bytes long, over the limit of 256");
            }

            // Listeners: 1,000 per web view; the next is refused, other web views are not.
            for (int i = 1; i < 1000; ++i) ASSERT_EQ(listen("many").at("ok"), true) << i;
            // The 256-byte name took one place and the loop 999, so "main" is exactly full and
            // this is the 1,001st request.
            const auto refused = listen("many");
            EXPECT_EQ(error_of(refused),
                      "listen: the web view \"main\" already has 1000 event listeners, the most it may have");
            const auto aux = listen("many", "aux");
            EXPECT_EQ(aux.at("ok"), true) << aux.dump();
            // One emit to all of them runs one script per web view, whatever their number.
            b.scripts_run.clear();
            expect_results(b, {{"plugin:event|emit", {{"event", "many"}, {"payload", "x"}}, nullptr}});
            // Two web views listen to "many", so two scripts run although 1,000 listeners are
            // served.
            ASSERT_EQ(b.scripts_run.size(), 2u);
            // It is 999 and not 1,000 because the first listener of "main" is registered under the
            // long name, not under "many".
            EXPECT_EQ(delivered(b.scripts_run[0].script).size(), 999u);
            EXPECT_EQ(delivered(b.scripts_run[1].script).size(), 1u);
            // A new document starts with none.
            b.start_document("main");
            // Success here shows that the new document freed the places. This listener and the one
            // in "aux" are also the two that the payload checks below rely on.
            EXPECT_EQ(listen("many").at("ok"), true);

            // Payloads: at most 1 MiB as delivered, where non-ASCII text travels escaped (six
            // bytes for each "é"); one over reaches nobody.
            b.scripts_run.clear();
            std::string at_limit;  // 174,762 × 6 + 2 + 2 quotes = 1,048,576 bytes
            for (int i = 0; i < 174762; ++i) at_limit += "\xC3\xA9";
            at_limit += "xx";
            const auto over_limit = at_limit + "x";
            // One more ASCII letter adds one byte as delivered, giving 1,048,577.
            const auto too_big = call(b, "plugin:event|emit", {{"event", "many"}, {"payload", over_limit}});
            EXPECT_EQ(error_of(too_big), "emit: the payload of 1048577 bytes exceeds the limit of 1048576 bytes");
            // "aux" does listen to "many", so the refusal comes from the size and not from a lack
            // of listeners.
            const auto too_big_to = call(b, "plugin:event|emit_to",
                                         {{"event", "many"}, {"target", "aux"}, {"payload", over_limit}});
            EXPECT_EQ(error_of(too_big_to), "emit_to: the payload of 1048577 bytes exceeds the limit of 1048576 bytes");
            EXPECT_TRUE(b.scripts_run.empty());
            expect_results(b, {{"plugin:event|emit", {{"event", "many"}, {"payload", at_limit}}, nullptr}});
            // A payload of exactly the limit is accepted and reaches both web views, one script
            // each.
            EXPECT_EQ(b.scripts_run.size(), 2u);
        },
        true);
}

TEST(EventModule, AFrameMayEmitButNotListen) {
    with_windows([](fake_backend& b) {
        // Sends the message by hand with the from_frame flag set. The answer must arrive before
        // call() returns, since it gives an empty string otherwise and parsing that throws.
        const auto frame_call = [&](const std::string& command, const json& args) {
            return json::parse(b.call("main", game, json{{"id", 1}, {"cmd", command}, {"args", args}}.dump(), true));
        };
        // The arguments, token included, are all valid, so being a frame is the only ground for
        // refusal.
        const auto refused = frame_call("plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", "abc"}});
        EXPECT_EQ(refused.value("error", ""), "listen: a frame cannot listen for events; listen in the top document");
        EXPECT_EQ(b.scripts_run.size(), 0u);
        // The top document's listener hears the frame's event.
        ASSERT_EQ(call(b, "plugin:event|listen", {{"event", "x"}, {"handler", 2}}).at("ok"), true);
        const auto emitted = frame_call("plugin:event|emit", {{"event", "x"}, {"payload", 1}});
        EXPECT_EQ(emitted.at("ok"), true) << emitted.dump();
        ASSERT_EQ(b.scripts_run.size(), 1u);
        const auto heard = delivered(b.scripts_run[0].script);
        // The handlers differ on purpose: 1 was the frame's and 2 is the top document's. One
        // message with handler 2 therefore proves that the refused listen left nothing behind.
        ASSERT_EQ(heard.size(), 1u) << "the frame's refused listen registered nothing";
        EXPECT_EQ(heard[0].at("handler"), 2);
    });
}

TEST(EventModule, PayloadsTravelAsJsonTextSoEveryKeyIsData) {
    with_windows([](fake_backend& b) {
        ASSERT_EQ(call(b, "plugin:event|listen", {{"event", "x"}, {"handler", 1}}).at("ok"), true);
        const auto payload = json::parse(R"({"__proto__": {"x": 1}, "y": "</script>\u2028"})");
        expect_results(b, {{"plugin:event|emit", {{"event", "x"}, {"payload", payload}}, nullptr}});
        ASSERT_EQ(b.scripts_run.size(), 1u);
        const auto& script = b.scripts_run[0].script;
        // No object literal in the script holds the page's keys: they are in a string.
        EXPECT_EQ(script.find("{\"__proto__\""), std::string::npos) << script;
        // Here the quotes carry backslashes, which is how the payload looks inside a string. The
        // expected text also relies on compact output and on "__proto__" sorting before "y".
        EXPECT_NE(script.find(R"("{\"__proto__\":{\"x\":1},)"), std::string::npos) << script;
        EXPECT_EQ(delivered(script).at(0).at("payload"), payload);
    });
}


} // namespace
