// Runs at the start of every top-level document, before the page's own
// scripts. Keeps six of the game's local-storage keys backed up in cookies,
// clears the stale local-game flag, and turns F11 / Alt+Enter into the host's
// "toggle_fullscreen" command. Defines no globals.
(function () {
  "use strict";

  var MIRRORED_KEYS = ["playerId", "roomCode", "reconnectSecret", "authToken", "aa", "lowperf"];
  var BACKUP_PREFIX = "__bak_";
  var COOKIE_ATTRIBUTES = "; path=/; max-age=86400; SameSite=Lax";
  var COOKIE_REMOVAL = "=; path=/; max-age=0";

  function getCookie(name) {
    var match = document.cookie.match(new RegExp("(?:^|; )" + name + "=([^;]*)"));
    return match ? decodeURIComponent(match[1]) : null;
  }

  function setCookie(name, value) {
    document.cookie = name + "=" + encodeURIComponent(value) + COOKIE_ATTRIBUTES;
  }

  function removeCookie(name) {
    document.cookie = name + COOKIE_REMOVAL;
  }

  function isMirrored(key) {
    return MIRRORED_KEYS.indexOf(key) !== -1;
  }

  // Cookie-side work must never turn a storage call that succeeded into one
  // that throws, nor break document start.
  function quietly(work) {
    try {
      work();
    } catch (ignored) {
      // Nothing sensible to report to the page; the storage side is done.
    }
  }

  // Called after the real write succeeded. The backup must hold the value just
  // written or nothing at all: an older value left behind would later be
  // restored over the site's newer choice. That covers text that
  // encodeURIComponent rejects (unpaired surrogates) and a cookie the engine
  // silently refuses (over its size limit), which is caught by reading it back.
  function backUp(key, value) {
    var name = BACKUP_PREFIX + key;
    try {
      setCookie(name, value);
      if (getCookie(name) === String(value)) {
        return;
      }
    } catch (ignored) {
      // Fall through and drop the backup.
    }
    quietly(function () {
      removeCookie(name);
    });
  }

  // Storage can be out of reach (opaque origin, storage switched off): the
  // getter then throws. Skip the storage work and keep the key listener.
  function reachLocalStorage() {
    try {
      return window.localStorage || null;
    } catch (ignored) {
      return null;
    }
  }

  var storage = reachLocalStorage();

  // The flag's cookie needs no storage, so it goes even when storage is unreachable.
  quietly(function () {
    removeCookie("__bak_localGame");
  });

  if (storage !== null) {
    // Replaced on Storage.prototype rather than as own properties: engines
    // treat an own "setItem" on a Storage object differently (the named-property
    // setter may store it as an item; Chromium lists it among the stored keys).
    // The prototype also catches Storage.prototype.setItem.call(localStorage, ...).
    var storageMethods = Object.getPrototypeOf(storage);
    var nativeGetItem = storageMethods.getItem;
    var nativeSetItem = storageMethods.setItem;
    var nativeRemoveItem = storageMethods.removeItem;
    var ownGetItem = nativeGetItem.bind(storage);
    var ownSetItem = nativeSetItem.bind(storage);
    var ownRemoveItem = nativeRemoveItem.bind(storage);

    quietly(function () {
      ownRemoveItem("localGame");
    });

    MIRRORED_KEYS.forEach(function (key) {
      quietly(function () {
        var name = BACKUP_PREFIX + key;
        var backup;
        try {
          backup = getCookie(name);
        } catch (error) {
          // This script never writes such a value; a broken backup cannot be
          // used, so drop it instead of failing on it at every document start.
          if (error instanceof URIError) {
            removeCookie(name);
          }
          return;
        }
        if (backup !== null && ownGetItem(key) === null) {
          ownSetItem(key, backup);
        }
      });
    });

    // The wrappers hand calls on any other Storage object (sessionStorage)
    // straight to the original methods, so only localStorage is mirrored.
    storageMethods.setItem = function setItem(key, value) {
      if (this !== storage) {
        return nativeSetItem.apply(this, arguments);
      }
      // The real write comes first; its errors (quota, missing arguments)
      // reach the caller and no cookie is touched.
      ownSetItem.apply(null, arguments);
      if (isMirrored(String(key))) {
        backUp(String(key), value);
      }
    };

    storageMethods.removeItem = function removeItem(key) {
      if (this !== storage) {
        return nativeRemoveItem.apply(this, arguments);
      }
      ownRemoveItem.apply(null, arguments);
      if (isMirrored(String(key))) {
        quietly(function () {
          removeCookie(BACKUP_PREFIX + String(key));
        });
      }
    };
  }

  document.addEventListener("keydown", function (event) {
    if (event.key !== "F11" && !(event.key === "Enter" && event.altKey)) {
      return;
    }
    event.preventDefault();
    // Looked up at each press: the host may define its object after document start.
    var shell = window.__SHELL__;
    if (shell && shell.core) {
      shell.core.invoke("toggle_fullscreen");
    }
  });
})();
