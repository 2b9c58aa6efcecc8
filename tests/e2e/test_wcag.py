# SPDX-License-Identifier: GPL-3.0-or-later
"""The sound made visible and the ambience silenced, in the real program under Xvfb with SDL's
disk driver: Alt+S leaves only the tracks in the output and brings the ambience back where its
loop stands, a recording the same bytes either way; while the score of four tracks plays, the
window shows a playhead where the output has got to, lit slots under it, and after Ferma the
window is the one before Ascolta. Screenshots are kept in the program's folder."""

import os

import harness

SCENE = 1                # the seaside: MARE.WAV
EFFECT = 0               # BLACKBRD.WAV
PLAYHEAD = (204, 0, 0)   # the line's colour in the screen's look
LIT = (102, 221, 238)    # a lit slot's fill


def clip(path):
    with open(path, "rb") as f:
        data = f.read()
    length = int.from_bytes(data[40:44], "little")
    return data[44:44 + length]


def output(program):
    with open(program.audio, "rb") as f:
        return f.read()


def place_four(program):
    """The first icon into each track's first slot, by click and double click."""
    program.click(62 - 1 + 16, 146 - 1 + 16)
    for t in range(4):
        program.click(400, 139 + 27 * t, repeat=2)


def ambience_test(display):
    os.environ["SDL_DISKAUDIODELAY"] = "2"  # about eleven times real time
    program = harness.Program(display, scene=SCENE)
    ambience = clip(os.path.join(program.folder, "MARE.WAV"))
    L = len(ambience)
    program.wait_window()
    harness.wait_for("the ambience", lambda: output(program).find(ambience[:4000]) >= 0)
    program.key("alt+s")
    # Silence and nothing else, a whole loop of it: the ambience goes on silently.
    harness.wait_for("a loop of silence", lambda: output(program)[-L:] == bytes([128]) * L)
    program.key("alt+s")

    def back():
        out = output(program)
        k = out.find(ambience[:4000])
        tail = len(out) - 2 * L
        last_silent = out.rfind(bytes([128]) * 4096)
        if tail <= last_silent + 4096:
            return False
        # From where the loop stands: in the phase it has had since it first started.
        return all(out[j] == ambience[(j - k) % L] for j in range(tail, len(out)))
    harness.wait_for("the ambience again, where its loop stands", back)

    # A recording is the same bytes with the ambience heard or not.
    place_four(program)
    program.key("alt+r")
    harness.wait_for("the first recording", lambda: os.path.exists(os.path.join(program.folder, "QUORVEL0.WAV")))
    program.key("alt+s")
    program.key("alt+r")
    second = os.path.join(program.folder, "QUORVEL1.WAV")
    harness.wait_for("the second recording", lambda: os.path.exists(second))
    with open(os.path.join(program.folder, "QUORVEL0.WAV"), "rb") as a, open(second, "rb") as b:
        assert a.read() == b.read(), "the recordings differ"
    program.key("Escape")
    assert program.wait_exit() == 0


def playhead_test(display):
    os.environ["SDL_DISKAUDIODELAY"] = "23"  # real time: the display's frames follow the sound
    program = harness.Program(display, scene=SCENE)
    ambience = clip(os.path.join(program.folder, "MARE.WAV"))
    L = len(ambience)
    program.wait_window()
    place_four(program)
    program.move_to(250, 450)  # the pointer off the score
    origin = program.client_origin()

    def client(rows, x, y):
        return program.pixel_at(rows, x, y, origin)

    def score_pixels(rows):
        return [client(rows, x, y) for y in range(125, 235) for x in range(344, 780)]

    harness.wait_for("the score painted", lambda: client(display.screenshot()[2], 400, 139) != (153, 204, 204))
    _, _, rows = display.screenshot(os.path.join(program.folder, "before.png"))
    before = score_pixels(rows)
    # The tracks start with Alt+A: between the output's length just before and just after.
    start_low = len(output(program))
    program.key("alt+a")
    harness.wait_for("the playhead", lambda: any(client(display.screenshot()[2], x, 128) == PLAYHEAD
                                                 for x in range(344, 780)))
    start_high = len(output(program))
    places = []
    for shot in range(4):
        # A shot where the line is where the output had got to, less the tracks' start: the disk
        # driver's file lags by its buffer of 4096 bytes and a period, the screenshot by a frame
        # or two. A busy machine can show a frame later than that, so the shot is taken again
        # until one is in step; a line that does not follow the output never is.
        seen = []

        def in_step():
            low = len(output(program))
            _, _, rows = display.screenshot(os.path.join(program.folder, f"playing{shot}.png"))
            high = len(output(program))
            xs = [x for x in range(344, 780) if client(rows, x, 128) == PLAYHEAD]
            assert len(xs) == 2 and xs[1] == xs[0] + 1, f"shot {shot}: the line at {xs}"
            lo = (low - start_high - 4096 - 1024) % L * 436 // L + 344
            hi = (high - start_low + 1024) % L * 436 // L + 344
            seen.append((xs[0], lo, hi))
            inside = lo <= xs[0] <= hi if lo <= hi else xs[0] >= lo or xs[0] <= hi
            return (rows, xs, high) if inside else None

        try:
            rows, xs, high = harness.wait_for(f"shot {shot}: the line where the output is", in_step,
                                              deadline=10)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; the line and the output's bounds: {seen[-5:]}")
        places.append(xs[0])
        # The slots under the line are lit, those of the first column.
        if 352 < xs[0] < 452:
            assert client(rows, 350, 130) == LIT, f"shot {shot}: slot 0 not lit"
        harness.wait_for("the line to move", lambda: len(output(program)) > high + 2205)
    assert len(set(places)) >= 3, f"the line stood still: {places}"
    program.key("alt+f")
    harness.wait_for("the score at rest",
                     lambda: score_pixels(display.screenshot()[2]) == before)
    display.screenshot(os.path.join(program.folder, "after.png"))
    program.key("Escape")
    assert program.wait_exit() == 0
    print("screenshots in", program.folder)


def test(display):
    ambience_test(display)
    playhead_test(display)


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert")
    harness.run_with_sounds(test)
