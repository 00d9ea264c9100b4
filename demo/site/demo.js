// The demo page: shows the six kept keys and their backup cookies live, lets the player
// change them the way the game's scripts do, and shows what the client answers to a
// few calls. Tells the demo runner (through /__report) once it has everything on screen.
(function () {
  "use strict";

  var KEPT = ["playerId", "roomCode", "reconnectSecret", "authToken", "aa", "lowperf"];
  var STALE = "localGame";
  var REFRESH_MS = 500;

  // Calls made at every page start; toggle_fullscreen waits for its button.
  var CALLS = [
    { name: "plugin:app|version", kind: "built-in, granted" },
    { name: "plugin:window|is_fullscreen", kind: "built-in, granted" },
    { name: "plugin:window|set_title", args: { title: "Renamed by the page" }, kind: "built-in, not granted" },
    { name: "toggle_fullscreen", kind: "the client's own command", manual: true }
  ];

  function shell() {
    return window.__SHELL__ && window.__SHELL__.core ? window.__SHELL__.core : null;
  }

  // Settles a call into {ok: answer} or {error: text}, so refusals show like answers.
  function call(name, args) {
    var core = shell();
    if (!core) return Promise.resolve({ error: "no window.__SHELL__ in this page (not inside the client?)" });
    return core.invoke(name, args).then(function (r) { return { ok: r === undefined ? null : r }; },
                                        function (e) { return { error: String(e) }; });
  }

  function cookie(name) {
    var match = document.cookie.match(new RegExp("(?:^|; )" + name + "=([^;]*)"));
    if (!match) return null;
    try {
      return decodeURIComponent(match[1]);
    } catch (e) {
      return match[1];
    }
  }

  function cell(row, text, absent) {
    var td = row.insertCell();
    td.className = absent ? "value absent" : "value";
    td.textContent = text;
    return td;
  }

  function show(td, value) {
    td.className = value === null ? "value absent" : "value";
    td.textContent = value === null ? "(none)" : JSON.stringify(value);
  }

  function button(label, onclick) {
    var b = document.createElement("button");
    b.type = "button";
    b.textContent = label;
    b.addEventListener("click", onclick);
    return b;
  }

  var live = [];

  function buildKeyRows() {
    var body = document.getElementById("rows");
    KEPT.concat([STALE]).forEach(function (key) {
      var row = body.insertRow();
      row.insertCell().innerHTML = "<code></code>";
      row.cells[0].firstChild.textContent = key;
      var stored = cell(row, "", true);
      var backup = cell(row, "", true);
      var change = row.insertCell();
      var input = document.createElement("input");
      input.placeholder = "value";
      input.value = key === STALE ? "1" : key + "-" + Math.floor(Math.random() * 9000 + 1000);
      change.appendChild(input);
      change.appendChild(document.createTextNode(" "));
      change.appendChild(button("setItem", function () {
        localStorage.setItem(key, input.value);
        refresh();
      }));
      change.appendChild(document.createTextNode(" "));
      change.appendChild(button("removeItem", function () {
        localStorage.removeItem(key);
        refresh();
      }));
      live.push({ key: key, stored: stored, backup: backup, input: input });
    });
  }

  function snapshot() {
    var keys = {};
    var cookies = {};
    KEPT.forEach(function (key) {
      keys[key] = localStorage.getItem(key);
      cookies["__bak_" + key] = cookie("__bak_" + key);
    });
    return { keys: keys, cookies: cookies };
  }

  function refresh() {
    live.forEach(function (entry) {
      show(entry.stored, localStorage.getItem(entry.key));
      show(entry.backup, cookie("__bak_" + entry.key));
    });
    call("plugin:window|is_fullscreen").then(function (r) {
      document.getElementById("fullscreen").textContent = "error" in r ? r.error : (r.ok ? "yes" : "no");
    });
  }

  var callCells = {};

  function buildCallRows() {
    var body = document.getElementById("calls");
    CALLS.forEach(function (c) {
      var row = body.insertRow();
      row.insertCell().innerHTML = "<code></code>";
      row.cells[0].firstChild.textContent = c.name;
      row.insertCell().textContent = c.kind;
      callCells[c.name] = row.insertCell();
      callCells[c.name].textContent = c.manual ? "press the button above" : "…";
    });
  }

  function showAnswer(name, r) {
    var td = callCells[name];
    if ("error" in r) {
      td.className = "refused";
      td.textContent = "rejected: " + r.error;
    } else {
      td.className = "ok";
      td.textContent = "answered: " + JSON.stringify(r.ok);
    }
  }

  function runCalls() {
    var answers = {};
    return CALLS.filter(function (c) { return !c.manual; }).reduce(function (done, c) {
      return done.then(function () {
        return call(c.name, c.args).then(function (r) {
          answers[c.name] = r;
          showAnswer(c.name, r);
        });
      });
    }, Promise.resolve()).then(function () { return answers; });
  }

  document.getElementById("origin").textContent = location.origin;
  document.getElementById("clear").addEventListener("click", function () {
    localStorage.clear();
    refresh();
  });
  document.getElementById("fill").addEventListener("click", function () {
    live.forEach(function (entry) {
      if (KEPT.indexOf(entry.key) >= 0) localStorage.setItem(entry.key, entry.input.value);
    });
    refresh();
  });
  document.getElementById("reload").addEventListener("click", function () { location.reload(); });
  document.getElementById("again").addEventListener("click", runCalls);
  document.getElementById("toggle").addEventListener("click", function () {
    call("toggle_fullscreen").then(function (r) { showAnswer("toggle_fullscreen", r); refresh(); });
  });

  buildKeyRows();
  buildCallRows();
  refresh();
  setInterval(refresh, REFRESH_MS);

  // What the page found and got, for the runner: it waits for this before it says
  // "loaded" (and, in smoke mode, before its screenshot).
  var atStart = snapshot();
  runCalls().then(function (answers) {
    return fetch("/__report", {
      method: "POST",
      body: JSON.stringify({
        event: "demo-loaded",
        href: location.href,
        shell: typeof window.__SHELL__,
        keys: atStart.keys,
        cookies: atStart.cookies,
        rows: document.getElementById("rows").rows.length,
        calls: answers
      })
    });
  }).catch(function () {});
})();
