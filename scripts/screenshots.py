#!/usr/bin/env python3
"""Renders the program's main window and dialogs under Xvfb, in English and in
Simplified Chinese, into PNG files for people to look at.

Usage: screenshots.py CORVALE_EXECUTABLE SOURCE_DIR OUTPUT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app"))
from xsession import (ABOUT_COLOUR, LAYERS_COLOUR, NAVIGATOR_COLOUR, Display, fail, find_colour,  # noqa: E402
                      make_folders, program_env, wait_for)

# Language, locale, and the panels' titles in it.
LANGUAGES = (("en", "C.UTF-8", "^Layers$", "^Navigator$"), ("zh", "zh_CN.UTF-8", "^图层$", "^导航器$"))


def window_box(display, window):
    values = dict(line.split("=") for line in display.xdotool("getwindowgeometry", "--shell", window).splitlines())
    x, y, w, h = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    return x, y, x + w, y + h


def shoot(display, root, path, box):
    image = display.screenshot(os.path.join(root, "screen.png"))
    image.crop(box).save(path)
    print("wrote", path)


def settle():
    time.sleep(0.8)


def render(program, source, output, language, locale, layers_title, navigator_title):
    root = tempfile.mkdtemp(prefix="corvale-shots.")
    display = Display()
    run = None
    try:
        profile_dir = make_folders(root)
        design = os.path.join(source, "samples", "motif.group")
        with open(os.path.join(profile_dir, "Corvale.INI"), "w") as f:
            f.write("[Recent File List]\nFile1=%s\n" % design)
        run = subprocess.Popen([program], env=program_env(display, root, locale), cwd=root,
                               stderr=subprocess.DEVNULL)
        window = wait_for("the main window", lambda: display.visible_windows("^Lumo"))[0]
        display.xdotool("windowmove", window, "0", "0")
        display.xdotool("windowsize", window, "1200", "860")
        display.xdotool("windowfocus", "--sync", window)
        settle()
        box = window_box(display, window)
        shoot(display, root, os.path.join(output, "start-%s.png" % language), box)

        display.xdotool("key", "--clearmodifiers", "alt+f")
        settle()
        shoot(display, root, os.path.join(output, "menu-file-%s.png" % language), (0, 0, 1200, 860))
        display.xdotool("key", "1")
        wait_for("the design's window", lambda: "motif.group" in display.xdotool("getwindowname", window))
        settle()
        shoot(display, root, os.path.join(output, "design-%s.png" % language), box)

        display.xdotool("key", "--clearmodifiers", "alt+d")
        settle()
        shoot(display, root, os.path.join(output, "menu-display-%s.png" % language), (0, 0, 1200, 860))
        display.xdotool("key", "Escape")
        settle()

        top = box[1]
        for colour, title, where in ((LAYERS_COLOUR, layers_title, ("760", "120")),
                                     (NAVIGATOR_COLOUR, navigator_title, ("760", "460"))):
            point = find_colour(display.screenshot(os.path.join(root, "screen.png")), colour, top)
            if point is None:
                fail("no tool-bar button of colour %s" % (colour,))
            display.xdotool("mousemove", str(point[0]), str(point[1]))
            display.xdotool("click", "1")
            panel = wait_for(title, lambda: display.visible_windows(title))[0]
            display.xdotool("windowmove", panel, *where)
        settle()
        shoot(display, root, os.path.join(output, "panels-%s.png" % language), (0, 0, 1280, 1024))

        point = find_colour(display.screenshot(os.path.join(root, "screen.png")), ABOUT_COLOUR, top)
        if point is None:
            fail("no About button")
        display.xdotool("mousemove", str(point[0]), str(point[1]))
        display.xdotool("click", "1")
        about = wait_for("the About box", lambda: display.visible_windows("Lumo$") and
                         [w for w in display.visible_windows("Lumo$") if w != window])[0]
        display.xdotool("windowmove", about, "200", "200")
        settle()
        shoot(display, root, os.path.join(output, "about-%s.png" % language), window_box(display, about))
        display.xdotool("key", "Return")
    finally:
        if run is not None:
            run.kill()
            run.wait()
        display.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    program, source, output = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(output, exist_ok=True)
    for language in LANGUAGES:
        render(program, source, output, *language)


if __name__ == "__main__":
    main()
