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
            test.assertEqual(driver.opened(), wanted, "what the desktop was handed")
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
        if action[0] in ("frame navigate", "frame open"):
            driver.add_frame()
        elif action[0] == "ask permission" and action[1] != "page":
            driver.add_frame(allow="microphone" if action[1] == "microphone frame" else "")
        driver.mark()
        act(driver, action)
        try:
            check_outcome(test, driver, outcome, before)
        except AssertionError as failure:
            raise AssertionError("step %d, %r: %s" % (number, action, failure)) from None
