# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program at twice its size on a 2048 x 1536 screen (QUORVEL_SCALE=2): the window is
1604 x 1206 at (222, 165), every client pixel a 2 x 2 block of the pixel the same screen shows
at factor 1 (QUORVEL_SCALE=1), and the child's road of the editor's test, done at the enlarged
window's pixels, records the same file byte for byte. Screenshots are kept in QUORVEL_E2E_SHOTS (default:
scaling_shots here)."""

import os

import harness
import test_editor_road

SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "scaling_shots"))
CLIENT = (800, 601)


def client_picture(display, program):
    """The client area on the screen as rows of bytes, one pixel of each block."""
    rows = display.screenshot()[2]
    ox, oy = program.client_origin()
    k = round(program.scale)
    picture = []
    for y in range(CLIENT[1]):
        line = rows.span(ox, oy + k * y, CLIENT[0] * k)
        picture.append(b"".join(line[3 * k * x:3 * k * x + 3] for x in range(CLIENT[0])))
    return picture


def block_faults(rows, program, plain):
    """Where the enlarged window differs from the plain picture: every client pixel must be a
    whole block of the plain pixel, inside a black border as wide as a block."""
    ox, oy = program.client_origin()
    k = round(program.scale)
    for y in range(CLIENT[1]):
        expected = b"".join(plain[y][3 * x:3 * x + 3] * k for x in range(CLIENT[0]))
        for dy in range(k):
            shown = rows.span(ox, oy + k * y + dy, CLIENT[0] * k)
            if shown != expected:
                x = next(i for i in range(len(expected)) if shown[i] != expected[i]) // 3
                return (f"window pixel {x},{k * y + dy} of the client area shows "
                        f"{tuple(shown[3 * x:3 * x + 3])}, not client pixel {x // k},{y}'s "
                        f"{tuple(expected[3 * x:3 * x + 3])}")
    x0, y0, width, height = program.geometry()
    for x, y in [(x0 + d, y0 + height // 2) for d in range(k)] + \
                [(x0 + width - 1 - d, y0 + 100) for d in range(k)] + \
                [(x0 + width // 2, y0 + d) for d in range(k)] + \
                [(x0 + 300, y0 + height - 1 - d) for d in range(k)]:
        if rows[y][x] != (0, 0, 0):
            return f"the border at {x},{y} is {rows[y][x]}"
    return None


def test(display):
    os.makedirs(SHOTS, exist_ok=True)
    plain_program = harness.Program(display, scale=1)
    plain_program.wait_window()
    assert plain_program.geometry() == (623, 467, 802, 603), plain_program.geometry()
    score = lambda rows: plain_program.pixel_at(rows, 344, 125) == (0, 0, 0)
    harness.wait_for("the score at factor 1", lambda: score(display.screenshot()[2]))
    display.screenshot(os.path.join(SHOTS, "factor1.png"))
    plain = client_picture(display, plain_program)
    plain_program.key("Escape")
    assert plain_program.wait_exit() == 0

    program = harness.Program(display, scale=2)
    program.wait_window()
    assert program.geometry() == (222, 165, 1604, 1206), program.geometry()
    assert program.scale == 2
    last = []

    def enlarged():
        last[:] = [block_faults(display.screenshot()[2], program, plain)]
        return last[0] is None
    try:
        harness.wait_for("every client pixel as a 2 x 2 block", enlarged, interval=0.2)
    except AssertionError:
        raise AssertionError(last[0])
    display.screenshot(os.path.join(SHOTS, "factor2.png"))
    program.key("Escape")
    assert program.wait_exit() == 0

    test_editor_road.road(display, shots=SHOTS, scale=2)


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert", "xdpyinfo")
    harness.run(test, width=2048, height=1536)
