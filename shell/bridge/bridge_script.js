// The host's global script API, defined at the start of every document:
//   window.__SHELL__.core.invoke(cmd, args) -> Promise of the command's result
// Calls travel as JSON text {id, cmd, args}; answers come back as {id, ok, result | error}.
//
// Transports, neither of them governed by the page's Content-Security-Policy:
// - WebView2: chrome.webview.postMessage(call text); answers arrive as the web view's
//   "message" events whose data is the answer text.
// - WebKitGTK: a "shell-bridge:call" DOM event on this document carrying the call text,
//   taken by the shell's script in an isolated world (which alone reaches the host and
//   adds the document's origin); answers come back as "shell-bridge:answer" events.
(function () {
  "use strict";
  if (window.__SHELL__) return;

  // Taken now, before any page script runs, so the page's own polyfills or mistakes
  // cannot break the bridge later.
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var create = Object.create;
  var freeze = Object.freeze;
  var PromiseType = Promise;
  var then = Promise.prototype.then;
  var toString = String;
  var addListener = EventTarget.prototype.addEventListener;
  var isArray = Array.isArray;
  var later = setTimeout;

  var pending = create(null);  // call id -> {resolve, reject}
  var nextId = 1;

  // Settles the call an answer names, once; anything that is not one of our answers is ignored.
  function receive(text) {
    if (typeof text !== "string") return;
    var answer;
    try {
      answer = parse(text);
    } catch (e) {
      return;
    }
    if (answer === null || typeof answer !== "object" || typeof answer.id !== "number") return;
    var call = pending[answer.id];
    if (!call) return;
    delete pending[answer.id];
    if (answer.ok === true) call.resolve(answer.result);
    else call.reject(typeof answer.error === "string" ? answer.error : "the host sent a malformed answer");
  }

  // send(text) hands one call to the host, or throws why it could not.
  var send;
  var webview = window.chrome && window.chrome.webview;
  if (webview) {
    var post = webview.postMessage;
    apply(webview.addEventListener, webview, ["message", function (event) { receive(event.data); }]);
    send = function (text) {
      // Engines before nested frames could be watched drop their calls unseen; the host
      // says by a later document script when it hears them.
      if (window.parent !== window.top && window.__SHELL_NESTED_FRAMES_HEARD__ !== true)
        throw "this engine does not pass on calls from a frame inside a frame";
      apply(post, webview, [text]);
    };
  } else {
    var doc = document;
    var dispatch = EventTarget.prototype.dispatchEvent;
    var CustomEventType = CustomEvent;
    apply(addListener, doc, ["shell-bridge:answer", function (event) { receive(event.detail); }]);
    send = function (text) {
      // The isolated side cancels the event to say it took the call; an event nobody
      // took would leave the call pending for ever.
      var event = new CustomEventType("shell-bridge:call", { detail: text, cancelable: true });
      if (apply(dispatch, doc, [event])) throw "the shell's channel is missing in this document";
    };
  }

  function invoke(cmd, args) {
    return new PromiseType(function (resolve, reject) {
      var id = nextId++;
      var text;
      try {
        text = stringify({ id: id, cmd: toString(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        reject("arguments cannot be sent: " + e);
        return;
      }
      pending[id] = { resolve: resolve, reject: reject };
      try {
        send(text);
      } catch (e) {
        if (pending[id]) {
          delete pending[id];
          reject("the host could not be reached: " + e);
        }
      }
    });
  }

  // Event listeners. The host delivers events by calling __deliver in the web view's top
  // document, and refuses to let a frame listen; the token names the document that
  // registered the listener, so a delivery meant for an earlier document in this web view
  // reaches nobody here.
  var token = (function () {
    var words = crypto.getRandomValues(new Uint32Array(4));
    var text = "";
    for (var i = 0; i < words.length; i++) text += ("0000000" + words[i].toString(16)).slice(-8);
    return text;
  })();
  var handlers = create(null);  // the page's callback number -> its function
  var nextHandler = 1;

  function listen(event, handler) {
    var number = nextHandler++;
    handlers[number] = handler;
    return apply(then, invoke("plugin:event|listen", { event: event, handler: number, token: token }), [
      function (id) {
        return function unlisten() {
          delete handlers[number];
          return invoke("plugin:event|unlisten", { event: event, eventId: id });
        };
      },
      function (e) {
        delete handlers[number];
        throw e;
      }
    ]);
  }

  // One event for this web view's listeners: the payload as JSON text, parsed afresh for
  // each listener so that every key, "__proto__" too, arrives as data and no listener
  // sees another's changes; listeners as [id, handler, token].
  function deliver(event, payloadText, listeners) {
    if (typeof payloadText !== "string" || !isArray(listeners)) return;
    for (var i = 0; i < listeners.length; i++) {
      var listener = listeners[i];
      if (!isArray(listener) || listener[2] !== token) continue;
      var handler = handlers[listener[1]];
      if (typeof handler !== "function") continue;
      try {
        handler({ event: event, id: listener[0], payload: parse(payloadText) });
      } catch (e) {
        // One failing listener leaves the others theirs, and the page still sees the error.
        later(function () { throw e; }, 0);
      }
    }
  }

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
