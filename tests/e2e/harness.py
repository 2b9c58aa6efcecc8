# SPDX-License-Identifier: GPL-3.0-or-later
"""Driving the real program in a real window: an Xvfb display, the program started in a
folder of its own with SDL's disk audio driver, xdotool for input, screenshots read back.

Every wait has a deadline; nothing sleeps for a fixed time. A test that cannot run here (no
program, no Xvfb) exits with SKIP (77)."""

import ctypes
import functools
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
BIN = os.environ.get("QUORVEL_BIN", "")
SOUNDS = os.environ.get("QUORVEL_SOUNDS_DIR", "")
# The 30 files the build generates, by name: a folder of sounds may also hold a user's
# recordings, which no test takes.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sounds",
                       "names.txt")) as _names:
    SOUND_FILES = [line.strip() + ".WAV" for line in _names if line.strip()]
# How long a step may take: generous, as other work on the machine can slow the program and the
# X server down several times over.
DEADLINE = float(os.environ.get("QUORVEL_E2E_DEADLINE", "60"))


def have_sounds():
    return bool(SOUNDS) and all(os.path.isfile(os.path.join(SOUNDS, n)) for n in SOUND_FILES)


def copy_sound_files(folder):
    """Copies the 30 generated files, and nothing else of their folder, into folder."""
    for name in SOUND_FILES:
        shutil.copy(os.path.join(SOUNDS, name), folder)


