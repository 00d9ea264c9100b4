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

  // The code's result is its last statement's value, as with eval; but the game page's
  // policy allows inline scripts and no eval, so an inline script compiles the code as a
  // function body that returns its last statement, and hands the function back.
  function asFunctionBody(code) {
    var text = code.replace(/[\s;]+$/, "");
    var depth = 0, last = -1;
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      if (c === "'" || c === '"' || c === "`") {
        for (i++; i < text.length && text[i] !== c; i++) if (text[i] === "\\") i++;
      } else if (c === "/" && text[i + 1] === "/") {
        while (i < text.length && text[i] !== "\n") i++;
      } else if (c === "/" && text[i + 1] === "*") {
        i = text.indexOf("*/", i + 2);
        if (i < 0) break;
        i++;
      } else if (c === "(" || c === "[" || c === "{") {
        depth++;
      } else if (c === ")" || c === "]" || c === "}") {
        depth--;
      } else if (c === ";" && depth === 0) {
        last = i;
      }
    }
    return text.slice(0, last + 1) + "\nreturn (" + text.slice(last + 1) + "\n);";
  }
  function runInline(body) {
    var settle = "__driverRun" + Math.random().toString(36).slice(2);
    var ran = null;
    window[settle] = function (f) { ran = f; };
    var script = document.createElement("script");
    script.textContent = settle + "(function () {\n" + body + "\n});";
    document.head.appendChild(script);
    script.remove();
    delete window[settle];
    return ran;
  }
  function run(code) {
    // Code whose last statement is no expression runs as it is, with no result.
    var body = runInline(asFunctionBody(code)) || runInline(code);
    if (!body) throw new Error("the command's code does not compile");
    return body();
  }

  var done = Number(sessionStorage.getItem("driverDone") || "0");
  function poll() {
    fetch("/command.json?t=" + Date.now(), { cache: "no-store" })
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (command) {
        if (!command || command.id <= done) return;
        done = command.id;
        sessionStorage.setItem("driverDone", String(done));
        return Promise.resolve()
          .then(function () { return run(command.code); })
          .then(function (result) { return report({ event: "result", id: command.id, result: result === undefined ? null : result }); },
                function (error) { return report({ event: "result", id: command.id, error: String(error) }); });
      })
      .catch(function () {})
      .then(function () { setTimeout(poll, 100); });
  }
  poll();
})();
