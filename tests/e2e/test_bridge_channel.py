#!/usr/bin/python3
"""The bridge's channel in the real client under the game page's strict
Content-Security-Policy: calls answer, F11 works, every frame is judged by the origin
the engine gives it, and nothing a page sends or forges gets it more than that."""

import json

import harness

FOREIGN = "https://other.example:8443"
NAME = "plugin:app|name"
REFUSED = {"error": "Command %s not allowed by ACL" % NAME}


class Channel(harness.GameTest):
    def run_js(self, site, code):
        answer = site.run_js(code)
        self.assertNotIn("error", answer, "the page's code itself failed")
        return answer["result"]

    def add_frame(self, src, sandbox=None):
        self.run_js(self.site, "var f = document.createElement('iframe'); f.src = %s; %s document.body.appendChild(f); true"
                    % (json.dumps(src), "f.sandbox = %s;" % json.dumps(sandbox) if sandbox is not None else ""))

    def probe(self, site, kind):
        return site.wait_for(lambda b: b.get("event") == "probe" and b.get("kind") == kind, 40, "the %s probe" % kind)

    def test_calls_and_f11_work_under_the_pages_policy(self):
        # The policy is in force: the page may not fetch from another origin.
        blocked = self.run_js(self.site, "fetch(%s).then(function () { return 'fetched'; }, function (e) { return String(e); })"
                              % json.dumps(FOREIGN + "/frame.html"))
        self.assertNotEqual(blocked, "fetched")
        self.assertEqual(self.invoke(NAME), {"ok": "Quillabront"})
        self.assertEqual(self.invoke("plugin:window|is_fullscreen"), {"ok": False})
        self.assertEqual(self.invoke("plugin:window|close"),
                         {"error": "Command plugin:window|close not allowed by ACL"})
        self.assertEqual(self.invoke("toggle_fullscreen"), {"ok": None})
        self.session.wait_until(self.fullscreen, what="toggle_fullscreen to enter fullscreen")
        self.session.key(self.window, "F11")
        self.session.wait_until(lambda: not self.fullscreen(), what="F11 to leave fullscreen")
        self.session.key(self.window, "F11")
        self.session.wait_until(self.fullscreen, what="F11 to enter fullscreen")
        # Many calls at once each settle with their own answer.
        many = self.run_js(self.site, "Promise.all([1, 2, 3, 4, 5, 6, 7, 8].map(function (n) {"
                           " return window.__SHELL__.core.invoke('plugin:path|basename', {path: '/a/' + n + '.txt'}); }))")
        self.assertEqual(many, ["%d.txt" % n for n in range(1, 9)])
        # A call over the size limit is refused unread, and still settles as itself.
        oversized = self.run_js(self.site, harness.INVOKE % (json.dumps(NAME), "{padding: 'x'.repeat(1100000)}"))
        self.assertIn("exceeds the limit", oversized.get("error", ""), oversized)
        # Counted in the engine's own string, before its text was copied out.
        self.assertIn("message of at least 1100", oversized["error"])
        self.assertEqual(self.invoke(NAME), {"ok": "Quillabront"})

    def test_the_game_page_sees_no_handler_and_its_tampering_changes_nothing(self):
        seen = self.run_js(self.site, "({webkit: typeof window.webkit, handlers: typeof (window.webkit &&"
                           " window.webkit.messageHandlers && window.webkit.messageHandlers.shell)})")
        self.assertEqual(seen["handlers"], "undefined", seen)
        # The page replaces what the bridge and its channel use, then calls again.
        tampered = self.run_js(self.site, """
            var json = {stringify: JSON.stringify, parse: JSON.parse};
            JSON.stringify = function () { return '{"id":1,"cmd":"plugin:window|close"}'; };
            JSON.parse = function () { return {id: 1, ok: true, result: 'forged'}; };
            window.CustomEvent = function () { throw new Error('no events'); };
            EventTarget.prototype.dispatchEvent = function () { return false; };
            EventTarget.prototype.addEventListener = function () {};
            Object.defineProperty(window, 'origin', {get: function () { return 'https://evil.example'; }});
            Promise.all([window.__SHELL__.core.invoke('plugin:app|name'),
                         window.__SHELL__.core.invoke('plugin:path|basename', {path: '/x/y.z'})])
              .then(function (answers) {
                // Put back what the test driver reports with.
                JSON.stringify = json.stringify;
                JSON.parse = json.parse;
                return answers;
              })""")
        self.assertEqual(tampered, ["Quillabront", "y.z"])

    def test_frames_are_judged_by_their_own_origin(self):
        other = self.session.site(port=8443, name="other")
        self.add_frame(FOREIGN + "/probe.html?kind=foreign")
        self.add_frame("/probe.html?kind=sandboxed", sandbox="allow-scripts")

        # The foreign frame made a srcdoc frame and an about:blank frame of its own, which
        # share its origin whatever their address says.
        expected = {"foreign": FOREIGN, "sandboxed": "null", "foreign-srcdoc": FOREIGN, "foreign-blank": FOREIGN}
        for kind, origin in expected.items():
            probe = self.probe(other if kind.startswith("foreign") else self.site, kind)
            self.assertEqual(probe["origin"], origin, kind)
            self.assertEqual(probe["shell"], "object", kind)
            self.assertEqual(probe["handler"], "undefined", "%s: the handler is out of the page's reach" % kind)
            self.assertIs(probe["originClaimed"], True, "%s: the page's own idea of its origin did change" % kind)
            # The bridge, the bridge after that claim, and a raw channel event naming the
            # game's origin are all judged by the frame's own origin.
            for attempt in ["invoke", "invokeAfterOriginClaim", "raw"]:
                self.assertEqual(probe[attempt], REFUSED, "%s: %s" % (kind, attempt))
            # No frame can raise events in the game's document; the nested ones may use the
            # foreign frame's bridge, which answers as the foreign frame.
            self.assertIn("thrown", probe["topDocument"], kind)
            if kind in ("foreign-srcdoc", "foreign-blank"):
                self.assertEqual(probe["parent"], REFUSED, kind)
            else:
                self.assertIn("thrown", probe["parent"], kind)
        self.assertFalse(self.fullscreen())
        # The game page holding all of them is admitted as before.
        self.assertEqual(self.invoke(NAME), {"ok": "Quillabront"})

    def test_a_frame_may_emit_but_not_listen(self):
        self.run_js(self.site, "window.__heard = []; window.__SHELL__.event.listen('top-event', function (e) {"
                    " window.__heard.push(e.payload); }).then(function () { return true; })")
        self.add_frame("/probe.html?kind=events")
        frame = self.probe(self.site, "events")
        self.assertNotIn("failed", frame, frame)
        # Events are delivered to the top document only, so a frame's listener could never fire.
        self.assertEqual(frame["listen"], {"error": "listen: a frame cannot listen for events; listen in the top document"})
        self.assertEqual(frame["emit"], {"ok": None})
        self.assertEqual(frame["heard"], [])
        self.session.wait_until(lambda: self.run_js(self.site, "window.__heard") == [{"from": "events"}],
                                what="the game page to hear the frame's event")

    def emit_and_hear(self, payload_js):
        """Emits a payload the page builds to the page's own listener; returns what it heard."""
        return self.run_js(self.site, """
            new Promise(function (resolve) {
              window.__SHELL__.event.listen('round-trip', function (e) { resolve({heard: e.payload}); })
                .then(function () { return window.__SHELL__.event.emit('round-trip', %s); })
                .catch(function (e) { resolve({error: String(e)}); });
              setTimeout(function () { resolve({error: 'nothing heard'}); }, 10000);
            }).then(function (outcome) {
              if (!('heard' in outcome)) return outcome;
              var p = outcome.heard;
              return {keys: Object.keys(p), json: JSON.stringify(p), plainPrototype: Object.getPrototypeOf(p) === Object.prototype,
                      text: p.text};
            })""" % payload_js)

    def test_chat_text_cut_inside_an_emoji_is_emitted_with_a_replacement_character(self):
        heard = self.emit_and_hear("{text: 'hi \\ud83d', whole: '\\ud83d\\ude00', low: '\\ude00!'}")
        self.assertNotIn("error", heard, heard)
        self.assertEqual(heard["text"], "hi \ufffd")
        self.assertEqual(json.loads(heard["json"]), {"text": "hi \ufffd", "whole": "\U0001F600", "low": "\ufffd!"})

    def test_a_proto_key_in_a_payload_arrives_as_data(self):
        heard = self.emit_and_hear("JSON.parse('{\"__proto__\": {\"x\": 1}, \"y\": 2}')")
        self.assertNotIn("error", heard, heard)
        self.assertEqual(heard["keys"], ["__proto__", "y"])
        self.assertEqual(heard["json"], '{"__proto__":{"x":1},"y":2}')
        self.assertIs(heard["plainPrototype"], True)


if __name__ == "__main__":
    harness.main()
