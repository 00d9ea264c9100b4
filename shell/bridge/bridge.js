// The host's global script API, defined at the start of every document:
//   window.__SHELL__.core.invoke(cmd, args) -> Promise of the command's result
// Calls travel as JSON {id, cmd, args}; answers come back as {id, ok, result | error}.
(function () {
  "use strict";
  if (window.__SHELL__) return;

  // WebView2 reaches custom schemes as http://<scheme>.localhost; WebKitGTK by scheme.
  var endpoint = window.chrome && window.chrome.webview
    ? "http://shell-ipc.localhost/"
    : "shell-ipc://localhost/";
  var nextId = 1;
  var nativeFetch = window.fetch.bind(window);
  var stringify = JSON.stringify;
  var parse = JSON.parse;

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var body;
      try {
        body = stringify({ id: nextId++, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        reject("arguments cannot be sent: " + e);
        return;
      }
      nativeFetch(endpoint, { method: "POST", body: body, headers: { "Content-Type": "text/plain" } })
        .then(function (response) { return response.text(); })
        .then(function (text) {
          var answer = parse(text);
          if (answer.ok) resolve(answer.result);
          else reject(answer.error);
        })
        .catch(function (e) { reject("the host could not be reached: " + e); });
    });
  }

  // Event listeners: the host delivers events by calling __deliver in the page.
  var handlers = {};
  var nextHandler = 1;

  function listen(event, handler) {
    var number = nextHandler++;
    handlers[number] = handler;
    return invoke("plugin:event|listen", { event: event, handler: number }).then(function (id) {
      return function unlisten() {
        delete handlers[number];
        return invoke("plugin:event|unlisten", { event: event, eventId: id });
      };
    }, function (e) {
      delete handlers[number];
      throw e;
    });
  }

  function deliver(message) {
    var handler = handlers[message.handler];
    if (typeof handler === "function") handler({ event: message.event, id: message.id, payload: message.payload });
  }

  function freeze(object) { return Object.freeze(object); }

  Object.defineProperty(window, "__SHELL__", {
    value: freeze({
      core: freeze({ invoke: invoke }),
      event: freeze({
        listen: listen,
        emit: function (event, payload) { return invoke("plugin:event|emit", { event: event, payload: payload }); }
      }),
      __deliver: deliver
    }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
