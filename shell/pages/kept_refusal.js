// Runs at the start of the game's top document while the player's refusal of notifications
// is kept from an earlier run. WebKit reads such a refusal as unanswered ("default";
// permissions.query: "prompt") until the page has asked in that web process, against
// fingerprinting; the game's page is to read the player's answer from the start. A request
// still goes to the engine, which refuses it without a question.
(function () {
  "use strict";
  if (window !== window.top) return;
  if (window.Notification) {
    try {
      Object.defineProperty(Notification, "permission", {get: function () { return "denied"; }, configurable: true});
    } catch (e) {}
  }
  if (window.Permissions && Permissions.prototype.query) {
    var query = Permissions.prototype.query;
    try {
      Object.defineProperty(Permissions.prototype, "query", {
        configurable: true, writable: true,
        value: function (descriptor) {
          var answer = query.apply(this, arguments);
          if (!descriptor || descriptor.name !== "notifications") return answer;
          return answer.then(function (status) {
            try { Object.defineProperty(status, "state", {get: function () { return "denied"; }}); } catch (e) {}
            return status;
          });
        },
      });
    } catch (e) {}
  }
})();
