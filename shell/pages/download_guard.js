// Runs in every frame, in a world of the host's own. A frame of another site than the
// page around it (an advertisement) may not start downloads: a click on a link with a
// download attribute inside it does nothing. The host refuses such a frame's navigations
// to a file, and files made by another site's scripts (blob: addresses of its origin),
// itself.
(function () {
  "use strict";
  if (window === window.top) return;
  var ancestors = location.ancestorOrigins;
  var top = ancestors && ancestors.length ? ancestors[ancestors.length - 1] : null;
  if (top !== null && top === location.origin) return;
  addEventListener("click", function (event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && node.nodeType === 1 && (node.localName === "a" || node.localName === "area") &&
          node.hasAttribute("download")) {
        event.preventDefault();
        return;
      }
    }
  }, true);
})();
