#!/usr/bin/python3
"""Sound from the start: the game's audio runs without a click, and the formats games
ship their sound in are playable."""

import io
import math
import os
import struct
import wave

import harness

# Nobody has clicked or pressed anything in the window when this runs.
CONTEXT = """new Promise(function (resolve) {
  var context = new AudioContext();
  var oscillator = context.createOscillator();
  oscillator.connect(context.destination);
  oscillator.start();
  var first = context.currentTime;
  setTimeout(function () {
    resolve({state: context.state, advanced: context.currentTime - first});
  }, 1500);
})"""

PLAY = """new Promise(function (resolve) {
  var audio = new Audio("/tone.wav");
  audio.play().then(function () {
    setTimeout(function () { resolve({played: true, time: audio.currentTime, paused: audio.paused}); }, 1000);
  }, function (e) { resolve({played: false, error: e.name + ": " + e.message}); });
})"""

# What the common game formats need from the engine's media stack.
FORMATS = [
    ("Ogg Vorbis", 'audio/ogg; codecs="vorbis"'),
    ("Ogg Opus", 'audio/ogg; codecs="opus"'),
    ("MP3", 'audio/mpeg; codecs="mp3"'),
    ("AAC", 'audio/mp4; codecs="mp4a.40.2"'),
]


def tone_wav(seconds=3, rate=22050):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                               for i in range(seconds * rate)))
    return out.getvalue()


class SoundFromTheStart(harness.GameTest):
    def setUp(self):
        super().setUp()
        with open(os.path.join(self.site.root, "tone.wav"), "wb") as f:
            f.write(tone_wav())

    def test_audio_runs_without_a_click(self):
        context = self.site.run_js(CONTEXT).get("result")
        self.assertEqual(context["state"], "running", context)
        self.assertGreater(context["advanced"], 0.5, "the context's clock advances: %s" % context)
        played = self.site.run_js(PLAY).get("result")
        self.assertTrue(played["played"], played)
        self.assertGreater(played["time"], 0.3, played)

    def test_the_common_game_formats_are_playable(self):
        for name, mime in FORMATS:
            with self.subTest(name):
                self.assertEqual(self.site.run_js("new Audio().canPlayType(%r)" % mime).get("result"), "probably",
                                 "%s (%s)" % (name, mime))


if __name__ == "__main__":
    harness.main()
