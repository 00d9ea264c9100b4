// Runs in every frame at document start, in a script world of its own. Left alone, the
// engine opens whatever is dropped on the window (a file, a link, an image) in place of
// the game. After the page's own handlers have had the drag and the drop, this cancels
// what they left uncancelled, which stops that default; the page's handlers still get
// every drop (for them a drop now also arrives where they did not cancel the dragover).
// Text fields and file inputs keep taking drops the engine's own way.
(function () {
  "use strict";

  function carriesFiles(event) {
    var types = event.dataTransfer ? event.dataTransfer.types : [];
    return Array.prototype.indexOf.call(types, "Files") !== -1;
  }

  function takenByTheField(event) {
    var target = event.target;
    if (!target || typeof target.matches !== "function") return false;
    if (carriesFiles(event)) return target.matches("input[type=file]:enabled");
    return target.matches(":read-write");
  }

  function cancelLeftover(event) {
    if (event.defaultPrevented || takenByTheField(event)) return;
    event.preventDefault();
  }

  addEventListener("dragover", cancelLeftover);
  addEventListener("drop", cancelLeftover);
})();
