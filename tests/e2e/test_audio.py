# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program's sound, as SDL's disk driver writes it: the ambience looped byte for byte
from start-up, Listen and Record with the empty score changing nothing and writing nothing, a
palette preview mixed over the ambience, and Listen of one slot over both, then Stop.

The output is paced at about ten times real time (SDL_DISKAUDIODELAY), so that a loop of the
ambience passes in a second or two. The raw output and its spectrogram are kept in the
program's folder (printed at the end) for a person to look at and listen to."""

import os
import shutil
import subprocess

import harness

SCENE = 1                # the seaside: MARE.WAV
EFFECT = 0               # BLACKBRD.WAV, the palette's first icon
PREVIEW_BYTES = 65798
PERIOD = 256


def clip(path):
    """A WAV file's samples as the program reads them: the length at 40, the data from 44."""
    with open(path, "rb") as f:
        data = f.read()
    length = int.from_bytes(data[40:44], "little")
    samples = data[44:44 + length]
    return samples + bytes([128]) * (length - len(samples))


class Source:
    """One buffer heard from output byte `start`: once, or looping until output byte `end`."""

    def __init__(self, samples, start, loop, end=None):
        self.samples, self.start, self.loop, self.end = samples, start, loop, end

    def deviation(self, j):
        i = j - self.start
        if i < 0 or (self.end is not None and j >= self.end):
            return 0
        if self.loop:
            i %= len(self.samples)
        elif i >= len(self.samples):
            return 0
        return self.samples[i] - 128


def expected(sources, j):
    v = 128 + sum(s.deviation(j) for s in sources)
    return 0 if v < 0 else 255 if v > 255 else v


def first_mismatch(out, sources, start, end=None):
    end = len(out) if end is None else min(end, len(out))
    for j in range(start, end):
        if out[j] != expected(sources, j):
            return j
    return None


def find_start(out, sources, make, low, high, window=4000):
    """The output byte where a new source `make(start)` begins, searched in [low, high]: the
    one start from which the next `window` bytes match the sound with it."""
    for start in range(max(0, low), high + 1):
        trial = sources + [make(start)]
        if first_mismatch(out, trial, start, start + window) is None:
            return start
    return None


def wait_growth(program, size):
    harness.wait_for(f"{size} bytes of sound output",
                     lambda: os.path.exists(program.audio) and os.path.getsize(program.audio) >= size)


def wait_ambience_alone(program, ambience):
    """Waits until the output ends in two whole loops of the ambience alone, in its phase. A
    looping track, silent for part of each loop, could not leave one; and the first place where
    the stopped track is missed, somewhere in the first of them, has a loop's length after it."""
    L = len(ambience)

    def alone():
        with open(program.audio, "rb") as f:
            out = f.read()
        k = out.find(ambience[:4000])
        s = len(out) - 2 * L
        if k < 0 or s < k:
            return False
        o = (s - k) % L
        return out[s:] == ambience[o:] + ambience + ambience[:o]

    harness.wait_for("two whole loops of the ambience alone after Stop", alone)


