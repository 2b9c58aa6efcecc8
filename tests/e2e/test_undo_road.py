# SPDX-License-Identifier: GPL-3.0-or-later
"""Undo and redo in the real window: an effect put into a slot and the slot moved, Ctrl+Z twice
(the score is then what it was at the start, to the pixel), Ctrl+Y twice (the moved slot is back,
to the pixel), and Record writes the recording of the score as it was redone. Screenshots are
kept in QUORVEL_E2E_SHOTS (default: undo_road_shots here)."""

import os
import shutil
import tempfile

import harness
from test_editor_road import LEONESSA, Road, assert_recording, prepare_folder

SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "undo_road_shots"))
SCORE = (344, 125, 780, 235)  # the score's rectangle in client pixels


def score_pixels(road, rows):
    left, top, right, bottom = SCORE
    return [road.at(rows, x, y) for y in range(top, bottom) for x in range(left, right)]


def undo_road(display):
    os.makedirs(SHOTS, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="quorvel-undo-")
    try:
        prepare_folder(folder)
        program = harness.Program(display, folder=folder, copy_sounds=False)
        program.wait_window()
        r = Road(display, program, SHOTS)
        start = score_pixels(r, r.wait_screen(
            "the score", lambda s: r.slots_in_row(s, 0) == [(345, 454), (563, 672)], "start"))

        program.click(*LEONESSA[0])
        program.click(400, 140, repeat=2)
        assigned = score_pixels(r, r.wait_screen(
            "the name in slot 0", lambda s: r.label_centre(s, 0, 345, 454) is not None, "assign"))
        r.drag((400, 145), (480, 145))
        moved_rows = r.wait_screen("slot 0 moved",
                                   lambda s: r.slots_in_row(s, 0)[:1] == [(425, 534)], "move")
        assert r.label_centre(moved_rows, 0, 425, 534) is not None, "the name did not move along"
        moved = score_pixels(r, moved_rows)

        # Each key shows the score as it was before the step, then after it again.
        for keys, expected, name in [("ctrl+z", assigned, "undo_move"),
                                     ("ctrl+z", start, "undo_assign"),
                                     ("ctrl+y", assigned, "redo_assign"),
                                     ("ctrl+y", moved, "redo_move")]:
            program.key(keys)
            r.wait_screen(name.replace("_", " "), lambda s: score_pixels(r, s) == expected, name)

        program.click(150, 30)  # Record
        slots = [(None, 0, 0)] * 8
        slots[0] = (LEONESSA[1], 425, 534)
        assert_recording(folder, slots)

        program.click(195, 30)  # Exit
        assert program.wait_exit() == 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert")
    harness.run(undo_road)
