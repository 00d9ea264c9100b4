// Times `count` sequential calls of `once` (each returns a promise). The engine coarsens
// performance.now() to whole milliseconds, so calls are timed in blocks of ten and each
// block's mean stands for its calls (0.1 ms resolution).
window.__benchTime = async function (count, once) {
  "use strict";
  var BLOCK = 10;
  var samples = [];
  var begin = performance.now();
  for (var i = 0; i < count; i += BLOCK) {
    var start = performance.now();
    for (var j = 0; j < BLOCK; j++) await once();
    var each = (performance.now() - start) / BLOCK;
    for (var k = 0; k < BLOCK; k++) samples.push(each);
  }
  var sorted = samples.slice().sort(function (a, b) { return a - b; });
  function percentile(p) { return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]; }
  return { calls: samples.length, mean_ms: (performance.now() - begin) / samples.length,
           median_ms: percentile(0.5), p99_ms: percentile(0.99) };
};