def require(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    if not BIN or not os.path.exists(BIN):
        missing.append("the program (QUORVEL_BIN)")
    if missing:
        print("skipped: missing " + ", ".join(missing))
        sys.exit(SKIP)


def wait_for(what, check, deadline=DEADLINE, interval=0.05):
    """Returns check()'s first true value, or fails the test when the deadline passes."""
    end = time.monotonic() + deadline
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


class Display:
    """An Xvfb server on a display number it picks itself, so that tests running side by side
    never share one."""

    def __init__(self, width=1024, height=768):
        self.width, self.height = width, height
        read, write = os.pipe()
        # No reset when the last client leaves (a program that ended, an xdotool call): a
        # program that connects while the server resets finds no display.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()  # written once the server accepts clients
        if not number:
            raise AssertionError("Xvfb did not start")
        self.name = ":" + number
        self._x = None  # the test's own connection, for reading pixels

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.name
        e.pop("SDL_VIDEODRIVER", None)
        e.pop("QUORVEL_SCALE", None)  # the window's factor is the screen's unless a test asks
        return e

    def xdotool(self, *args):
        out = subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env(),
                             capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else None

    def move_pointer(self, x, y):
        """Moves the pointer to a screen pixel and waits until it is there. Where it is there
        already, there is no move to wait for (xdotool's --sync would wait 15 s for one)."""
        here = self.xdotool("getmouselocation", "--shell") or ""
        if here.split("\n")[:2] != [f"X={x}", f"Y={y}"]:
            self.xdotool("mousemove", "--sync", x, y)

    def screenshot(self, path=None):
        """The whole screen as (width, height, rows of (r, g, b) tuples), read on the test's own
        connection (a program started for each would cost a busy machine far more); kept as a
        picture at path too where one is given."""
        pixels = self.area(0, 0, self.width, self.height)
        if path:
            ppm = b"P6\n%d %d\n255\n" % (self.width, self.height) + pixels
            subprocess.run(["convert", "ppm:-", path], input=ppm, check=True)
        return self.width, self.height, Rows(pixels, self.width, self.height)

    def pixel(self, x, y):
        """One screen pixel (r, g, b), read on the test's own connection: far quicker than a
        whole screen, so that what shows only for a moment is not missed."""
        return tuple(self.area(x, y, 1, 1))

    def area(self, x, y, width, height):
        """The screen's pixels in a rectangle as bytes, r, g, b each, row after row (as a
        screenshot's spans joined), read on the test's own connection."""
        if self._x is None:
            self._x = XConnection(self.name)
        return self._x.area(x, y, width, height)

    def close(self):
        if self._x:
            self._x.close()
        if self.proc:
            self.proc.terminate()
            self.proc.wait(10)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XConnection:
    """libX11 through ctypes: the root window's pixels one at a time."""
    _lib = None

    def __init__(self, name):
        if XConnection._lib is None:
            lib = ctypes.CDLL("libX11.so.6")
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            lib.XGetImage.restype = ctypes.POINTER(_XImage)
            lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
            lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            XConnection._lib = lib
        self.display = self._lib.XOpenDisplay(name.encode())
        if not self.display:
            raise AssertionError(f"cannot connect to the display {name}")
        self.root = self._lib.XDefaultRootWindow(self.display)

    def area(self, x, y, width, height):
        all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
        image = self._lib.XGetImage(self.display, self.root, x, y, width, height, all_planes,
                                    z_pixmap)
        if not image:
            raise AssertionError(f"no pixels at {x},{y} ({width} x {height})")
        try:
            i = image.contents
            size = i.bits_per_pixel // 8
            data = ctypes.string_at(i.data, i.bytes_per_line * height)
            if (size, i.byte_order, i.red_mask, i.green_mask, i.blue_mask) == \
                    (4, 0, 0xFF0000, 0xFF00, 0xFF) and i.bytes_per_line == 4 * width:
                # The server's own layout at depth 24, blue, green, red and a spare byte: the
                # bytes reordered whole.
                out = bytearray(3 * width * height)
                out[0::3], out[1::3], out[2::3] = data[2::4], data[1::4], data[0::4]
                return bytes(out)
            order = "little" if i.byte_order == 0 else "big"
            shifts = [((mask & -mask).bit_length() - 1, mask)
                      for mask in (i.red_mask, i.green_mask, i.blue_mask)]
            out = bytearray()
            for row in range(height):
                at = row * i.bytes_per_line
                for column in range(width):
                    value = int.from_bytes(data[at + column * size:at + (column + 1) * size],
                                           order)
                    out += bytes((value & mask) >> shift for shift, mask in shifts)
            return bytes(out)
        finally:
            self._lib.XDestroyImage(image)

    def close(self):
        self._lib.XCloseDisplay(self.display)


class Rows:
    """A screenshot's pixels, read where they are looked at: rows[y][x] is (r, g, b)."""

    def __init__(self, pixels, width, height):
        self.pixels, self.width, self.height = pixels, width, height

    def __len__(self):
        return self.height

    def __getitem__(self, y):
        if not 0 <= y < self.height:
            raise IndexError(f"row {y} of {self.height}")
        return Row(self, y)

    def span(self, x, y, count):
        """The bytes of count pixels from (x, y) along the row."""
        at = (y * self.width + x) * 3
        return self.pixels[at:at + count * 3]


class Row:
    def __init__(self, rows, y):
        self.rows, self.y = rows, y

    def __len__(self):
        return self.rows.width

    def __getitem__(self, x):
        if not 0 <= x < self.rows.width:
            raise IndexError(f"column {x} of {self.rows.width}")
        return tuple(self.rows.span(x, self.y, 1))


_made_folders = []  # removed when the test passes; kept to look at when it fails


class Program:
    """The program started on a display in a fresh folder holding copies of the 30 WAV files,
    with its sound written by SDL's disk driver to audio.raw in that folder. The window's scale is
    asked for through QUORVEL_SCALE: 1, the window's own size, unless a test asks for another
    (None: the scale that fits the screen). Either way the test speaks in client coordinates, and
    the scale the window shows is taken from its size."""

    def __init__(self, display, scene=None, folder=None, copy_sounds=True, user=None, scale=1,
                 argv=None, extra_env=None):
        """argv: another command in place of the program with the scene (an installed launcher);
        extra_env: variables added to its environment."""
        self.display = display
        self.folder = folder or tempfile.mkdtemp(prefix="quorvel-e2e-")
        if copy_sounds and have_sounds():
            copy_sound_files(self.folder)
        self.audio = os.path.join(self.folder, "audio.raw")
        env = display.env()
        env["SDL_AUDIODRIVER"] = "disk"
        env["SDL_DISKAUDIOFILE"] = self.audio
        # One period of 256 frames every 23 ms: real time, unless a test asks for faster.
        env["SDL_DISKAUDIODELAY"] = env.get("SDL_DISKAUDIODELAY", "23")
        if scale is not None:
            env["QUORVEL_SCALE"] = str(scale)
        env.update(extra_env or {})
        argv = argv or [BIN] + ([str(scene)] if scene is not None else [])
        if user:
            argv = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + argv
        if not folder:
            _made_folders.append(self.folder)
        self.proc = subprocess.Popen(argv, cwd=self.folder, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.window = None
        self._shown = (None, None)

    def wait_window(self):
        def find():
            if self.proc.poll() is not None:
                raise AssertionError("the program ended before showing its window: "
                                     + self.proc.stderr.read().decode(errors="replace"))
            ids = self.display.xdotool("search", "--onlyvisible", "--pid", self.proc.pid)
            return ids.split()[0] if ids else None
        self.window = wait_for("the program's window", find)
        return self.window

    @property
    def shown(self):
        """The window's size, read once for each window it is asked of."""
        if self._shown[0] != self.window:
            self._shown = (self.window, tuple(self.geometry()[2:]))
        return self._shown[1]

    @property
    def scale(self):
        return self.shown[0] / PICTURE[0]

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        out = self.display.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.splitlines())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def client_origin(self):
        """The screen pixel where the client area starts, inside the border."""
        x, y, _, _ = self.geometry()
        return (x + shown_pixels(0, PICTURE[0], self.shown[0])[0],
                y + shown_pixels(0, PICTURE[1], self.shown[1])[0])

    def _at(self, cx, cy, origin, which):
        ox, oy = origin or self.client_origin()
        first = [shown_pixels(0, PICTURE[a], self.shown[a])[0] for a in (0, 1)]
        return tuple(o + which(shown_pixels(c, PICTURE[a], self.shown[a])) - first[a]
                     for a, (o, c) in enumerate(((ox, cx), (oy, cy))))

    def pointer_at(self, cx, cy, origin=None):
        """The screen pixel for the pointer at a client point: the last of the window pixels
        that show it, so that the way back must round down to find it."""
        return self._at(cx, cy, origin, lambda run: run[-1])

    def pixel_at(self, rows, cx, cy, origin=None):
        """A client pixel on a screenshot: of the window pixels that show it, the one that mixes
        least of its neighbours in (the one pixel at the window's own size, the first of its
        block at a whole factor). Between whole factors its colour may be a few levels off."""
        x, y = self._purest_at(cx, cy, origin)
        return rows[y][x]

    def client_pixel(self, cx, cy, origin=None):
        """The client pixel pixel_at reads, read alone from the display (Display.pixel)."""
        return self.display.pixel(*self._purest_at(cx, cy, origin))

    def _purest_at(self, cx, cy, origin):
        ox, oy = origin or self.client_origin()
        return tuple(o + purest(c, PICTURE[a], self.shown[a]) -
                     purest(0, PICTURE[a], self.shown[a])
                     for a, (o, c) in enumerate(((ox, cx), (oy, cy))))

    def move_to(self, cx, cy):
        self.display.move_pointer(*self.pointer_at(cx, cy))

    def click(self, cx, cy, button=1, repeat=1):
        self.move_to(cx, cy)
        self.display.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def key(self, keys):
        """Presses keys as the keyboard does, to the window that has the keyboard: the program's
        own, which takes it when it shows. (A key sent to a window by its id makes xdotool fail
        when the window closes on the press, leaving the key held down for the next program on
        the display.)"""
        self.display.xdotool("key", keys)

    def wait_exit(self, deadline=DEADLINE):
        try:
            return self.proc.wait(deadline)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()


PICTURE = (802, 603)  # the client area and its border, in client pixels


@functools.lru_cache(maxsize=None)
def shown_pixels(c, length, shown):
    """The window pixels, along one axis, that show client pixel c (-1 and length - 2 are the
    border's) of a picture of the length shown at `shown` pixels: those whose centre falls in
    it, as the program maps the pointer back."""
    p = c + 1
    under = lambda x: (2 * x + 1) * length // (2 * shown)
    x = max(0, p * shown // length - 1)
    while x > 0 and under(x - 1) >= p:
        x -= 1
    while under(x) < p:
        x += 1
    run = [x]
    while under(run[-1] + 1) == p:
        run.append(run[-1] + 1)
    return tuple(run)


@functools.lru_cache(maxsize=None)
def _sharp_taps(length, shown):
    return sharp_taps(length, shown)


def sharp_taps(length, shown):
    """For each of the shown pixels of an axis, (the picture pixel it shows, 256ths of the next
    one mixed in): the program's sharp rule, nearest neighbour to the whole factor above, then
    reduced smoothly."""
    factor = max(1, (shown + length - 1) // length)
    enlarged = factor * length
    taps = []
    for x in range(shown):
        at = (2 * x + 1) * enlarged - shown
        whole, part = divmod(at, 2 * shown)
        first, second = whole // factor, min(whole + 1, enlarged - 1) // factor
        nxt = 0 if first == second else (part * 256 + shown) // (2 * shown)
        taps.append((second, 0) if nxt >= 256 else (first, nxt))
    return taps


@functools.lru_cache(maxsize=None)
def purest(c, length, shown):
    """The window pixel, along one axis, that shows client pixel c with the least of another."""
    taps = _sharp_taps(length, shown)
    p = c + 1

    def other(x):
        pixel, nxt = taps[x]
        return nxt if pixel == p else 256 - nxt if pixel + 1 == p else 257
    run = shown_pixels(c, length, shown)
    around = range(max(0, run[0] - 1), min(shown, run[-1] + 2))
    return min(around, key=lambda x: (other(x), x))


def mix(a, b, nxt):
    """Two rows of bytes mixed, nxt 256ths of the second, each byte rounded as the program
    does."""
    return bytes((u * (256 - nxt) + v * nxt + 128) >> 8 for u, v in zip(a, b))


def sharp_enlarge(picture, width, height, shown_width, shown_height):
    """The picture (rows of bytes, three per pixel) drawn at the shown size by the sharp rule:
    mixed across, then down, as the program does."""
    columns = sharp_taps(width, shown_width)
    wide = []
    for row in picture:
        line = bytearray()
        for pixel, nxt in columns:
            a = row[3 * pixel:3 * pixel + 3]
            line += mix(a, row[3 * pixel + 3:3 * pixel + 6], nxt) if nxt else a
        wide.append(bytes(line))
    return [mix(wide[pixel], wide[pixel + 1], nxt) if nxt else wide[pixel]
            for pixel, nxt in sharp_taps(height, shown_height)]


def near(a, b, levels=40):
    """Two colours within the levels in every channel: a client pixel read between whole
    factors, where the window may mix a little of its neighbours in."""
    return all(abs(u - v) <= levels for u, v in zip(a, b))


def run(test, width=1024, height=768):
    """Runs a test function with a display of the size, closing everything at the end."""
    display = Display(width, height)
    try:
        test(display)
    finally:
        display.close()
    for folder in _made_folders:
        shutil.rmtree(folder, ignore_errors=True)
    print("1 passed, 0 failed")


def run_with_sounds(test):
    """run, or the skip status where the sound files are not built."""
    if not have_sounds():
        print("skipped: the sound files are not built")
        raise SystemExit(SKIP)
    run(test)


def read_bmp(path):
    """An uncompressed palette BMP of 4 or 8 bits per pixel as rows of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    u32 = lambda at: int.from_bytes(data[at:at + 4], "little")
    offset, info, width, height = u32(10), u32(14), u32(18), u32(22)
    bits = int.from_bytes(data[28:30], "little")
    colours = u32(46) or (1 << bits)
    palette = [(data[14 + info + 4 * i + 2], data[14 + info + 4 * i + 1], data[14 + info + 4 * i])
               for i in range(colours)]
    stride = ((width * bits + 31) // 32) * 4
    rows = []
    for row in range(height):
        base = offset + stride * row
        line = []
        for x in range(width):
            byte = data[base + x * bits // 8]
            index = byte if bits == 8 else (byte >> 4 if x % 2 == 0 else byte & 15)
            line.append(palette[index])
        rows.append(line)
    rows.reverse()  # stored bottom-up
    return width, height, rows


def differing_pixels(screen, left, top, image, skip=lambda x, y: False):
    """How many pixels of the image differ from the screen with the image's corner at
    (left, top)."""
    width, height, rows = image
    return sum(1 for y in range(height) for x in range(width)
               if not skip(x, y) and screen[top + y][left + x] != rows[y][x])


# ---- the score's code, as the program writes and reads it: a version mark "1", per slot the
# effect + 1, the left edge from 345 and the width beyond three pixels (432 places each) as
# four base64url characters, and the scene's digit last.
CODE_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"


def score_code(placed, scene):
    """The code of a score: placed maps slots to (effect, left, right); the rest are empty at
    their first places."""
    text = "1"
    for s in range(8):
        effect, left, right = placed.get(s, (-1, 345 if s % 2 == 0 else 563,
                                             454 if s % 2 == 0 else 672))
        value = ((effect + 1) * 432 + left - 345) * 432 + right - left - 3
        text += "".join(CODE_ALPHABET[(value >> shift) & 63] for shift in (18, 12, 6, 0))
    return text + str(scene)


def code_effects(code):
    """Each slot's effect (-1 for none) in a code."""
    slots = []
    for s in range(8):
        value = 0
        for c in code[1 + 4 * s:5 + 4 * s]:
            value = value * 64 + CODE_ALPHABET.index(c)
        slots.append(value // (432 * 432) - 1)
    return slots

