# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program's start in a real window: its place and size, what it shows for the scene
of its command line, the two keys that close it, and a start without a display."""

import os
import subprocess

import harness

RESOURCES = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "bitmaps")
HINT_COLOUR = (132, 126, 172)


def bitmap(name):
    return harness.read_bmp(os.path.join(RESOURCES, name))


def check_city(display):
    program = harness.Program(display, scene=3)
    program.wait_window()
    x, y, width, height = program.geometry()
    assert (x, y, width, height) == (111, 83, 802, 603), (x, y, width, height)
    ox, oy = program.client_origin()
    label = bitmap("label_city.bmp")
    over_label = lambda bx, by: 352 <= bx < 352 + label[0] and 86 <= by < 86 + label[1]
    expected = [
        ("banner.bmp", 0, 0, over_label),  # the scene's label covers the banner's own
        ("palette.bmp", 61, 145, None),
        ("quote_open.bmp", 12, 382, None),
        ("quote_close.bmp", 219, 514, None),
        ("picture_city.bmp", 347, 254, None),
        ("label_city.bmp", 352, 86, None),
    ]

    def problems(screen):
        found = []
        for bx, by in [(x, y + 300), (x + 801, y + 300), (x + 400, y), (x + 400, y + 602)]:
            if screen[by][bx] != (0, 0, 0):
                found.append(f"border at {bx},{by} is {screen[by][bx]}")
        for name, left, top, skip in expected:
            bad = harness.differing_pixels(screen, ox + left, oy + top, bitmap(name),
                                           skip or (lambda a, b: False))
            if bad:
                found.append(f"{name}: {bad} pixels differ")
        # The hint text in its colour on white, centred line by line within its control.
        hint = [(hx, hy) for hy in range(427, 512) for hx in range(12, 275)
                if screen[oy + hy][ox + hx] == HINT_COLOUR]
        if len(hint) < 200:
            found.append(f"only {len(hint)} pixels of the hint colour")
        else:
            first_line = min(hy for _, hy in hint)
            xs = [hx for hx, hy in hint if abs(hy - first_line) < 8]
            if abs((min(xs) - 12) - (275 - max(xs))) > 8:
                found.append(f"the hint's first line is not centred: {min(xs)}..{max(xs)}")
        return found

    last = []

    def shown():
        last[:] = problems(display.screenshot()[2])
        return not last
    try:
        harness.wait_for("the city scene to show", shown, interval=0.2)
    except AssertionError:
        raise AssertionError("; ".join(last))
    display.screenshot(os.path.join(program.folder, "city.png"))

    program.key("Escape")
    assert program.wait_exit() == 0


def check_enter(display):
    program = harness.Program(display, scene=1)
    program.wait_window()
    program.key("Return")
    assert program.wait_exit() == 0


def check_small_screen():
    small = harness.Display(800, 600)
    try:
        program = harness.Program(small, scene=5)
        program.wait_window()
        assert program.geometry()[:2] == (0, 0), program.geometry()
        program.key("Escape")
        assert program.wait_exit() == 0
    finally:
        small.close()


def check_no_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    done = subprocess.run([harness.BIN], env=env, capture_output=True, text=True,
                          timeout=harness.DEADLINE)
    assert done.returncode != 0
    assert len(done.stderr.strip().splitlines()) == 1, done.stderr
    assert done.stdout == ""


def test(display):
    check_city(display)
    check_enter(display)
    check_small_screen()
    check_no_display()


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert", "xdpyinfo")
    harness.run(test)
