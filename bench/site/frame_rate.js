// Frame rates a game would see: requestAnimationFrame callbacks per second while the
// page draws a scene, each scene counted over MEASURE_MS after WARM_UP_MS (its steady
// rate), and over MEASURE_MS after FIRST_FROM_MS (its first seconds, what a player sees
// as a game starts). The scenes, in
// order, are those frame-options.json names ("scenes"), else canvas, webgl and small:
// "canvas" (400 filled rectangles on one 2D canvas), "game" (closer to a game's frame: two
// stacked 2D canvas layers, a fill style per shape, sprites drawn from an image, text),
// "webgl" and "small" (40 rectangles on a 128 x 76 canvas: what a frame costs a browser
// beyond the page's own drawing, the floor under every other scene). Reports to the
// stand-in's /__report as {event: "frame_rate", <scene>: figures, ...}.
(function () {
  "use strict";
  var WIDTH = 1280, HEIGHT = 760, RECTANGLES = 400, TRIANGLES = 1000;
  var SHAPES = 300, SPRITES = 200, LABELS = 40;
  var SCENES = ["canvas", "webgl", "small"];
  // frame-options.json, where the bench writes one, names the scenes and may lengthen the warm-up.
  var WARM_UP_MS = 1000, MEASURE_MS = 3000, FIRST_FROM_MS = 1000;

  function report(body) {
    return fetch("/__report", { method: "POST", body: JSON.stringify(body), keepalive: true });
  }

  function clear() {
    var old = document.getElementById("stage");
    if (old) old.remove();
  }

  // A stage of one canvas, or of several stacked on each other as a game's layers.
  function newCanvases(layers, width, height) {
    width = width || WIDTH;
    height = height || HEIGHT;
    clear();
    var stage = document.createElement("div");
    stage.id = "stage";
    var canvases = [];
    for (var i = 0; i < layers; i++) {
      var canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      canvas.style.width = width + "px";
      canvas.style.height = height + "px";
      stage.appendChild(canvas);
      canvases.push(canvas);
    }
    document.body.appendChild(stage);
    return canvases;
  }

  function newCanvas(width, height) {
    return newCanvases(1, width, height)[0];
  }

  // Counts the frames of one window of MEASURE_MS that opens at the first frame at least
  // `from` ms after the scene began.
  function frameWindow(from) {
    return { from: from, opened: null, frames: 0, longest: 0, began: 0, result: null,
             frame: function (now, start, last) {
               if (this.result) return;
               if (this.opened === null) {
                 if (now - start >= this.from) {
                   this.opened = now;
                   this.began = Date.now();
                 }
                 return;
               }
               this.frames++;
               this.longest = Math.max(this.longest, now - last);
               if (now - this.opened >= MEASURE_MS)
                 // Wall-clock bounds, for matching the processes' CPU time from outside.
                 this.result = { fps: this.frames * 1000 / (now - this.opened), frames: this.frames,
                                 longest_frame_ms: this.longest, began_ms: this.began, ended_ms: Date.now() };
             } };
  }

  // Calls draw(now) every frame; resolves with the steady window's rate and longest frame
  // interval, and the first window's as first_*.
  function measure(draw) {
    return new Promise(function (resolve) {
      var start = null, last = null;
      var steady = frameWindow(WARM_UP_MS), first = frameWindow(FIRST_FROM_MS);
      function frame(now) {
        draw(now);
        if (start === null) start = now;
        steady.frame(now, start, last);
        first.frame(now, start, last);
        if (steady.result && first.result) {
          var figures = steady.result;
          figures.first_fps = first.result.fps;
          figures.first_frames = first.result.frames;
          figures.first_began_ms = first.result.began_ms;
          figures.first_ended_ms = first.result.ended_ms;
          resolve(figures);
          return;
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

  function rectangles(width, height, count, largest) {
    var context = newCanvas(width, height).getContext("2d");
    var random = generator(1);
    return measure(function () {
      context.fillStyle = "#102030";
      context.fillRect(0, 0, width, height);
      for (var i = 0; i < count; i++) {
        context.fillStyle = "hsl(" + Math.floor(random() * 360) + ",70%,55%)";
        context.fillRect(random() * (width - largest), random() * (height - largest),
                         largest / 6 + random() * largest * 5 / 6, largest / 6 + random() * largest * 5 / 6);
      }
    });
  }

  function canvas2d() {
    return rectangles(WIDTH, HEIGHT, RECTANGLES, 60);
  }

  function small() {
    return rectangles(128, 76, 40, 12);
  }

  // A sprite sheet of 8 frames of 32 x 32, drawn once, then read as an image as a game's would be.
  function spriteSheet() {
    var sheet = document.createElement("canvas");
    sheet.width = 256;
    sheet.height = 32;
    var c = sheet.getContext("2d");
    for (var i = 0; i < 8; i++) {
      var gradient = c.createRadialGradient(i * 32 + 12, 12, 2, i * 32 + 16, 16, 16);
      gradient.addColorStop(0, "#fff");
      gradient.addColorStop(0.5, "hsl(" + i * 45 + ",80%,55%)");
      gradient.addColorStop(1, "rgba(0,0,0,0)");
      c.fillStyle = gradient;
      c.beginPath();
      c.arc(i * 32 + 16, 16, 15, 0, Math.PI * 2);
      c.fill();
    }
    return new Promise(function (resolve) {
      var image = new Image();
      image.onload = function () { resolve(image); };
      image.src = sheet.toDataURL("image/png");
    });
  }

  function game() {
    return spriteSheet().then(function (sheet) {
      var layers = newCanvases(2);
      var back = layers[0].getContext("2d"), front = layers[1].getContext("2d");
      var random = generator(3), shapes = [], sprites = [];
      for (var i = 0; i < SHAPES; i++)
        shapes.push({ x: random() * WIDTH, y: random() * HEIGHT, size: 8 + random() * 40, round: random() < 0.5,
                      hue: Math.floor(random() * 360), speed: 0.2 + random() });
      for (var j = 0; j < SPRITES; j++)
        sprites.push({ x: random() * WIDTH, y: random() * HEIGHT, dx: random() * 4 - 2, dy: random() * 4 - 2,
                       frame: Math.floor(random() * 8) });
      var tick = 0;
      return measure(function () {
        tick++;
        // The world layer: a background and shapes, each with its own fill style.
        back.fillStyle = "#14202c";
        back.fillRect(0, 0, WIDTH, HEIGHT);
        for (var i = 0; i < shapes.length; i++) {
          var s = shapes[i], x = (s.x + tick * s.speed) % WIDTH;
          back.fillStyle = "hsla(" + ((s.hue + tick) % 360) + ",65%,50%,0.85)";
          if (s.round) {
            back.beginPath();
            back.arc(x, s.y, s.size / 2, 0, Math.PI * 2);
            back.fill();
          } else back.fillRect(x, s.y, s.size, s.size);
        }
        // The sprite layer above it: moving sprites from the sheet, and text.
        front.clearRect(0, 0, WIDTH, HEIGHT);
        for (var j = 0; j < sprites.length; j++) {
          var p = sprites[j];
          p.x = (p.x + p.dx + WIDTH) % WIDTH;
          p.y = (p.y + p.dy + HEIGHT) % HEIGHT;
          front.drawImage(sheet, ((p.frame + (tick >> 2)) % 8) * 32, 0, 32, 32, p.x, p.y, 32, 32);
        }
        front.font = "14px sans-serif";
        for (var k = 0; k < LABELS; k++) {
          front.fillStyle = k % 2 ? "#ffe070" : "#a0e0ff";
          front.fillText("Player " + k + ": " + ((tick * (k + 1)) % 10000), 20 + (k % 4) * 300, 30 + (k >> 2) * 70);
        }
        front.font = "bold 28px sans-serif";
        front.fillStyle = "#fff";
        front.fillText("Score " + tick * 10, WIDTH - 260, HEIGHT - 30);
      });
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

  var SCENE_RUNS = { canvas: canvas2d, game: game, webgl: webgl, small: small };

  function run() {
    var out = { event: "frame_rate", inner_width: innerWidth, inner_height: innerHeight,
                device_pixel_ratio: devicePixelRatio, user_agent: navigator.userAgent };
    var chain = fetch("frame-options.json").then(function (response) {
      return response.ok ? response.json() : {};
    }).catch(function () { return {}; }).then(function (options) {
      if (options.warm_up_ms) WARM_UP_MS = options.warm_up_ms;
      if (options.scenes) SCENES = options.scenes;
      out.warm_up_ms = WARM_UP_MS;
      var scenes = Promise.resolve();
      SCENES.forEach(function (scene) {
        scenes = scenes.then(function () {
          return Promise.resolve().then(SCENE_RUNS[scene]).catch(function (error) { return { error: String(error) }; });
        }).then(function (figures) { out[scene] = figures; });
      });
      return scenes;
    });
    chain.then(function () {
      clear();
      return report(out);
    });
  }

  // Starts after the load, so that start-up work does not fall into the warm-up.
  if (document.readyState === "complete") run();
  else addEventListener("load", function () { setTimeout(run, 200); });
})();
