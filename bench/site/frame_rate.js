// Frame rates a game would see: requestAnimationFrame callbacks per second while the
// page draws a busy 2D canvas, then a WebGL scene, each counted over MEASURE_MS after
// WARM_UP_MS. Reports to the stand-in's /__report as {event: "frame_rate", ...}.
(function () {
  "use strict";
  var WIDTH = 1280, HEIGHT = 760, RECTANGLES = 400, TRIANGLES = 1000;
  var WARM_UP_MS = 1000, MEASURE_MS = 3000;

  function report(body) {
    return fetch("/__report", { method: "POST", body: JSON.stringify(body), keepalive: true });
  }

  function newCanvas() {
    var old = document.querySelector("canvas");
    if (old) old.remove();
    var canvas = document.createElement("canvas");
    canvas.width = WIDTH;
    canvas.height = HEIGHT;
    document.body.appendChild(canvas);
    return canvas;
  }

  // Calls draw(now) every frame; resolves with the rate over the measuring window and
  // the longest frame interval in it.
  function measure(draw) {
    return new Promise(function (resolve) {
      var start = null, counting = null, frames = 0, last = null, longest = 0, began = 0;
      function frame(now) {
        draw(now);
        if (start === null) start = now;
        if (counting === null && now - start >= WARM_UP_MS) {
          counting = now;
          began = Date.now();
        }
        else if (counting !== null) {
          frames++;
          longest = Math.max(longest, now - last);
          if (now - counting >= MEASURE_MS) {
            // Wall-clock bounds, for matching the processes' CPU time from outside.
            resolve({ fps: frames * 1000 / (now - counting), frames: frames, longest_frame_ms: longest,
                      began_ms: began, ended_ms: Date.now() });
            return;
          }
        }
        last = now;
        requestAnimationFrame(frame);
      }
      requestAnimationFrame(frame);
    });
  }

  // A small deterministic generator, so every browser draws the same frames.
  function generator(seed) {
    return function () {
      seed = (seed * 1664525 + 1013904223) >>> 0;
      return seed / 4294967296;
    };
  }

  function canvas2d() {
    var context = newCanvas().getContext("2d");
    var random = generator(1);
    return measure(function () {
      context.fillStyle = "#102030";
      context.fillRect(0, 0, WIDTH, HEIGHT);
      for (var i = 0; i < RECTANGLES; i++) {
        context.fillStyle = "hsl(" + Math.floor(random() * 360) + ",70%,55%)";
        context.fillRect(random() * (WIDTH - 60), random() * (HEIGHT - 60), 10 + random() * 50, 10 + random() * 50);
      }
    });
  }

  var VERTEX = "attribute vec2 position; attribute vec3 color; uniform float time; varying vec3 tint;" +
    "void main() { float a = time * 0.001; mat2 r = mat2(cos(a), sin(a), -sin(a), cos(a));" +
    "  gl_Position = vec4(r * position, 0.0, 1.0); tint = color; }";
  // Per-pixel work: a few waves evaluated for every fragment.
  var FRAGMENT = "precision mediump float; uniform float time; varying vec3 tint;" +
    "void main() { vec2 p = gl_FragCoord.xy / vec2(" + WIDTH + ".0, " + HEIGHT + ".0);" +
    "  float w = sin(p.x * 40.0 + time * 0.004) * cos(p.y * 30.0 - time * 0.003);" +
    "  w += sin(length(p - 0.5) * 60.0 - time * 0.005);" +
    "  gl_FragColor = vec4(tint * (0.6 + 0.2 * w), 1.0); }";

  function compile(gl, type, source) {
    var shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  }

  function webgl() {
    var gl = newCanvas().getContext("webgl");
    if (!gl) return Promise.resolve({ error: "no WebGL context" });
    var program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    gl.useProgram(program);
    var random = generator(2), data = new Float32Array(TRIANGLES * 3 * 5);
    for (var t = 0; t < TRIANGLES; t++) {
      var x = random() * 1.8 - 0.9, y = random() * 1.8 - 0.9, s = 0.05 + random() * 0.15;
      var color = [random(), random(), random()];
      var corners = [[x, y + s], [x - s, y - s], [x + s, y - s]];
      for (var c = 0; c < 3; c++) data.set(corners[c].concat(color), (t * 3 + c) * 5);
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
    var position = gl.getAttribLocation(program, "position"), color = gl.getAttribLocation(program, "color");
    gl.enableVertexAttribArray(position);
    gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 20, 0);
    gl.enableVertexAttribArray(color);
    gl.vertexAttribPointer(color, 3, gl.FLOAT, false, 20, 8);
    var time = gl.getUniformLocation(program, "time");
    var debug = gl.getExtension("WEBGL_debug_renderer_info");
    var renderer = gl.getParameter(debug ? debug.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
    return measure(function (now) {
      gl.clearColor(0.06, 0.12, 0.19, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.uniform1f(time, now);
      gl.drawArrays(gl.TRIANGLES, 0, TRIANGLES * 3);
    }).then(function (figures) {
      figures.renderer = renderer;
      return figures;
    });
  }

  function run() {
    var out = { event: "frame_rate", inner_width: innerWidth, inner_height: innerHeight,
                device_pixel_ratio: devicePixelRatio, user_agent: navigator.userAgent };
    canvas2d().then(function (figures) {
      out.canvas = figures;
      return webgl().catch(function (error) { return { error: String(error) }; });
    }).then(function (figures) {
      out.webgl = figures;
      newCanvas().remove();
      return report(out);
    });
  }

  // Starts after the load, so that start-up work does not fall into the warm-up.
  if (document.readyState === "complete") run();
  else addEventListener("load", function () { setTimeout(run, 200); });
})();
