#!/usr/bin/env python3
"""Drives the real Corvale program under Xvfb with X input (xdotool).

It starts the program with a profile of its own, opens the sample design from
the recent-file list, switches the Layers and Navigator panels on and off with
their tool-bar buttons (found on the screen by their artwork's colours), exits
through File > Exit and checks the exit status and the profile left behind.

Usage: scenario_test.py CORVALE_EXECUTABLE SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xsession import (LAYERS_COLOUR, NAVIGATOR_COLOUR, Display, fail, find_colour, make_folders,
                      program_env, require, wait_for)

def read_profile(path):
    sections = {}
    section = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = sections.setdefault(line[1:-1].lower(), {})
            elif "=" in line and section is not None:
                key, value = line.split("=", 1)
                section.setdefault(key.strip().lower(), value.strip())
    return sections


def file_menu(display, window, key, what, done):
    # File, then the item of that key. On a busy machine the menu may open only after the key went
    # by: then the menu is closed and the keys are sent again.
    for _ in range(3):
        display.xdotool("windowfocus", "--sync", window)
        display.xdotool("key", "--clearmodifiers", "alt+f")
        time.sleep(0.5)
        display.xdotool("key", key)
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if done():
                return
            time.sleep(0.1)
        display.xdotool("key", "Escape")
    fail("timed out waiting for " + what)


def main():
    program, source = sys.argv[1], sys.argv[2]
    require("import")
    root = tempfile.mkdtemp(prefix="corvale-scenario.")
    display = Display()
    try:
        profile_dir = make_folders(root)
        design = os.path.join(source, "samples", "motif.group")
        with open(os.path.join(profile_dir, "Corvale.INI"), "w") as f:
            f.write("[Recent File List]\nFile1=%s\n" % design)
        run = subprocess.Popen([program], env=program_env(display, root, "C.UTF-8"), cwd=root)

        window = wait_for("the main window", lambda: display.visible_windows("^Lumo"))[0]
        display.xdotool("windowmove", window, "0", "0")
        display.xdotool("windowsize", window, "1200", "900")
        display.xdotool("windowfocus", "--sync", window)

        # The recent-file list: File, then its first entry. The child window's title names the
        # design and its active layer.
        file_menu(display, window, "1", "the design's window",
                  lambda: "motif.group: (" in display.xdotool("getwindowname", window))

        shot = os.path.join(root, "shot.png")
        geometry = display.xdotool("getwindowgeometry", "--shell", window)
        top = int(dict(line.split("=") for line in geometry.splitlines())["Y"])
        for colour, title in ((LAYERS_COLOUR, "^Layers$"), (NAVIGATOR_COLOUR, "^Navigator$")):
            point = find_colour(display.screenshot(shot), colour, top)
            if point is None:
                fail("no tool-bar button of colour %s on the screen" % (colour,))
            display.xdotool("mousemove", str(point[0]), str(point[1]))
            display.xdotool("click", "1")
            panel = wait_for(title + " shown", lambda: display.visible_windows(title))[0]
            # Without a window manager the panel may open over the tool bar: move it aside.
            display.xdotool("windowmove", panel, "700", "500")
            time.sleep(0.6)  # the next click is a click of its own, not a double click
            display.xdotool("mousemove", str(point[0]), str(point[1]))
            display.xdotool("click", "1")
            wait_for(title + " hidden", lambda: not display.visible_windows(title))

        try:
            file_menu(display, window, "x", "the program to end after File > Exit",
                      lambda: run.poll() is not None)
        finally:
            if run.poll() is None:
                run.kill()
        status = run.wait()
        if status != 0:
            fail("exit status %d" % status)

        ini = read_profile(os.path.join(profile_dir, "Corvale.INI"))
        # The drawing colours follow the active cyan separation's two entries:
        # index 0 is white, and the background's 255 wraps to 1, the cyan ink.
        expected = {("pencolor", "fr"): "255", ("pencolor", "fg"): "255", ("pencolor", "fb"): "255",
                    ("pencolor", "br"): "0", ("pencolor", "bg"): "255", ("pencolor", "bb"): "255",
                    ("pencolor", "findex"): "0", ("pencolor", "bindex"): "1",
                    ("zivezolayer", "typesel"): "4", ("recent file list", "file1"): design}
        for (section, key), value in expected.items():
            got = ini.get(section, {}).get(key)
            if got != value:
                fail("profile [%s] %s = %r, expected %r %r" % (section, key, got, value))
        if not ini.get("corvalebarstate", {}).get("state"):
            fail("the bar layout was not stored")
        print("scenario passed")
    finally:
        display.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
