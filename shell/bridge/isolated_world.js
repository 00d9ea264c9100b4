// WebKitGTK: runs at the start of every frame's document in the shell's isolated script
// world, the only place the host's message handler exists. The page's scripts share the
// DOM with this world but none of its objects, so they can neither reach the handler nor
// change what this script sends.
//
// A call arrives as a "shell-bridge:call" event carrying the call's JSON text, raised on
// this document by the page's bridge (a frame cannot raise events in another document).
// It goes to the host with this frame's origin as the engine reports it ("null" for a
// sandboxed or otherwise opaque one) and whether it is a frame, and the answer's text goes back as a
// "shell-bridge:answer" event on the same document.
(function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var host = handlers && handlers.shell;
  if (!host) return;
  var doc = document;
  // Whether this document is a frame's, read from this world's own window objects.
  var isFrame = window !== window.top;

  function answer(text) {
    doc.dispatchEvent(new CustomEvent("shell-bridge:answer", { detail: text }));
  }

  // The id of the call this document sent, for an answer that could not name it.
  function idOf(text) {
    try {
      var call = JSON.parse(text);
      return call !== null && typeof call === "object" && typeof call.id === "number" ? call.id : null;
    } catch (e) {
      return null;
    }
  }

  doc.addEventListener("shell-bridge:call", function (event) {
    var text = event.detail;
    if (typeof text !== "string") return;
    event.preventDefault();
    // Each reply belongs to exactly this call, so the page's call settles even when the
    // host could not read the call's id (one over the size limit is refused unread).
    host.postMessage({ origin: self.origin, call: text, frame: isFrame }).then(function (reply) {
      if (typeof reply === "string" && reply.indexOf('"id":null') >= 0) {
        var parsed = JSON.parse(reply);
        if (parsed.id === null) {
          parsed.id = idOf(text);
          reply = JSON.stringify(parsed);
        }
      }
      answer(reply);
    }, function (e) {
      answer(JSON.stringify({ id: idOf(text), ok: false, error: "the host could not be reached: " + (e && e.message) }));
    });
  }, true);
})();
