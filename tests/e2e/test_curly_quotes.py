# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's 8-bit text in a real window: the launcher's notice for a setting written
scene = “3” holds the code page's curly quotes (bytes 0x93 and 0x94), and the program's box
draws them as quotes, small marks high in the line beside the digit, not as the tall
missing-glyph box that reading those bytes as Latin-1 made of them."""

import harness

BOX = "^Quorvel$"
INK = 128  # a channel below this is the text's, on the box's white


def ink_runs(rows, left, top, right, bottom):
    """The runs of inked columns in the rectangle, each as its first row and last row of ink."""
    runs, current = [], None
    for x in range(left, right):
        inked = [y for y in range(top, bottom) if max(rows[y][x]) < INK]
        if inked:
            low, high = min(inked), max(inked)
            current = (low, high) if current is None else (min(current[0], low),
                                                           max(current[1], high))
        elif current:
            runs.append(current)
            current = None
    return runs + ([current] if current else [])


def test(display):
    # The bytes as the launcher hands them over, through Python's own escape for raw bytes.
    program = harness.Program(display, copy_sounds=False,
                              extra_env={"QUORVEL_LAUNCHER_NOTICE": "\udc933\udc94"})
    program.wait_window()
    box = harness.wait_for("the notice's box", lambda: next(
        iter((display.xdotool("search", "--onlyvisible", "--name", BOX) or "").split()), None))
    geometry = display.xdotool("getwindowgeometry", "--shell", box)
    g = dict(line.split("=") for line in geometry.split())
    bx, by, bw, bh = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def text_runs():
        _, _, rows = display.screenshot()
        # Above the OK button, whose face is grey, inside the box's border.
        face = next((y for y in range(by + 1, by + bh - 1)
                     if rows[y][bx + bw // 2] == (232, 232, 232)), by + bh - 1)
        runs = ink_runs(rows, bx + 2, by + 2, bx + bw - 2, face - 2)
        return runs if len(runs) >= 3 else None

    # The digit is the tallest; each quote (one or two marks) stands before or after it, in the
    # upper half of the digit's rows.
    runs = harness.wait_for("the notice's text drawn", text_runs)
    at = max(range(len(runs)), key=lambda i: runs[i][1] - runs[i][0])
    digit = runs[at]
    middle = (digit[0] + digit[1]) // 2
    before, after = runs[:at], runs[at + 1:]
    assert before and after, f"no quotes drawn beside the digit: the text's ink runs {runs}"
    for mark in before + after:
        assert mark[0] >= digit[0] - 1 and mark[1] < middle, \
            f"a quote's ink over rows {mark}, the digit's {digit}: not a quote's place"
    display.xdotool("key", "--window", box, "Return")
    harness.wait_for("the box to close", lambda: not display.xdotool(
        "search", "--onlyvisible", "--name", BOX))
    program.kill()


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert")
    harness.run(test)
