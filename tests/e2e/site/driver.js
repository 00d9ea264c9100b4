// Test driver for the stand-in game pages: reports each document to the test site
// and runs the commands the test writes into /command.json, once each.
(function () {
  "use strict";
  function report(body) {
    return fetch("/__report", { method: "POST", body: JSON.stringify(body), keepalive: true });
  }
  function storage() {
    var all = {};
    for (var i = 0; i < localStorage.length; i++) {
      var key = localStorage.key(i);
      all[key] = localStorage.getItem(key);
    }
    return all;
  }
  window.__report = report;
  window.__storage = storage;

  report({
    event: "load",
    href: location.href,
    storage: storage(),
    cookie: document.cookie,
    shell: typeof window.__SHELL__,
    firstScriptSaw: window.__firstScriptSaw || null
  });

  var done = Number(sessionStorage.getItem("driverDone") || "0");
  function poll() {
    fetch("/command.json?t=" + Date.now(), { cache: "no-store" })
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (command) {
        if (!command || command.id <= done) return;
        done = command.id;
        sessionStorage.setItem("driverDone", String(done));
        return Promise.resolve()
          .then(function () { return (0, eval)(command.code); })
          .then(function (result) { return report({ event: "result", id: command.id, result: result === undefined ? null : result }); },
                function (error) { return report({ event: "result", id: command.id, error: String(error) }); });
      })
      .catch(function () {})
      .then(function () { setTimeout(poll, 100); });
  }
  poll();
})();
