# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program filling a 1920 x 1080 screen: the window at the largest scale that fits
(1436 x 1080 at (242, 0), s = 1080 / 603), its picture the factor-1 picture enlarged by the sharp
rule, a click on each corner pixel of all 25 icons picking that icon, F11 over the whole screen
and back, --fullscreen from the start, and the editor's road at that scale recording the same
file. Screenshots are kept in QUORVEL_E2E_SHOTS (default: fill_screen_shots here)."""

import os

import harness
import test_editor_road

SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "fill_screen_shots"))
SCREEN = (1920, 1080)
FILLED = (242, 0, 1436, 1080)
PLAIN = (559, 239, 802, 603)
NAME = (58, 318, 196, 337)  # client pixels around the effect's name under the palette


def window_picture(display, frame):
    """The screen's pixels in the frame (x, y, width, height) as rows of bytes."""
    x, y, width, height = frame
    rows = display.screenshot()[2]
    return [rows.span(x, y + j, width) for j in range(height)]


def sharp_faults(shown, expected):
    """Where the shown rows differ from the expected ones by more than 2 levels, or None."""
    for y, (got, want) in enumerate(zip(shown, expected)):
        if got == want:
            continue
        for i, (u, v) in enumerate(zip(got, want)):
            if abs(u - v) > 2:
                return f"pixel {i // 3},{y} shows {tuple(got[i // 3 * 3:i // 3 * 3 + 3])}, " \
                       f"the sharp rule {tuple(want[i // 3 * 3:i // 3 * 3 + 3])}"
    return None


def wait_picture(display, frame, expected, what):
    last = []

    def same():
        last[:] = [sharp_faults(window_picture(display, frame), expected)]
        return last[0] is None
    try:
        harness.wait_for(what, same, interval=0.2)
    except AssertionError:
        raise AssertionError(f"{what}: {last[0]}")


def icon_cell(i):
    """The client pixels of icon i's cell that pick it: left, top, right, bottom, inclusive."""
    column, row = i % 5, i // 5
    return (max(62, 61 + 33 * column), max(146, 145 + 33 * row),
            61 + 33 * column + 32 if column < 4 else 226, min(309, 145 + 33 * row + 32))


def corners_pick_their_icons(display, program):
    """Each icon's middle first, to learn how its name looks; then each corner of every icon,
    one icon after the other so that the name changes at each click."""
    x0, y0 = program.pointer_at(NAME[0], NAME[1])
    x1, y1 = program.pointer_at(NAME[2], NAME[3])

    def name():
        return display.area(x0, y0, x1 - x0, y1 - y0)
    names = []
    for i in range(25):
        left, top, right, bottom = icon_cell(i)
        before = name()
        program.click((left + right) // 2, (top + bottom) // 2)
        names.append(harness.wait_for(f"icon {i}'s name", lambda: (lambda n: n if n != before
                                                                    else None)(name())))
    assert len(set(names)) == 25, "two icons show the same name"
    for corner in range(4):
        for i in range(25):
            left, top, right, bottom = icon_cell(i)
            x, y = ((left, top), (right, top), (left, bottom), (right, bottom))[corner]
            program.click(x, y)
            shown = []
            try:
                harness.wait_for(f"icon {i}'s name after a click on {x},{y}",
                                 lambda: shown.append(name()) or shown[-1] == names[i])
            except AssertionError:
                picked = names.index(shown[-1]) if shown[-1] in names else None
                raise AssertionError(f"a click on client {x},{y} picked icon {picked}, not {i}")


def test(display):
    os.makedirs(SHOTS, exist_ok=True)
    plain_program = harness.Program(display, scale=1)
    plain_program.wait_window()
    assert plain_program.geometry() == PLAIN, plain_program.geometry()
    harness.wait_for("the score at factor 1", lambda: plain_program.pixel_at(
        display.screenshot()[2], 344, 125) == (0, 0, 0))
    display.screenshot(os.path.join(SHOTS, "factor1.png"))
    plain = window_picture(display, PLAIN)
    expected = harness.sharp_enlarge(plain, 802, 603, FILLED[2], FILLED[3])
    plain_program.key("Escape")
    assert plain_program.wait_exit() == 0

    program = harness.Program(display, scale=None)
    program.wait_window()
    assert program.geometry() == FILLED, program.geometry()
    wait_picture(display, FILLED, expected, "the factor-1 picture enlarged by the sharp rule")
    display.screenshot(os.path.join(SHOTS, "filled.png"))
    corners_pick_their_icons(display, program)
    display.screenshot(os.path.join(SHOTS, "filled_picked.png"))
    program.key("Escape")
    assert program.wait_exit() == 0

    # F11 from the window at its own size: the whole screen, the picture at the scale that fits
    # centred on black; F11 again: the window as it was; Enter still ends the program.
    program = harness.Program(display, scale=1)
    program.wait_window()
    harness.wait_for("the score", lambda: program.pixel_at(display.screenshot()[2], 344, 125) ==
                     (0, 0, 0))
    program.key("F11")
    harness.wait_for("the whole screen", lambda: program.geometry() == (0, 0) + SCREEN)
    wait_picture(display, FILLED, expected, "the fullscreen picture")
    rows = display.screenshot(os.path.join(SHOTS, "fullscreen.png"))[2]
    for x in (0, 120, FILLED[0] - 1, FILLED[0] + FILLED[2], SCREEN[0] - 1):
        for y in (0, 540, SCREEN[1] - 1):
            assert rows[y][x] == (0, 0, 0), f"the screen at {x},{y} is {rows[y][x]}, not black"
    program.key("F11")
    harness.wait_for("the window again", lambda: program.geometry() == PLAIN)
    wait_picture(display, PLAIN, plain, "the picture at factor 1 again")
    program.key("Return")
    assert program.wait_exit() == 0

    # --fullscreen before the scene: the whole screen from the start; F11 leaves it.
    program = harness.Program(display, argv=[harness.BIN, "--fullscreen", "2"], scale=1)
    program.wait_window()
    assert program.geometry() == (0, 0) + SCREEN, program.geometry()
    program.key("F11")
    harness.wait_for("the window after --fullscreen", lambda: program.geometry() == PLAIN)
    program.key("Escape")
    assert program.wait_exit() == 0

    test_editor_road.road(display, shots=SHOTS, scale=None)


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert", "xdpyinfo")
    harness.run(test, width=SCREEN[0], height=SCREEN[1])
