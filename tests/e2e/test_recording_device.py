# SPDX-License-Identifier: GPL-3.0-or-later
"""Registra never silently empty, on the real program in a real window: a score opened from its
code (--partitura) records the bytes the mixdown's rules give, the same with SDL's disk audio
and with no sound device at all (SDL_AUDIODRIVER=nosuch); with the scene's ambience missing,
Registra shows its box and writes no file. Screenshots are kept in QUORVEL_E2E_SHOTS (default:
recording_shots in the current folder)."""

import os

import harness
from test_audio import clip

SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "recording_shots"))
# (slot, effect, left, right): two effects in track 0, one stretched over most of track 3.
SCORE = [(0, 0, 345, 500), (1, 12, 480, 700), (6, 3, 350, 779)]
SCENE = 1  # the seaside, MARE.WAV
CODE = harness.score_code({s: (effect, left, right) for s, effect, left, right in SCORE}, SCENE)


def model_recording(folder):
    """The recording by the rules: every slot at half amplitude over silence, its clip repeated
    to fill its length, L + 20 bytes after the 44-byte header."""
    length = len(clip(os.path.join(folder, "MARE.WAV")))
    mix = [128] * (length + 20)
    for _, effect, left, right in SCORE:
        # The sound names list the effects in the palette's order.
        samples = clip(os.path.join(folder, harness.SOUND_FILES[effect]))
        start = int((left - 344) / 436 * length)
        count = int((right - left) / 436 * length)
        for i in range(count):
            if start + i < len(mix):
                v = mix[start + i] + ((samples[i % len(samples)] - 128) >> 1)
                mix[start + i] = 0 if v < 0 else 255 if v > 255 else v
    data = bytes(mix)
    header = (b"RIFF" + (len(data) + 36).to_bytes(4, "little") + b"WAVEfmt "
              + (16).to_bytes(4, "little") + (1).to_bytes(2, "little") + (1).to_bytes(2, "little")
              + (11025).to_bytes(4, "little") + (11025).to_bytes(4, "little")
              + (1).to_bytes(2, "little") + (8).to_bytes(2, "little") + b"data"
              + len(data).to_bytes(4, "little"))
    return header + data


def recording(display, driver, shot):
    program = harness.Program(display, argv=[harness.BIN, "--partitura", CODE],
                              extra_env={"SDL_AUDIODRIVER": driver, "QUORVEL_SCALE": "1"})
    program.wait_window()
    program.key("alt+r")
    path = os.path.join(program.folder, "QUORVEL0.WAV")
    harness.wait_for("the recording", lambda: os.path.exists(path))
    display.screenshot(os.path.join(SHOTS, shot))
    program.key("Escape")
    assert program.wait_exit() == 0
    with open(path, "rb") as f:
        return f.read(), model_recording(program.folder)


def test(display):
    os.makedirs(SHOTS, exist_ok=True)
    heard, model = recording(display, "disk", "with-device.png")
    assert heard == model, "with a device, the recording is not the mixdown's"
    silent, model = recording(display, "nosuch", "no-device.png")
    assert silent == model, "without a device, the recording is not the mixdown's"

    # No ambience: the box says so, and nothing is written.
    program = harness.Program(display, argv=[harness.BIN, "--partitura", CODE],
                              extra_env={"SDL_AUDIODRIVER": "nosuch", "QUORVEL_SCALE": "1"})
    os.remove(os.path.join(program.folder, "MARE.WAV"))  # before the program reads it
    program.wait_window()
    program.key("alt+r")
    box = harness.wait_for("the error box", lambda: display.xdotool(
        "search", "--onlyvisible", "--name", "^Errore$")).split()[0]
    display.screenshot(os.path.join(SHOTS, "no-ambience.png"))
    assert not [n for n in os.listdir(program.folder) if n.upper().startswith("QUORVEL")
                or n.startswith(".quorvel-")]
    display.xdotool("windowfocus", "--sync", box)
    display.xdotool("key", "Return")
    harness.wait_for("the box to close", lambda: not display.xdotool(
        "search", "--onlyvisible", "--name", "^Errore$"))
    program.key("Escape")
    assert program.wait_exit() == 0
    print("screenshots in", SHOTS)


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert")
    harness.run_with_sounds(test)
