"""Plays a row's steps through a driver and checks each outcome, the same way on every
engine. An outcome that something happens is waited for; one that something does not
happen is read after the driver has settled."""

import time

WAIT = 30


def wait_for(read, good, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if good(value):
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for %s; last seen: %r" % (what, value))
        time.sleep(0.2)


def act(driver, action):
    kind, args = action[0], action[1:]
    if kind == "look":
        return
    if kind == "press":
        driver.press(*args)
    elif kind == "side button":
        driver.side_button(*args)
    elif kind == "window":
        driver.set_window(*args)
    elif kind == "navigate":
        driver.navigate(*args)
    elif kind == "frame navigate":
        driver.frame_navigate(*args)
    elif kind == "crash":
        driver.crash()
    elif kind == "hang":
        driver.hang()
    elif kind == "site answers":
        driver.site_answers()
    elif kind == "wait":
        driver.wait(*args)
    elif kind == "timer":
        driver.start_timer(*args)
        driver.timer_every = args[0]
    elif kind == "minimize for":
        driver.minimize_for(*args)
        driver.minimized_for = args[0]
    elif kind == "drop":
        driver.drop(*args)
    elif kind == "context menu":
        driver.menu = driver.context_menu(*args)
    elif kind == "second start":
        driver.second_start_result = driver.second_start()
    elif kind == "call":
        driver.answer = driver.call(*args)
    elif kind == "frame open":
        driver.frame_open_window(*args)
    elif kind == "open":
        driver.open_window(*args)
    elif kind == "flood":
        driver.flood(*args)
    elif kind == "page fullscreen":
        driver.page_fullscreen(*args)
    elif kind == "page back":
        driver.page_back(*args)
    elif kind == "ask permission":
        driver.ask_permission(*args)
    elif kind == "answer question":
        driver.answer_question(*args)
    elif kind == "download":
        driver.download(*args)
    elif kind == "download cut short":
        driver.download_cut_short(*args)
    else:
        raise ValueError("no such action: %r" % (action,))


def zoom_word(factor):
    return "normal" if abs(factor - 1) < 0.02 else ("in" if factor > 1 else "out")


def window_word(state):
    if state["minimized"]:
        return "minimized"
    if state["fullscreen"]:
        return "fullscreen"
    return "maximized" if state["maximized"] else "restored"


def logged(driver):
    """The support log's lines since the mark, without their stamps."""
    return [line.split(" ", 1)[1] if " " in line else line for line in driver.log()]


def missing_lines(lines, starts):
    """The wanted line starts that none of `lines` has."""
    return [start for start in starts if not any(line.startswith(start) for line in lines)]


def check_outcome(test, driver, outcome, before):
    """Checks every key of `outcome`; `before` holds the window as each step began."""
    # What must happen first, so that the negative checks read after it.
    if "loads" in outcome and outcome["loads"]:
        wait_for(driver.loads, lambda seen: len(seen) >= len(outcome["loads"]), "the page loads %s" % outcome["loads"])
    if "page gets" in outcome:
        wait_for(driver.keys, lambda seen: outcome["page gets"] in seen, "the page to get %s" % outcome["page gets"])
    if "window" in outcome:
        wait_for(lambda: window_word(driver.window()), lambda w: w == outcome["window"],
                 "the window to be %s" % outcome["window"])
    if "zoom" in outcome:
        wait_for(lambda: zoom_word(driver.zoom()), lambda z: z == outcome["zoom"], "the zoom to be %s" % outcome["zoom"])
    if "page fullscreen" in outcome:
        wait_for(driver.page_is_fullscreen, lambda on: on == outcome["page fullscreen"],
                 "the page's fullscreen to be %s" % outcome["page fullscreen"])
    if "saved" in outcome:
        wait_for(lambda: sorted(driver.saved()), lambda names: len(names) >= len(outcome["saved"]),
                 "the Downloads folder to get %s" % outcome["saved"])
    if "client page" in outcome:
        wait_for(driver.client_page, lambda page: page == outcome["client page"],
                 "the window to show the %s page" % outcome["client page"], timeout=WAIT + 30)
    if "log lines" in outcome and outcome["log lines"]:
        wait_for(lambda: logged(driver), lambda lines: len(lines) >= len(outcome["log lines"]),
                 "the support log to get %s" % outcome["log lines"])
    if "opened" in outcome and outcome["opened"]:
        wait_for(driver.opened, lambda seen: len(seen) >= len(outcome["opened"]), "the desktop to be handed %s"
                 % outcome["opened"])
    if "log" in outcome:
        wait_for(lambda: logged(driver), lambda lines: not missing_lines(lines, outcome["log"]),
                 "the support log to get %s" % outcome["log"])
    if "bar" in outcome:
        wait_for(driver.bar, lambda words: words == outcome["bar"], "the bar to say %r" % outcome["bar"])
    if outcome.get("questions"):
        wait_for(driver.questions, lambda n: n >= outcome["questions"], "the client's question")
    if outcome.get("page has", "waiting") != "waiting":
        wait_for(driver.page_has, lambda got: got != "waiting", "the page's answer")
    driver.settle()
    for key, wanted in outcome.items():
        if key == "loads":
            test.assertEqual(driver.loads(), wanted, "the documents loaded")
        elif key == "shows":
            test.assertEqual(driver.shows(), wanted, "the page the window shows")
        elif key == "opened":
            # Each address starts an opener of its own; they run side by side, so the order
            # in which they record themselves is not the client's.
            test.assertCountEqual(driver.opened(), wanted, "what the desktop was handed")
        elif key == "windows":
            test.assertEqual(driver.window()["windows"], wanted, "the client's windows")
        elif key == "title":
            test.assertEqual(driver.window()["title"], wanted)
        elif key == "window":
            test.assertEqual(window_word(driver.window()), wanted)
        elif key == "placement":
            test.assertEqual(driver.window()["rect"], before[wanted - 1]["rect"],
                             "the placement comes back to where it was before step %d" % wanted)
        elif key == "size":
            test.assertEqual(driver.window()["size"], wanted, "the client area")
        elif key == "zoom":
            test.assertEqual(zoom_word(driver.zoom()), wanted)
        elif key == "page gets":
            test.assertIn(wanted, driver.keys())
        elif key == "engine acted":
            test.assertEqual(driver.engine_acted(), wanted, "what the engine did of its own")
        elif key == "frame":
            test.assertEqual(driver.frame_shows(), driver.frame_start, "the frame stays on its page")
        elif key == "page title":
            test.assertEqual(driver.page_title(), wanted, "no script of the page's ran")
        elif key == "browser umask":
            test.assertEqual(driver.browser_umask(), wanted)
        elif key == "second start":
            test.assertEqual(driver.second_start_result, wanted)
        elif key == "ticks while hidden":
            ticks = driver.ticks_while_hidden()
            gaps = [b - a for a, b in zip(ticks, ticks[1:])]
            seconds, period = driver.minimized_for, driver.timer_every
            met = {
                # A second and a little: a tick is never early, and the loop may be a few ms late.
                "every second": len(ticks) >= seconds and max(gaps or [seconds * 1000]) <= 1100,
                # Seven in eight of its ticks, none more than a period late.
                "at its own pace": len(ticks) >= 0.875 * seconds * 1000 / period
                and max(gaps or [seconds * 1000]) <= 2 * period,
            }[wanted]
            test.assertTrue(met, "the page's timer (every %d ms) while minimized, %s: %d ticks in %d s, gaps up to "
                            "%s ms" % (period, wanted, len(ticks), seconds, max(gaps or [0])))
        elif key == "page visible":
            wait_for(driver.page_visible, lambda visible: visible == wanted, "the page to be %s"
                     % ("visible" if wanted else "hidden"))
        elif key == "page dropped":
            if wanted != "nothing":
                wait_for(driver.page_dropped, lambda got: got != "nothing", "the page's drop handler to get it")
            test.assertEqual(driver.page_dropped(), wanted, "what the page's drop handler got")
        elif key == "menu":
            test.assertEqual("none" if driver.menu is None else "opens", wanted, "the context menu")
        elif key == "menu items":
            test.assertEqual(driver.menu, wanted, "the context menu's items")
        elif key == "page handled":
            test.assertEqual(driver.page_handled_menus(), wanted, "right-clicks the page's handler took")
        elif key == "client page":
            test.assertEqual(driver.client_page(), wanted, "the page the window shows")
        elif key == "started as":
            starts = [line for line in driver.whole_log() if line.split(" ")[1:2] == ["start"]]
            test.assertTrue(starts, "a start line")
            latest = starts[-1].split(" ", 1)[1]
            test.assertTrue(latest.startswith(wanted), "the start line %r begins %r" % (latest, wanted))
        elif key == "log lines":
            test.assertEqual(logged(driver), wanted, "the support log's new lines, in order")
        elif key == "answer":
            test.assertEqual(driver.answer, wanted, "the bridge's answer")
        elif key == "sound without a click":
            test.assertEqual(driver.sound_without_a_click(), wanted)
        elif key == "plays":
            test.assertEqual(driver.plays(wanted), wanted, "the media types the engine plays")
        elif key == "asked":
            test.assertEqual(driver.asked(), wanted, "other hosts the window asked")
        elif key == "page fullscreen":
            test.assertEqual(driver.page_is_fullscreen(), wanted)
        elif key == "past cache":
            test.assertEqual(driver.past_cache(), wanted, "the page fetched again past the cache")
        elif key == "questions":
            test.assertEqual(driver.questions(), wanted, "the client's open questions")
        elif key == "page has":
            test.assertEqual(driver.page_has(), wanted, "what the asking document got")
        elif key == "page reads":
            test.assertEqual(driver.page_reads(), wanted, "Notification.permission in the game's page")
        elif key == "page queries":
            test.assertEqual(driver.page_queries(), wanted, "permissions.query() in the game's page")
        elif key == "buttons":
            test.assertEqual(driver.question_buttons(), wanted, "the question's buttons, left to right")
        elif key == "saved":
            test.assertEqual(sorted(driver.saved()), wanted, "the files in the Downloads folder")
        elif key == "saved letters":
            test.assertEqual(sorted(driver.saved().values()), wanted, "each download's own content")
        elif key == "log":
            lines = logged(driver)
            test.assertEqual(missing_lines(lines, wanted), [], "support-log lines: %r" % lines)
        elif key == "bar":
            test.assertEqual(driver.bar(), wanted, "the bar's words")
        else:
            raise ValueError("no such outcome: %r" % key)


def play(test, driver, row, engine):
    before = []  # the window as each step began
    for number, (action, outcome) in enumerate(row.steps_for(engine), 1):
        before.append(driver.window())
        if action[0] in ("frame navigate", "frame open") or action[:2] == ("call", "game frame"):
            driver.add_frame()
        elif action[:2] == ("call", "other frame"):
            driver.add_frame(other_site=True)
        elif action[0] == "ask permission" and action[1] != "page":
            driver.add_frame(allow="microphone" if action[1] == "microphone frame" else "")
        driver.mark()
        act(driver, action)
        try:
            check_outcome(test, driver, outcome, before)
        except AssertionError as failure:
            raise AssertionError("step %d, %r: %s" % (number, action, failure)) from None
