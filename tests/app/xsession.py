"""X sessions for the program's scenario tests and screenshots: a private Xvfb
server, X input through xdotool, screenshots through ImageMagick, and the
folders and environment of one run of the program."""
import os
import re
import shutil
import subprocess
import sys
import time

from PIL import Image

LAYERS_COLOUR = (240, 170, 90)     # the middle sheet of the Layers button
NAVIGATOR_COLOUR = (200, 225, 200)  # the thumbnail of the Navigator button
TOOLBAR_BAND = 160                  # the tool bar lies in the top rows of the window
ABOUT_COLOUR = (60, 110, 200)       # the About button


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def require(tool):
    path = shutil.which(tool)
    if path is None:
        fail(tool + " is missing (scripts/setup.sh installs it)")
    return path


def wait_for(what, check, limit=60.0):
    # Polls until the program has done what was asked; the limit only ends a hung run.
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


class Display:
    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            [require("Xvfb"), "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                fail("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def xdotool(self, *args, check=True):
        result = subprocess.run([require("xdotool")] + list(args), env=self.env(), capture_output=True, text=True)
        if check and result.returncode != 0:
            fail("xdotool " + " ".join(args) + ": " + result.stderr)
        return result.stdout.strip()

    def visible_windows(self, pattern):
        """Visible windows whose name matches the regular expression (matched here:
        xdotool's own matching misses names beyond ASCII)."""
        out = self.xdotool("search", "--onlyvisible", "--name", "", check=False)
        found = []
        for window in out.split():
            name = self.xdotool("getwindowname", window, check=False)
            if re.search(pattern, name):
                found.append(window)
        return found

    def screenshot(self, path):
        subprocess.run([require("import"), "-display", self.name, "-window", "root", path], check=True)
        return Image.open(path).convert("RGB")

    def close(self):
        self.server.terminate()
        self.server.wait()


def find_colour(image, colour, top):
    width = image.size[0]
    pixels = image.load()
    found = [(x, y) for y in range(top, min(top + TOOLBAR_BAND, image.size[1])) for x in range(width)
             if pixels[x, y] == colour]
    if not found:
        return None
    xs = sorted(p[0] for p in found)
    ys = sorted(p[1] for p in found)
    return xs[len(xs) // 2], ys[len(ys) // 2]



def make_folders(root):
    """The run's profile, configuration, swap and runtime folders; answers the profile folder."""
    for folder in ("profile", "config", "swap", "runtime"):
        os.makedirs(os.path.join(root, folder), mode=0o700, exist_ok=True)
    return os.path.join(root, "profile")


def program_env(display, root, locale):
    env = display.env()
    env.update({"QT_QPA_PLATFORM": "xcb", "CORVALE_PROFILE_DIR": os.path.join(root, "profile"),
                "XDG_CONFIG_HOME": os.path.join(root, "config"), "TMPDIR": os.path.join(root, "swap"),
                "XDG_RUNTIME_DIR": os.path.join(root, "runtime"), "LC_ALL": locale, "LANG": locale})
    env.pop("LC_MESSAGES", None)
    return env
