#!/usr/bin/python3
"""Downloads on the real client: a file lands in the player's Downloads folder (XDG's
user-dirs when set, ~/Downloads otherwise) under the site's name made safe, a second
download of the same name gets a new one (also when both run at once), a download that
cannot be saved is logged with why, one that does not finish leaves no file, and a frame of
another site starts none."""

import json
import os
import time

import harness

FRAME = "https://other.example:8443/frame.html"


def click_download(site, href, name):
    """Page code: a link with a download attribute, clicked by the page."""
    return ("var a = document.createElement('a'); a.href = %s; a.download = %s;"
            " document.body.appendChild(a); a.click(); a.remove(); true" % (json.dumps(href), json.dumps(name)))


class Downloads(harness.GameTest):
    def prepare_session(self):
        # The player's own Downloads folder, named in user-dirs.dirs as xdg-user-dirs does.
        config = self.session.env["XDG_CONFIG_HOME"]
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('# written by the test\nXDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n')
        self.downloads = os.path.join(self.session.home, "Téléchargements")

    def files(self):
        return sorted(os.listdir(self.downloads)) if os.path.isdir(self.downloads) else []

    def log_text(self):
        path = os.path.join(self.session.home, ".local", "state", "com.quillabront.desktop", "support.log")
        with open(path, encoding="utf-8") as f:
            return f.read()

    def saved_as(self, name):
        return "as %s in %s" % (name, self.downloads) in self.log_text()

    def test_files_land_in_downloads_and_never_overwrite(self):
        session, site = self.session, self.site
        with open(os.path.join(site.root, "map.bin"), "wb") as f:
            f.write(b"first map\n")
        site.run_js(click_download(site, "/map.bin", "../../map.bin"))
        # The name is taken (the file made) when the download starts; its bytes are all there
        # once the log says it was saved.
        session.wait_until(lambda: self.files() == ["map.bin"] and self.saved_as("map.bin"), timeout=20,
                           what="the first download")
        with open(os.path.join(self.downloads, "map.bin"), "rb") as f:
            self.assertEqual(f.read(), b"first map\n")

        with open(os.path.join(site.root, "map.bin"), "wb") as f:
            f.write(b"second map\n")
        site.run_js(click_download(site, "/map.bin?v=2", "map.bin"))
        session.wait_until(lambda: self.files() == ["map (2).bin", "map.bin"] and self.saved_as("map (2).bin"),
                           timeout=20, what="the second download")
        with open(os.path.join(self.downloads, "map.bin"), "rb") as f:
            self.assertEqual(f.read(), b"first map\n", "the first file is untouched")
        with open(os.path.join(self.downloads, "map (2).bin"), "rb") as f:
            self.assertEqual(f.read(), b"second map\n")
        # Nothing in the home folder itself, where the engine saves by default.
        self.assertNotIn("map.bin", os.listdir(session.home))
        self.assertIn("saved https://play.quillabront.com/map.bin as map.bin", self.log_text())
        self.assertNotIn("v=2", self.log_text(), "no query in the log")
        self.assertEqual(session.client_windows(), [self.window], "the game stays, with no other window")

    def test_two_downloads_of_one_name_at_once_get_two_files(self):
        session, site = self.session, self.site
        # Started together from two frames of the game's site (one document's links would
        # replace each other's navigation), both slow: each is named while the other is
        # still coming.
        with open(os.path.join(site.root, "frame.html"), "w") as f:
            f.write("<!doctype html><title>frame</title>")
        site.run_js("window.framesLoaded = 0; ['A', 'B'].forEach(function (fill) {"
                    " var frame = document.createElement('iframe'); frame.id = 'frame' + fill;"
                    " frame.onload = function () { window.framesLoaded++; };"
                    " frame.src = '/frame.html'; document.body.appendChild(frame); }); true")
        session.wait_until(lambda: site.run_js("window.framesLoaded")["result"] == 2, timeout=20, what="the two frames")
        site.run_js("""
            ['A', 'B'].forEach(function (fill) {
                var frameDocument = document.getElementById('frame' + fill).contentDocument;
                var link = frameDocument.createElement('a');
                link.href = '/__slow?name=level.dat&fill=' + fill;
                link.download = 'level.dat';
                frameDocument.body.appendChild(link);
                link.click();
            });
            true""")
        try:
            session.wait_until(lambda: self.log_text().count("download saved ") == 2, timeout=60, what="both saved")
        except AssertionError as error:
            raise AssertionError("%s; files %r; log:\n%s" % (error, self.files(), self.log_text())) from None
        self.assertEqual(self.files(), ["level (2).dat", "level.dat"])
        contents = {}
        for name in ("level.dat", "level (2).dat"):
            with open(os.path.join(self.downloads, name), "rb") as f:
                contents[name] = f.read()
        self.assertEqual(sorted(contents.values()), [b"A" * 65536, b"B" * 65536], "each download has a file of its own")
        self.assertNotIn("download failed", self.log_text())

    def test_a_download_that_cannot_be_saved_says_why(self):
        session, site = self.session, self.site
        config = self.session.env["XDG_CONFIG_HOME"]
        # A Downloads folder that cannot be made (a file stands where its parent would be).
        blocker = os.path.join(session.home, "not-a-folder")
        with open(blocker, "w") as f:
            f.write("x")
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/not-a-folder/Downloads"\n')
        with open(os.path.join(site.root, "map.bin"), "wb") as f:
            f.write(b"map\n")
        site.run_js(click_download(site, "/map.bin?token=secret", "map.bin"))
        session.wait_until(lambda: "download refused https://play.quillabront.com/map.bin: the folder %s cannot be used"
                           % os.path.join(blocker, "Downloads") in self.log_text(), timeout=20, what="the log to say why")
        self.assertNotIn("secret", self.log_text())
        self.assertEqual(os.listdir(session.home).count("map.bin"), 0, "nothing saved elsewhere instead")
        self.assertEqual(session.client_windows(), [self.window], "the game stays")

    def test_a_download_that_does_not_finish_leaves_nothing(self):
        session, site = self.session, self.site
        site.run_js(click_download(site, "/__cut_short?name=world.zip", "world.zip"))
        session.wait_until(lambda: "download failed https://play.quillabront.com/__cut_short: " in self.log_text(),
                           timeout=30, what="the log to say it failed")
        # Why, in the words the bar uses too, with WebKit's own after them.
        self.assertIn("download failed https://play.quillabront.com/__cut_short: the network failed (", self.log_text())
        # Not even the empty file that held its name.
        session.wait_until(lambda: self.files() == [], timeout=10, what="an empty Downloads folder")
        self.assertNotIn("download saved", self.log_text())
        self.assertEqual(session.client_windows(), [self.window], "the game stays")

    def test_a_frame_of_another_site_starts_no_download(self):
        session, site = self.session, self.site
        other = session.site(port=8443, name="other")
        with open(os.path.join(other.root, "ad.bin"), "wb") as f:
            f.write(b"unwanted\n")
        with open(os.path.join(other.root, "ad-attachment.bin"), "wb") as f:
            f.write(b"unwanted\n")
        with open(os.path.join(other.root, "ad-attachment.bin.headers"), "w") as f:
            f.write("Content-Disposition: attachment; filename=\"ad.bin\"\n")
        site.run_js("var frame = document.createElement('iframe'); frame.src = %s;"
                    "document.body.appendChild(frame); true" % json.dumps(FRAME))
        other.wait_load()
        # A download link, a file the frame's script made, and the frame going to a file.
        other.run_js(click_download(other, "/ad.bin", "ad.bin"))
        other.run_js("var a = document.createElement('a'); a.href = URL.createObjectURL(new Blob(['x']));"
                     " a.download = 'blob.bin'; a.click(); true")
        other.run_js("setTimeout(function () { location.href = '/ad-attachment.bin'; }, 10); true")
        time.sleep(3)
        self.assertEqual(self.files(), [], "nothing saved from another site's frame")
        self.assertIn("refused", self.log_text())
        # The game's own page still downloads.
        with open(os.path.join(site.root, "save.bin"), "wb") as f:
            f.write(b"save\n")
        site.run_js(click_download(site, "/save.bin", "save.bin"))
        session.wait_until(lambda: self.files() == ["save.bin"], timeout=20, what="the game's own download")


if __name__ == "__main__":
    harness.main()
