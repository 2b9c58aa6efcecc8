#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real backend in a real window: runs sdl_probe under its own Xvfb, drives it with xdotool
and checks its window (place, size, border, properties), its screen (import), the messages it
logs, its message box and its end. Every wait polls with a deadline; nothing sleeps blindly.

Usage: sdl_window_test.py PROBE SCENARIO SHOTS_DIR
"""

import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE = 60.0  # generous: other work on the machine can slow the probe and X down
MAIN_TITLE = ""  # the main window has no title; it and its boxes have the class "quorvel"
BOX_TITLE = "Avviso di prova"
BACKGROUND = (255, 255, 224)  # the probe's dialog colour
BLACK = (0, 0, 0)
UNDO, REDO = 0xE12B, 0xE12C  # the commands of the undo and redo shortcuts


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe):
    """Polls probe() until it returns something true; that value, or a failure at the deadline."""
    end = time.monotonic() + DEADLINE
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {DEADLINE:.0f} s waiting for {what}")
        time.sleep(0.05)


class Xvfb:
    """A private X server on a free display, with a white root so that a black border shows."""

    def __init__(self, width, height):
        self.size = (width, height)
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset", "-wr"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        self.display = ":" + number

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        self.close()
        return False

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Session:
    """The probe on an X server, with the tools that drive and watch it."""

    def __init__(self, probe, xvfb, workdir, scale="1"):
        """scale: the QUORVEL_SCALE asked for; 1, the window's own size, unless a scenario
        asks for another (None: the scale that fits the screen)."""
        self.xvfb = xvfb
        self.env = dict(os.environ, DISPLAY=xvfb.display)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "QUORVEL_SCALE"):
            self.env.pop(name, None)
        if scale is not None:
            self.env["QUORVEL_SCALE"] = scale
        self.log_path = os.path.join(workdir, "probe.log")
        env = dict(self.env, QUORVEL_PROBE_LOG=self.log_path)
        self.process = subprocess.Popen([probe, "erste", "zweite"], env=env, cwd=workdir,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            self.window = self.find(MAIN_TITLE)
        except Failure:
            self.__exit__(Failure, None, None)
            raise

    # ---- X tools
    def run(self, *args):
        done = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              timeout=DEADLINE)
        return done.stdout if done.returncode == 0 else ""

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def visible(self, title):
        # xdotool matches no empty name: the windows of the class, by their names.
        ids = self.xdotool("search", "--onlyvisible", "--class", "^quorvel$").split()
        ids = [i for i in ids if self.xdotool("getwindowname", i).rstrip("\n") == title]
        return ids[0] if ids else None

    def find(self, title):
        return wait_for(f"the window '{title}'", lambda: self.visible(title))

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", window)
        pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
        size = re.search(r"Geometry: (\d+)x(\d+)", out)
        check(pos and size, f"no geometry for window {window}: {out!r}")
        return tuple(int(v) for v in pos.groups() + size.groups())

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def screenshot(self, name=None, shots=None):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=DEADLINE).stdout
        image = Image(data)
        if name and shots:
            os.makedirs(shots, exist_ok=True)
            subprocess.run(["convert", "ppm:-", os.path.join(shots, name + ".png")], input=data,
                           timeout=DEADLINE)
        return image

    # ---- the probe's log
    def lines(self, moves=False):
        try:
            with open(self.log_path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        return [l for l in lines if moves or not l.startswith("MOVE ")]

    def wait_line(self, line):
        wait_for(f"'{line}' in the log", lambda: line in self.lines(moves=True))

    def client_to_screen(self, x, y):
        left, top, _, _ = self.geometry(self.window)
        return left + 1 + x, top + 1 + y

    def end(self):
        """Waits for the probe to exit; its status, standard output and error."""
        out, err = self.process.communicate(timeout=DEADLINE)
        self.output = (out.decode(errors="replace"), err.decode(errors="replace"))
        return (self.process.returncode,) + self.output

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        out, err = self.process.communicate()
        return out.decode(errors="replace") + err.decode(errors="replace")

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        printed = self.close()
        if kind is not None:
            # What the probe saw and said, to tell a fault of the backend from one of the test.
            print("probe log:", self.lines(moves=True)[-15:])
            print("probe output:", printed[-2000:])
        return False


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong))]


def shown_cursor(display):
    """The cursor the X server shows, through the XFIXES extension: (width, height, hot x,
    hot y, ARGB of its middle pixel)."""
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    connection = x11.XOpenDisplay(display.encode())
    check(connection, f"cannot open {display}")
    try:
        major, minor = ctypes.c_int(6), ctypes.c_int(0)
        xfixes.XFixesQueryVersion(connection, ctypes.byref(major), ctypes.byref(minor))
        image = xfixes.XFixesGetCursorImage(connection)
        check(image, "no cursor image")
        c = image.contents
        middle = c.pixels[(c.height // 2) * c.width + c.width // 2] & 0xFFFFFFFF
        shown = (c.width, c.height, c.xhot, c.yhot, middle)
        x11.XFree(image)
        return shown
    finally:
        x11.XCloseDisplay(connection)


class Image:
    """A binary PPM screenshot."""

    def __init__(self, data):
        fields = []
        at = 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(data[start:at])
        check(fields[0] == b"P6" and fields[3] == b"255", "screenshot is not an 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def dark(self, x, y):
        return sum(self.at(x, y)) < 3 * 100


# ---- scenarios

def placement(probe, shots):
    """On 1024 x 768 the window is 802 x 603 at (111, 83), black-bordered around the client
    area, a normal top-level window with the icon; Esc ends it with status 0."""
    with Xvfb(1024, 768) as xvfb, tempfile.TemporaryDirectory() as work:
        with Session(probe, xvfb, work) as s:
            check(s.geometry(s.window) == (111, 83, 802, 603),
                  f"window at {s.geometry(s.window)}")
            shot = wait_for("the painted client area",
                            lambda: (lambda i: i if i.at(212, 184) == (255, 0, 0) else None)(
                                s.screenshot()))
            shot = s.screenshot("placement_1024x768", shots)
            left, top, right, bottom = 111, 83, 111 + 801, 83 + 602
            for x in range(left, right + 1):
                check(shot.at(x, top) == BLACK and shot.at(x, bottom) == BLACK,
                      f"border not black at x {x}")
            for y in range(top, bottom + 1):
                check(shot.at(left, y) == BLACK and shot.at(right, y) == BLACK,
                      f"border not black at y {y}")
            check(shot.at(left - 1, top) == (255, 255, 255), "the window is wider than 802")
            check(shot.at(right + 1, bottom) == (255, 255, 255), "the window is wider than 802")
            for x, y in [(left + 1, top + 1), (right - 1, bottom - 1), (left + 1, bottom - 1)]:
                check(shot.at(x, y) == BACKGROUND, f"client corner {x},{y} is {shot.at(x, y)}")
            # The probe's rectangles, client (100,100)-(200,150) red and (600,400)-(700,500) blue.
            for (cx, cy), colour in [((100, 100), (255, 0, 0)), ((199, 149), (255, 0, 0)),
                                     ((600, 400), (0, 0, 255)), ((699, 499), (0, 0, 255)),
                                     ((99, 100), BACKGROUND), ((200, 149), BACKGROUND)]:
                check(shot.at(left + 1 + cx, top + 1 + cy) == colour,
                      f"client {cx},{cy} is {shot.at(left + 1 + cx, top + 1 + cy)}")
            # The centred hint text: dark and anti-aliased (grey) pixels, centred in its control
            # (client x 18..783, y 16..).
            ink = [(x, y) for y in range(top + 1 + 16, top + 1 + 32)
                   for x in range(left + 1 + 18, left + 1 + 783) if shot.at(x, y) != BACKGROUND]
            check(len(ink) > 200, f"only {len(ink)} pixels of text")
            check(any(shot.dark(x, y) for x, y in ink), "no dark text pixels")
            check(any(not shot.dark(x, y) for x, y in ink), "text is not anti-aliased")
            centre = (min(x for x, _ in ink) + max(x for x, _ in ink)) / 2 - (left + 1)
            check(abs(centre - (18 + 765 / 2)) <= 2, f"text centred at {centre}")

            props = s.run("xprop", "-id", s.window)
            check("_NET_WM_WINDOW_TYPE_NORMAL" in props, "not a normal top-level window")
            check("SKIP_TASKBAR" not in props, "the window skips the taskbar")
            check("Icon (32 x 32)" in props, "no 32 x 32 icon")
            icon = s.run("xprop", "-id", s.window, "-notype", "-f", "_NET_WM_ICON", "32c",
                         "_NET_WM_ICON")
            values = [int(v) for v in re.findall(r"\d+", icon.split("=", 1)[1])]
            pixels = values[2:2 + 32 * 32]
            check(pixels[0] >> 24 == 0, "the icon's corner is not transparent")
            check(pixels[16 * 32 + 16] == 0xFF00A000, f"icon centre {pixels[16 * 32 + 16]:#x}")

            s.focus(s.window)
            s.xdotool("key", "Escape")
            status, out, err = s.end()
            check(status == 0, f"Esc ended with status {status}")
            check(s.lines()[-2:] == ["CANCEL", "END 2"], f"log ends {s.lines()[-2:]}")
            check(out == "" and err == "", f"printed {out!r} {err!r}")


def small_screen(probe, shots):
    """Where the window does not fit, it goes to the top-left corner, never below its own
    size; a QUORVEL_SCALE that is not a number with a point is ignored with one line on
    standard error; Enter ends with 0."""
    with Xvfb(800, 600) as xvfb, tempfile.TemporaryDirectory() as work:
        with Session(probe, xvfb, work, scale="1,5") as s:
            check(s.geometry(s.window) == (0, 0, 802, 603), f"window at {s.geometry(s.window)}")
            shot = wait_for("the painted client area",
                            lambda: (lambda i: i if i.at(101, 101) == (255, 0, 0) else None)(
                                s.screenshot()))
            s.screenshot("placement_800x600", shots)
            check(all(shot.at(x, 0) == BLACK for x in range(800)), "top border")
            check(all(shot.at(0, y) == BLACK for y in range(600)), "left border")
            check(shot.at(1, 1) == BACKGROUND, "client corner")
            s.focus(s.window)
            s.xdotool("key", "Return")
            status, _, err = s.end()
            check(err.count("\n") == 1 and "QUORVEL_SCALE=1,5" in err, f"printed {err!r}")
            check(status == 0, f"Enter ended with status {status}")
            check(s.lines()[-2:] == ["OK", "END 1"], f"log ends {s.lines()[-2:]}")


def run_steps(s, steps):
    """Runs each (xdotool arguments, the lines the probe must log for them) in turn, and checks
    that no move outside the client area was delivered."""
    expected = []
    for action, lines in steps:
        s.xdotool(*action)
        expected += lines
        # A key after each step: when it is logged, everything before it has been.
        s.xdotool("key", "z")
        expected.append("KEY 90 0")
        wait_for(f"the messages of {action}",
                 lambda: s.lines().count("KEY 90 0") == expected.count("KEY 90 0"))
        check(s.lines() == expected,
              f"after {action}:\n  got      {s.lines()}\n  expected {expected}")
    for line in s.lines(moves=True):
        if line.startswith("MOVE "):
            x, y = (int(v) for v in line.split()[1:3])
            check(0 <= x < 800 and 0 <= y < 601, f"a move outside the client: {line}")


def input_messages(probe, shots):
    """Clicks, double clicks (5 x 5 box), both buttons, key-state flags, the border, keys."""
    with Xvfb(1024, 768) as xvfb, tempfile.TemporaryDirectory() as work:
        with Session(probe, xvfb, work) as s:
            s.focus(s.window)
            sx, sy = s.client_to_screen(0, 0)
            at = lambda x, y: ["mousemove", sx + x, sy + y]
            # Each step in a new place, so that no step makes a double click with the last.
            steps = [
                # The second click is the double click; a third starts a new pair.
                (at(50, 60) + ["click", "--repeat", 3, "--delay", 50, 1],
                 ["LDOWN 50 60 1", "LUP 50 60 0", "LDBL 50 60 1", "LUP 50 60 0",
                  "LDOWN 50 60 1", "LUP 50 60 0"]),
                (at(100, 300) + ["click", 1] + at(103, 300) + ["click", 1],
                 ["LDOWN 100 300 1", "LUP 100 300 0", "LDOWN 103 300 1", "LUP 103 300 0"]),
                (at(300, 300) + ["click", 1] + at(302, 302) + ["click", 1],
                 ["LDOWN 300 300 1", "LUP 300 300 0", "LDBL 302 302 1", "LUP 302 302 0"]),
                (at(88, 116) + ["keydown", "ctrl", "click", 3, "keyup", "ctrl"],
                 ["RDOWN 88 116 10", "RUP 88 116 8"]),
                (at(500, 100) + ["click", "--repeat", 2, "--delay", 50, 3],
                 ["RDOWN 500 100 2", "RUP 500 100 0", "RDBL 500 100 2", "RUP 500 100 0"]),
                (at(600, 100) + ["keydown", "shift", "click", 1, "keyup", "shift"],
                 ["LDOWN 600 100 5", "LUP 600 100 4"]),
                (at(650, 200) + ["mousedown", 2, "click", 1, "mouseup", 2],
                 ["LDOWN 650 200 17", "LUP 650 200 16"]),
                (at(799, 600) + ["click", 1], ["LDOWN 799 600 1", "LUP 799 600 0"]),
                # Presses over the border are not delivered, nor are moves over it.
                (at(-1, 300) + ["click", 1] + at(400, -1) + ["click", 1] + at(800, 300) +
                 ["click", 3] + at(400, 601) + ["click", 1], []),
                (["key", "alt+a"], ["CMD 1001"]),
                (["key", "F1"], ["HELP"]),
                (["key", "x", "alt+x", "7", "space"],
                 ["KEY 88 0", "KEY 88 1", "KEY 55 0", "KEY 32 0"]),
                (["key", "ctrl+x", "shift+x", "ctrl+shift+x", "ctrl+alt+x"],
                 ["KEY 88 2", "KEY 88 4", "KEY 88 6", "KEY 88 3"]),
                (["key", "ctrl+z", "ctrl+y", "ctrl+shift+z"],
                 [f"CMD {UNDO}", f"CMD {REDO}", f"CMD {REDO}"]),
            ]
            run_steps(s, steps)
            # A long run of quick clicks on one spot: every second press stays a double click,
            # also past the 255 clicks where SDL's own count stops. (A stall of the machine may
            # start a new pair anywhere: a pair is never three presses.)
            mark = len(s.lines())
            s.xdotool(*at(420, 420), "click", "--repeat", 600, "--delay", 5, 1)
            s.xdotool("key", "z")
            wait_for("the sentinel key after the clicks", lambda: s.lines()[-1:] == ["KEY 90 0"])
            presses = [l for l in s.lines()[mark:-1] if not l.startswith("LUP")]
            check(len(presses) == 600 and set(presses) <= {"LDOWN 420 420 1", "LDBL 420 420 1"},
                  f"{len(presses)} presses of 600: {sorted(set(presses))}")
            kinds = [p.split()[0] for p in presses]
            check(kinds[400:].count("LDBL") > 50,
                  f"{kinds[400:].count('LDBL')} double clicks in the last 200 presses")
            check(all(not (a == b == "LDBL") for a, b in zip(kinds, kinds[1:])),
                  "a double click right after a double click: " + " ".join(kinds))
            # A held key: its repeats come marked as such, and the undo shortcut takes them.
            for keys, first, repeat in [("x", "KEY 88 0", "KEY 88 8"),
                                        ("ctrl+z", f"CMD {UNDO}", f"CMD {UNDO}")]:
                mark = len(s.lines())
                s.xdotool("keydown", keys)
                try:
                    wait_for(f"the repeats of {keys}", lambda: len(s.lines()) >= mark + 3)
                finally:
                    # As a hand lets go: the last key pressed first, so that no repeat comes
                    # with Ctrl already up.
                    for key in reversed(keys.split("+")):
                        s.xdotool("keyup", key)
                s.xdotool("key", "z")
                wait_for("the sentinel key", lambda: s.lines()[-1:] == ["KEY 90 0"])
                # Every repeat the keys gave, those logged after the release too.
                held = s.lines()[mark:-1]
                check(held[0] == first and all(l == repeat for l in held[1:]),
                      f"holding {keys}: {held}")
            check("MOVE 50 60 0" in s.lines(moves=True), "no move to the first click")
            s.xdotool("key", "KP_Enter")
            status, _, err = s.end()
            check(err == "", f"printed {err!r}")
            check(status == 0, f"keypad Enter ended with status {status}")
            check(s.lines()[-2:] == ["OK", "END 1"], f"log ends {s.lines()[-2:]}")


def drag_and_focus(probe, shots):
    """A press keeps the pointer: the release comes wherever it happens, in client
    coordinates; when the window loses the focus mid-drag, the release comes at once."""
    with Xvfb(1024, 768) as xvfb, tempfile.TemporaryDirectory() as work:
        with Session(probe, xvfb, work) as s:
            s.focus(s.window)
            sx, sy = s.client_to_screen(0, 0)
            s.xdotool("mousemove", sx + 288, sy + 316, "mousedown", 1, "mousemove", sx + 308,
                      sy + 326, "mousemove", 5, 5, "mouseup", 1)
            s.wait_line(f"LUP {5 - sx} {5 - sy} 0")
            check(s.lines() == ["LDOWN 288 316 1", f"LUP {5 - sx} {5 - sy} 0"], str(s.lines()))
            check("MOVE 308 326 1" in s.lines(moves=True), "no move with the button held")

            s.xdotool("mousemove", sx + 400, sy + 300, "mousedown", 1, "mousemove", sx - 1,
                      sy + 300, "mouseup", 1)
            s.wait_line("LUP -1 300 0")

            # Mid-drag, the focus goes elsewhere: the release is delivered before the button
            # comes up, and the real release later is not delivered again.
            s.xdotool("mousemove", sx + 500, sy + 200, "mousedown", 1)
            s.wait_line("LDOWN 500 200 1")
            root = re.search(r"Window id: (0x[0-9a-f]+)", s.run("xwininfo", "-root")).group(1)
            s.xdotool("windowfocus", root)
            # SDL notices the focus change at its next event: nudge the pointer until it has.
            nudge = [0]

            def released():
                nudge[0] ^= 1
                s.xdotool("mousemove", sx + 500, sy + 200 + nudge[0])
                return "LUP 500 200 0" in s.lines() or "LUP 500 201 0" in s.lines()

            wait_for("the release on focus loss", released)
            s.xdotool("mouseup", 1)
            s.focus(s.window)
            s.xdotool("key", "z")
            s.wait_line("KEY 90 0")
            ups = [l for l in s.lines() if l.startswith("LUP")]
            check(len(ups) == 3, f"releases {ups}")
            check(s.lines()[-1] == "KEY 90 0", str(s.lines()))
            s.xdotool("key", "Escape")
            status, _, err = s.end()
            check(err == "", f"printed {err!r}")
            check(status == 0, f"Esc ended with status {status}")


def message_box(probe, shots):
    """The framework's own box: titled, modal for the window, centred over it, sized to its
    wrapped text, closed by Enter, Esc, Space or a click on OK; the window gets no input while
    it is open, a drag in progress ends, and what the box covered is shown again."""
    with Xvfb(1024, 768) as xvfb, tempfile.TemporaryDirectory() as work:
        with Session(probe, xvfb, work) as s:
            wait_for("the painted client area",
                     lambda: s.screenshot().at(212, 184) == (255, 0, 0))
            sx, sy = s.client_to_screen(0, 0)
            expected = []
            for closer in ["Return", "Escape", "space", "click"]:
                s.focus(s.window)
                s.xdotool("key", "m")
                box = s.find(BOX_TITLE)
                bx, by, bw, bh = s.geometry(box)
                check(bw >= 220, f"box {bw} wide")
                check((bx, by) == (111 + (802 - bw) // 2, 83 + (603 - bh) // 2),
                      f"box at {bx},{by} size {bw}x{bh}")
                transient = s.run("xprop", "-id", box, "WM_TRANSIENT_FOR")
                check(int(s.window) == int(transient.split("#")[-1].strip(), 16),
                      f"box not owned by the window: {transient!r}")
                button = ((bw - 75) // 2, bh - 12 - 23)
                shot = wait_for("the painted box", lambda: (lambda i: i if i.at(
                    bx + button[0], by + button[1]) == BLACK else None)(s.screenshot()))
                if closer == "Return":
                    s.screenshot("message_box", shots)
                check(shot.at(bx + 2, by + 2) == (255, 255, 255), "box background")
                check(shot.at(bx + button[0] + 10, by + button[1] + 12) == (232, 232, 232),
                      "button face")
                # Two lines of wrapped text, 13 pixels apart, from 20 pixels in.
                for row in (0, 1):
                    band = range(by + 20 + 13 * row, by + 20 + 13 * (row + 1))
                    check(any(shot.dark(x, y) for y in band for x in range(bx + 20, bx + bw - 20)),
                          f"no text on line {row + 1}")
                # Input for the window while the box is open is dropped.
                s.xdotool("mousemove", sx + 50, sy + 50, "click", 1)
                s.focus(s.window)
                s.xdotool("key", "x")
                s.focus(box)
                if closer == "click":
                    s.xdotool("mousemove", bx + bw // 2, by + button[1] + 11, "click", 1)
                else:
                    s.xdotool("key", closer)
                wait_for(f"the box to close on {closer}", lambda: not s.visible(BOX_TITLE))
                expected += ["KEY 77 0", "BOX 1"]
                s.focus(s.window)
                s.xdotool("key", "z")
                expected.append("KEY 90 0")
                wait_for("the sentinel key",
                         lambda: s.lines().count("KEY 90 0") == expected.count("KEY 90 0"))
                check(s.lines() == expected, f"after {closer}: {s.lines()} != {expected}")
                # What the box covered is shown again without the program repainting.
                wait_for("the window under the box shown again",
                         lambda: s.screenshot().at(bx + bw // 2, by + 2) == BACKGROUND)

            # A box that opens mid-drag ends the drag where the pointer was.
            s.focus(s.window)
            s.xdotool("mousemove", sx + 400, sy + 420, "mousedown", 1)
            s.wait_line("LDOWN 400 420 1")
            s.xdotool("key", "m")
            box = s.find(BOX_TITLE)
            s.xdotool("mouseup", 1)
            s.focus(box)
            s.xdotool("key", "Return")
            wait_for("the box to close", lambda: not s.visible(BOX_TITLE))
            s.wait_line("LUP 400 420 0")
            check(s.lines()[-4:] == ["LDOWN 400 420 1", "KEY 77 0", "BOX 1", "LUP 400 420 0"],
                  str(s.lines()[-4:]))
            s.focus(s.window)
            s.xdotool("key", "Escape")
            status, _, err = s.end()
            check(err == "", f"printed {err!r}")
            check(status == 0, f"Esc ended with status {status}")


def quit_request(probe, shots):
    """A request to quit (SIGTERM, as a session's logout sends it) ends the program at once, by
    the signal's own meaning: SDL's handlers, which would turn it into a quit event that a
    kiosk's window ignores as it ignores a window manager's close, are off."""
    with Xvfb(1024, 768) as xvfb, tempfile.TemporaryDirectory() as work:
        with Session(probe, xvfb, work) as s:
            s.process.send_signal(signal.SIGTERM)
            status, _, err = s.end()
            check(err == "", f"printed {err!r}")
            check(status == -signal.SIGTERM, f"quit ended with status {status}")
            check("CANCEL" not in s.lines(), f"log ends {s.lines()[-2:]}")


def no_display(probe, shots):
    """Without a display the program says so in one line and fails, running nothing."""
    cases = [("DISPLAY unset", {}), ("DISPLAY of no server", {"DISPLAY": ":65000"})]
    for name, extra in cases:
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
        env.update(extra)
        with tempfile.TemporaryDirectory() as work:
            log = os.path.join(work, "probe.log")
            env["QUORVEL_PROBE_LOG"] = log
            done = subprocess.run([probe], env=env, cwd=work, capture_output=True, text=True,
                                  timeout=DEADLINE)
            check(done.returncode != 0, f"{name}: status {done.returncode}")
            check(done.stderr == "quorvel: nessuno schermo su cui aprire la finestra\n",
                  f"{name}: standard error {done.stderr!r}")
            check(done.stdout == "", f"{name}: standard output {done.stdout!r}")
            check(not os.path.exists(log), f"{name}: the program ran")


def scaled(probe, shots):
    """On 2048 x 1536 the window is shown at twice its size, 1604 x 1206 at (222, 165): a border
    two pixels wide and every client pixel a 2 x 2 block; the pointer is divided by 2 (either
    pixel of a block is that client pixel, the border is not the client's); the program's cursor
    and the message box are twice their size, the box fixed at that size. QUORVEL_SCALE=1 keeps
    the window at its own size."""
    with Xvfb(2048, 1536) as xvfb:
        with tempfile.TemporaryDirectory() as work, Session(probe, xvfb, work, scale="1") as s:
            check(s.geometry(s.window) == (623, 467, 802, 603),
                  f"QUORVEL_SCALE=1: window at {s.geometry(s.window)}")
            s.focus(s.window)
            sx, sy = s.client_to_screen(760, 300)
            s.xdotool("mousemove", sx, sy)
            wait_for("the program's cursor", lambda: shown_cursor(xvfb.display)[:4] == (
                32, 32, 16, 16))
            s.xdotool("key", "m")
            box = s.find(BOX_TITLE)
            bx, by, bw, bh = s.geometry(box)
            shot = wait_for("the painted box", lambda: (lambda i: i if i.at(
                bx + (bw - 75) // 2, by + bh - 12 - 23) == BLACK else None)(s.screenshot()))
            plain_box = [[shot.at(bx + x, by + y) for x in range(bw)] for y in range(bh)]
            s.focus(box)
            s.xdotool("key", "Return")
            s.wait_line("BOX 1")
            s.focus(s.window)
            s.xdotool("key", "Escape")
            check(s.end()[0] == 0, "QUORVEL_SCALE=1: Esc did not end the probe with 0")

        with tempfile.TemporaryDirectory() as work, Session(probe, xvfb, work, scale="2") as s:
            left, top, width, height = s.geometry(s.window)
            check((left, top, width, height) == (222, 165, 1604, 1206),
                  f"window at {(left, top, width, height)}")
            ox, oy = left + 2, top + 2
            shot = wait_for("the painted client area", lambda: (lambda i: i if i.at(
                ox + 200, oy + 200) == (255, 0, 0) else None)(s.screenshot()))
            s.screenshot("placement_2048x1536", shots)
            right, bottom = left + width - 1, top + height - 1
            for x in range(left, right + 1, 7):
                for y in (top, top + 1, bottom - 1, bottom):
                    check(shot.at(x, y) == BLACK, f"border not black at {x},{y}")
            for y in range(top, bottom + 1, 7):
                for x in (left, left + 1, right - 1, right):
                    check(shot.at(x, y) == BLACK, f"border not black at {x},{y}")
            for x, y in [(left + 2, top + 2), (right - 2, bottom - 2)]:
                check(shot.at(x, y) == BACKGROUND, f"client corner {x},{y} is {shot.at(x, y)}")
            # The red rectangle's corners, client (100, 100) and (199, 149), and their outsides.
            for (cx, cy), colour in [((100, 100), (255, 0, 0)), ((199, 149), (255, 0, 0)),
                                     ((99, 100), BACKGROUND), ((200, 149), BACKGROUND)]:
                for dx, dy in [(0, 0), (1, 0), (0, 1), (1, 1)]:
                    at = (ox + 2 * cx + dx, oy + 2 * cy + dy)
                    check(shot.at(*at) == colour, f"client {cx},{cy} shows {shot.at(*at)} at {at}")
            # The anti-aliased hint text: every client pixel a block of one colour.
            for cy in range(16, 32):
                for cx in range(18, 783):
                    block = {shot.at(ox + 2 * cx + dx, oy + 2 * cy + dy)
                             for dx in (0, 1) for dy in (0, 1)}
                    check(len(block) == 1, f"client {cx},{cy} is not one block: {block}")

            s.focus(s.window)
            at = lambda x, y, inner=0: ["mousemove", ox + 2 * x + inner, oy + 2 * y + inner]
            held_out = ((5 - left) // 2 - 1, (5 - top) // 2 - 1)
            steps = [
                (at(50, 60, 1) + ["click", 1], ["LDOWN 50 60 1", "LUP 50 60 0"]),
                (at(0, 0) + ["click", 1] + at(799, 600, 1) + ["click", 1],
                 ["LDOWN 0 0 1", "LUP 0 0 0", "LDOWN 799 600 1", "LUP 799 600 0"]),
                # The double-click box is 2 client pixels wide each way.
                (at(300, 300) + ["click", 1] + at(302, 302) + ["click", 1],
                 ["LDOWN 300 300 1", "LUP 300 300 0", "LDBL 302 302 1", "LUP 302 302 0"]),
                (at(100, 300) + ["click", 1] + at(103, 300) + ["click", 1],
                 ["LDOWN 100 300 1", "LUP 100 300 0", "LDOWN 103 300 1", "LUP 103 300 0"]),
                # Both border pixels are the border's.
                (at(-1, 300) + ["click", 1] + at(-1, 300, 1) + ["click", 1] + at(800, 300) +
                 ["click", 1] + at(400, 601, 1) + ["click", 1], []),
                (at(288, 316) + ["mousedown", 1, "mousemove", 5, 5, "mouseup", 1],
                 ["LDOWN 288 316 1", f"LUP {held_out[0]} {held_out[1]} 0"]),
            ]
            run_steps(s, steps)
            check("MOVE 50 60 0" in s.lines(moves=True), "no move to the first click")

            # The program's cursor twice as large, its hot spot on the same image pixel.
            s.xdotool(*at(760, 300))
            cursor = wait_for("the enlarged cursor", lambda: (lambda c: c if c[:4] == (
                64, 64, 32, 32) else None)(shown_cursor(xvfb.display)))
            check(cursor[4] == 0xFFC80000, f"the cursor's middle is {cursor[4]:#x}")

            # The box: twice the size of the box at factor 1, centred over the window, each of
            # its pixels a block of the plain box's, closed by a click on its enlarged OK.
            s.xdotool("key", "m")
            box = s.find(BOX_TITLE)
            kx, ky, kw, kh = s.geometry(box)
            check((kw, kh) == (2 * bw, 2 * bh), f"box {kw}x{kh}, at factor 1 {bw}x{bh}")
            check((kx, ky) == (left + (width - kw) // 2, top + (height - kh) // 2),
                  f"box at {kx},{ky}")
            hints = s.run("xprop", "-id", box, "WM_NORMAL_HINTS")
            for bound in ("minimum", "maximum"):
                check(f"program specified {bound} size: {kw} by {kh}" in hints,
                      f"the box's {bound} size is not its own: {hints!r}")
            shot = wait_for("the painted box", lambda: (lambda i: i if i.at(
                kx + 2 * ((bw - 75) // 2) + 1, ky + 2 * (bh - 12 - 23) + 1) == BLACK else None)(
                    s.screenshot()))
            s.screenshot("message_box_2048x1536", shots)
            for y in range(kh):
                for x in range(kw):
                    check(shot.at(kx + x, ky + y) == plain_box[y // 2][x // 2],
                          f"box pixel {x},{y} is {shot.at(kx + x, ky + y)}, at factor 1 "
                          f"{plain_box[y // 2][x // 2]}")
            s.focus(box)
            s.xdotool("mousemove", kx + 2 * (bw // 2) + 1, ky + 2 * (bh - 12 - 23 + 11) + 1,
                      "click", 1)
            wait_for("the box to close on a click on OK", lambda: not s.visible(BOX_TITLE))
            s.wait_line("BOX 1")
            s.focus(s.window)
            s.xdotool("key", "Escape")
            status, _, err = s.end()
            check(err == "", f"printed {err!r}")
            check(status == 0, f"Esc ended with status {status}")


SCENARIOS = {
    "placement": placement,
    "small_screen": small_screen,
    "input": input_messages,
    "drag_and_focus": drag_and_focus,
    "message_box": message_box,
    "quit_request": quit_request,
    "no_display": no_display,
    "scaled": scaled,
}


def main():
    probe, scenario, shots = sys.argv[1], sys.argv[2], sys.argv[3]
    try:
        SCENARIOS[scenario](probe, shots)
    except Failure as failure:
        print(f"FAIL {scenario}: {failure}")
        return 1
    print(f"PASS {scenario}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