def test(display):
    os.environ["SDL_DISKAUDIODELAY"] = "2"  # 256 frames every 2 ms: about 11 times real time
    program = harness.Program(display, scene=SCENE)
    ambience = clip(os.path.join(program.folder, "MARE.WAV"))
    effect = clip(os.path.join(program.folder, "BLACKBRD.WAV"))
    L = len(ambience)
    program.wait_window()

    # Start-up: the ambience loops. Listen and Record with the empty score change nothing.
    wait_growth(program, L + 20000)
    program.key("alt+a")
    wait_growth(program, 2 * L + 20000)
    program.key("alt+r")
    # A preview of the first icon, then that effect in slot 0 (at its first place) and Listen.
    program.click(62 - 1 + 16, 146 - 1 + 16)
    program.click(400, 139, repeat=2)
    wait_growth(program, os.path.getsize(program.audio) + PREVIEW_BYTES // 2)
    program.key("alt+a")
    wait_growth(program, os.path.getsize(program.audio) + L + 20000)
    program.key("alt+f")
    # Measured from the output, not from when the key was sent: on a busy machine the program
    # may take the key a good part of a loop later.
    wait_ambience_alone(program, ambience)
    program.key("Escape")
    assert program.wait_exit() == 0, program.proc.stderr.read()

    recordings = [n for n in os.listdir(program.folder) if n.upper().startswith("QUORVEL")]
    assert recordings == [], f"Record with the empty score wrote {recordings}"

    with open(program.audio, "rb") as f:
        out = f.read()
    keep_for_a_person(program, out)

    # Leading silence until the device first mixed the ambience, then the loop from its start.
    k = out.find(ambience[:4000])
    assert k >= 0, "the ambience's first bytes are not in the output"
    assert all(b == 128 for b in out[:k]), "sound before the ambience started"
    assert k < 11025, f"the ambience started only after {k} bytes of silence"
    sound = [Source(ambience, k, loop=True)]
    m1 = first_mismatch(out, sound, k)
    assert m1 is not None, "nothing but the ambience was ever heard: no preview"
    assert m1 >= k + 2 * L + 20000, (
        f"the ambience changed at byte {m1}, {m1 - k} bytes after it started, before the preview")

    # The preview: the effect then silence, 65798 bytes, once, added to the ambience.
    preview = bytes(effect[:PREVIEW_BYTES]) + bytes([128]) * max(0, PREVIEW_BYTES - len(effect))
    lead = next(i for i, b in enumerate(preview) if b != 128)
    p = find_start(out, sound, lambda s: Source(preview, s, loop=False), m1 - lead - PERIOD, m1)
    assert p is not None, f"no preview of the effect over the ambience near byte {m1}"
    sound.append(Source(preview, p, loop=False))

    # Listen: track 0 holds the effect from sample trunc(L / 436) for trunc(L * 109 / 436)
    # samples, looping from its start over the ambience.
    start, count = int(1 / 436 * L), int(109 / 436 * L)
    track = bytearray([128]) * L
    for i in range(count):
        if start + i < L:
            track[start + i] = effect[i % len(effect)]
    m2 = first_mismatch(out, sound, p)
    assert m2 is not None, "Listen of the slot was never heard"
    lead = start + next(i for i, b in enumerate(effect) if b != 128)
    q = find_start(out, sound, lambda s: Source(track, s, loop=True), m2 - lead - PERIOD, m2)
    assert q is not None, f"no track 0 over the ambience near byte {m2}"
    sound.append(Source(track, q, loop=True))

    # Stop: the track falls silent; the ambience goes on unchanged to the end.
    m3 = first_mismatch(out, sound, q)
    assert m3 is not None and m3 >= q + L, f"the track did not loop a whole time (to {m3})"
    sound[-1].end = m3
    rest = first_mismatch(out, sound, m3)
    assert rest is None, f"after Stop the output is not the ambience at byte {rest}"
    assert len(out) - m3 > L // 2, "too little output after Stop to tell"
    print(f"ambience from byte {k}, preview from {p}, Listen from {q}, Stop by {m3}, "
          f"{len(out)} bytes in all")


def keep_for_a_person(program, out):
    raw = os.path.join(program.folder, "output.u8")
    with open(raw, "wb") as f:
        f.write(out)
    if shutil.which("sox"):
        png = os.path.join(program.folder, "output.png")
        subprocess.run(["sox", "-t", "u8", "-r", "11025", "-c", "1", raw, "-n", "spectrogram",
                        "-x", "1600", "-y", "257", "-t", "disk output", "-o", png],
                       check=False, capture_output=True)
        print(f"spectrogram: {png}")
    print(f"raw output (u8, 11025 Hz, mono): {raw}")


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "xdpyinfo")
    harness.run_with_sounds(test)
