// Runs at the start of every frame's document, in the page's own world, before its
// scripts. Only the game's top document may ask for notifications, the microphone, the
// camera or the clipboard, and WebKit tells the host nothing about which frame asked: so a
// frame's call is refused here, in the frame, as the engine refuses it (NotAllowedError;
// Notification.requestPermission gives "denied"). A frame's permissions.query() reads
// "denied" for these names too. The top document is left alone.
(function () {
  "use strict";
  if (window === window.top) return;
  var refused = function () {
    return Promise.reject(new DOMException("Only the game's page may ask for this.", "NotAllowedError"));
  };
  var replace = function (owner, name, value) {
    if (owner && name in owner) {
      try { Object.defineProperty(owner, name, {value: value, configurable: false, writable: false}); } catch (e) {}
    }
  };
  if (window.MediaDevices) {
    replace(MediaDevices.prototype, "getUserMedia", function getUserMedia() { return refused(); });
    replace(MediaDevices.prototype, "getDisplayMedia", function getDisplayMedia() { return refused(); });
  }
  if (window.Notification) {
    replace(Notification, "requestPermission", function requestPermission(callback) {
      if (typeof callback === "function") setTimeout(function () { callback("denied"); }, 0);
      return Promise.resolve("denied");
    });
    try { Object.defineProperty(Notification, "permission", {get: function () { return "denied"; }}); } catch (e) {}
  }
  if (window.Clipboard) {
    replace(Clipboard.prototype, "read", function read() { return refused(); });
    replace(Clipboard.prototype, "readText", function readText() { return refused(); });
  }
  if (window.Permissions) {
    var query = Permissions.prototype.query;
    var guarded = {notifications: 1, microphone: 1, camera: 1, "clipboard-read": 1};
    replace(Permissions.prototype, "query", function (descriptor) {
      var answer = query.apply(this, arguments);
      if (!descriptor || !guarded[descriptor.name]) return answer;
      return answer.then(function (status) {
        try { Object.defineProperty(status, "state", {get: function () { return "denied"; }}); } catch (e) {}
        return status;
      });
    });
  }
})();
