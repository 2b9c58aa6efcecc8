# SPDX-License-Identifier: GPL-3.0-or-later
"""A child's road through the editor in the real window: pick an icon (its name shows, its
preview is heard), put it into a slot, drag and stretch slots, Listen, Stop, Record, the
measuring box of Control + right click, Exit. The recording is compared byte for byte with a
mix worked out here from the slots' rectangles as the screenshot shows them. Then Record in a
folder the program may not write, as an unprivileged user: the error box, and the program goes
on. Screenshots are kept in QUORVEL_E2E_SHOTS (default: editor_road_shots here)."""

import os
import shutil
import struct
import subprocess
import tempfile

import harness

SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "editor_road_shots"))
RATE = 11025
FILL = (153, 204, 204)
BLACK = (0, 0, 0)
TEXT = (132, 126, 172)
# The effects of the road: palette cell, display name, file.
LEONESSA = ((177, 162), "LION")
CANE = ((111, 162), "CANE")
NOBODY = "65534"


def wav_data(path):
    """The samples as the program reads them: the header's data length from byte 44, what the
    file lacks counting as silence."""
    with open(path, "rb") as f:
        data = f.read()
    length = struct.unpack_from("<I", data, 40)[0]
    samples = data[44:44 + length]
    return samples + bytes([128]) * (length - len(samples))


def write_wav(path, samples):
    header = (b"RIFF" + struct.pack("<I", len(samples) + 36) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE, 1, 8) + b"data" +
              struct.pack("<I", len(samples)))
    with open(path, "wb") as f:
        f.write(header + bytes(samples))


def prepare_folder(folder):
    """The generated sounds where they are built; otherwise small ones made here, enough for the
    road: the seaside's ambience and the two effects it uses."""
    if harness.have_sounds():
        harness.copy_sound_files(folder)
        return
    write_wav(os.path.join(folder, "MARE.WAV"), [128 + (i // 40 % 9) - 4 for i in range(3 * RATE)])
    write_wav(os.path.join(folder, "LION.WAV"), [128 + (i % 50) - 25 for i in range(RATE // 2)])
    write_wav(os.path.join(folder, "CANE.WAV"), [128 + (30 if i // 20 % 2 else -30)
                                                  for i in range(RATE // 3)])


def mix_sample(a, b):
    return max(0, min(255, a + ((b - 128) >> 1)))


def reference_recording(folder, slots):
    """The file Record must write for the slots (effect file, left, right), slot 0 first."""
    length = len(wav_data(os.path.join(folder, "MARE.WAV")))
    total = length + 20
    mix = [128] * total
    for effect, left, right in slots:
        if effect is None:
            continue
        clip = wav_data(os.path.join(folder, effect + ".WAV"))
        start = int((left - 344) / 436 * float(length))
        count = int((right - left) / 436 * float(length))
        for i in range(max(count, 0) if clip else 0):
            if start + i >= total:
                break
            mix[start + i] = mix_sample(mix[start + i], clip[i % len(clip)])
    header = (b"RIFF" + struct.pack("<I", total + 36) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE, 1, 8) + b"data" +
              struct.pack("<I", total))
    return header + bytes(mix)


class Road:
    def __init__(self, display, program, shots):
        self.display, self.program, self.shots = display, program, shots
        self.origin = program.client_origin()
        self.count = 0

    def screen(self, name=None):
        path = None
        if name:
            self.count += 1
            path = os.path.join(self.shots, f"{self.count:02d}_{name}.png")
        return self.display.screenshot(path)[2]

    def at(self, rows, x, y):
        return self.program.pixel_at(rows, x, y, self.origin)

    def shows(self, rows, x, y, colour):
        """Whether the client pixel shows the colour (nearly, between whole factors)."""
        return harness.near(self.at(rows, x, y), colour)

    def slots_in_row(self, rows, row):
        """(left, right) of each slot rectangle in a track row, read on the screen below the
        labels: a black outline column next to the fill."""
        y = 126 + 27 * row + 22
        lefts, rights = [], []
        for x in range(345, 779):
            if not self.shows(rows, x, y, BLACK):
                continue
            if self.shows(rows, x + 1, y, FILL):
                lefts.append(x)
            if self.shows(rows, x - 1, y, FILL):
                rights.append(x + 1)
        return list(zip(lefts, rights))

    def label_centre(self, rows, row, left, right):
        """The middle of the label's pixels over a slot (white text, anti-aliased toward the
        fill), or None."""
        xs = [x for y in range(126 + 27 * row + 2, 126 + 27 * row + 24)
              for x in range(left + 1, right - 1) if self.at(rows, x, y)[0] >= 200]
        return (min(xs) + max(xs)) / 2 if len(xs) > 20 else None

    def wait_screen(self, what, check, name):
        """Waits until the screen passes the check, then keeps that screenshot."""
        harness.wait_for(what, lambda: check(self.screen()))
        rows = self.screen(name)
        assert check(rows), what + " (gone again)"
        return rows

    def x(self, *args):
        return self.display.xdotool(*args)

    def pointer(self, x, y):
        return self.program.pointer_at(x, y, self.origin)

    def drag(self, frm, to, steps=6):
        self.display.move_pointer(*self.pointer(*frm))
        self.x("mousedown", 1)
        for k in range(1, steps + 1):
            px = frm[0] + (to[0] - frm[0]) * k // steps
            self.display.move_pointer(*self.pointer(px, to[1]))
        self.x("mouseup", 1)


class Audio:
    """What SDL's disk driver wrote: the output at 11025 Hz, 8-bit mono. The ambience is found
    in it to learn its phase, so that what was added to it can be told apart."""

    def __init__(self, path, ambience):
        self.path, self.ambience = path, ambience

    def size(self):
        return os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def wait_past(self, position, what):
        harness.wait_for(what, lambda: self.size() > position, deadline=2 * harness.DEADLINE)

    def residual(self, since=0):
        """The output less the ambience (centred on 128), from where the ambience is found (or
        from since, where that is later: the bytes before are left 0)."""
        with open(self.path, "rb") as f:
            out = f.read()
        probe = loud_part(self.ambience, 2048)
        at = out.find(self.ambience[probe:probe + 2048])
        assert at >= 0, "the ambience is not in the audio output"
        start = at - probe
        length = len(self.ambience)
        rest = bytearray(len(out))
        for i in range(max(start, since, 0), len(out)):
            rest[i] = max(0, min(255, out[i] - self.ambience[(i - start) % length] + 128))
        return bytes(rest), max(start, 0)

    # The output is watched for what a click makes, not waited for by a count of bytes from when
    # the click was sent: on a busy machine the program may take the click a good part of a loop
    # later.
    def wait_heard(self, piece, since, what):
        """Waits until the piece is added to the ambience somewhere after since; where."""
        return harness.wait_for(what, lambda: self.residual(since)[0].find(piece, since) + 1,
                                deadline=2 * harness.DEADLINE, interval=0.2) - 1

    def wait_alone(self, since, what):
        """Waits until the output after since ends in a whole loop of the ambience alone."""
        length = len(self.ambience)

        def alone():
            with open(self.path, "rb") as f:
                out = f.read()
            at = out.find(self.ambience[:4000])
            s = len(out) - length
            if at < 0 or s < max(since, at):
                return False
            o = (s - at) % length
            return out[s:] == self.ambience[o:] + self.ambience[:o]
        harness.wait_for(what, alone, deadline=2 * harness.DEADLINE, interval=0.2)



def assert_recording(folder, slots):
    """Waits for QUORVEL0.WAV and compares it byte for byte with the mix of the slots."""
    recording = os.path.join(folder, "QUORVEL0.WAV")
    expected = reference_recording(folder, slots)
    assert any(b != 128 for b in expected[44:]), "the reference is silence: no clip read"
    harness.wait_for("QUORVEL0.WAV", lambda: os.path.exists(recording) and
                     os.path.getsize(recording) == len(expected))
    with open(recording, "rb") as f:
        written = f.read()
    if written != expected:
        first = next(i for i in range(len(expected)) if written[i] != expected[i])
        raise AssertionError(f"QUORVEL0.WAV differs from the reference from byte {first}")

def loud_part(samples, size):
    """The first place where a stretch of the size is not silence."""
    for i in range(0, max(len(samples) - size, 1), 64):
        if len(set(samples[i:i + size])) > 8:
            return i
    return 0


def road(display, shots=SHOTS, scale=1):
    """The road in a window on the display, at the scale asked for (None: the one that fits the
    screen): every step is given in client coordinates, and the recording must be the reference
    byte for byte."""
    os.makedirs(shots, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="quorvel-road-")
    try:
        prepare_folder(folder)
        # The sound at about eleven times real time: the road waits for whole loops of it.
        program = harness.Program(display, folder=folder, copy_sounds=False, scale=scale,
                                  extra_env={"SDL_DISKAUDIODELAY": "2"})
        program.wait_window()
        r = Road(display, program, shots)
        ambience = wav_data(os.path.join(folder, "MARE.WAV"))
        audio = Audio(program.audio, ambience)
        r.wait_screen("the score", lambda s: r.shows(s, 344, 125, BLACK) and
                      r.shows(s, 400, 140, FILL), "start")

        # An icon: its name shows below the palette and its preview plays.
        audio.wait_past(RATE // 2, "the ambience in the audio output")
        before_pick = audio.size()
        program.click(*LEONESSA[0])
        r.wait_screen("the effect's name", lambda s: sum(
            r.shows(s, x, y, TEXT) for y in range(320, 335) for x in range(61, 192)) > 10, "pick")
        lion = wav_data(os.path.join(folder, "LION.WAV"))
        probe = loud_part(lion, 1000)
        audio.wait_heard(lion[probe:probe + 1000], before_pick, "the preview in the audio output")

        # Into slot 0 by double click; its name is centred in it.
        program.click(400, 140, repeat=2)
        r.wait_screen("the name in slot 0", lambda s: r.label_centre(s, 0, 345, 454) is not None,
                      "assign")
        # Drag slot 0 by its body, then stretch it by its right outline.
        r.drag((400, 145), (480, 145))
        r.wait_screen("slot 0 moved", lambda s: r.slots_in_row(s, 0)[:1] == [(425, 534)], "drag")
        r.drag((533, 145), (550, 145))
        rows = r.wait_screen("slot 0 stretched",
                             lambda s: r.slots_in_row(s, 0)[:1] == [(425, 551)], "stretch")
        centre = r.label_centre(rows, 0, 425, 551)
        assert centre is not None and abs(centre - (425 + 551) / 2) <= 2, centre
        # A second effect into slot 3, whose left outline is then dragged to the left.
        program.click(*CANE[0])
        program.click(600, 165, repeat=2)
        r.wait_screen("the name in slot 3", lambda s: r.label_centre(s, 1, 563, 672) is not None,
                      "assign2")
        r.drag((563, 165), (540, 165))
        rows = r.wait_screen("slot 3 stretched",
                             lambda s: r.slots_in_row(s, 1) == [(345, 454), (540, 672)], "stretch2")
        geometry = {0: r.slots_in_row(rows, 0)[0], 3: r.slots_in_row(rows, 1)[1]}
        slots = [(None, 0, 0)] * 8
        slots[0] = (LEONESSA[1], *geometry[0])
        slots[3] = (CANE[1], *geometry[3])

        # Listen: the tracks join the ambience; Stop: the ambience alone again (a whole loop of
        # it, as slot 0's track is heard somewhere in every loop).
        track0 = [128] * len(ambience)
        start = int((geometry[0][0] - 344) / 436 * float(len(ambience)))
        for i in range(int((geometry[0][1] - geometry[0][0]) / 436 * float(len(ambience)))):
            track0[start + i] = lion[i % len(lion)]
        probe = start + loud_part(bytes(track0[start:]), 1000)
        listen_at = audio.size()
        program.click(30, 30)
        audio.wait_heard(bytes(track0[probe:probe + 1000]), listen_at,
                         "slot 0's track in the audio output of Listen")
        stop_at = audio.size()
        program.click(80, 30)
        audio.wait_alone(stop_at, "a whole loop of the ambience alone after Stop")

        # Record: the file is the mix of the slots at their places on the screen.
        program.click(150, 30)
        assert_recording(folder, slots)

        # Control + right click: the coordinates in a box over the dialog, closed by Enter.
        r.display.move_pointer(*r.pointer(400, 140))
        r.x("keydown", "ctrl", "click", 3, "keyup", "ctrl")
        box = harness.wait_for("the coordinate box", lambda: r.x(
            "search", "--onlyvisible", "--name", "^Coordinate click$"))
        box = box.split()[0]
        r.screen("coordinates")
        r.x("windowfocus", "--sync", box)
        r.x("key", "Return")
        harness.wait_for("the box to close", lambda: not r.x(
            "search", "--onlyvisible", "--name", "^Coordinate click$"))
        r.wait_screen("slot 0 keeps its effect",
                      lambda s: r.label_centre(s, 0, 425, 551) is not None, "after_box")

        # Exit from the strip ends the program with status 0.
        r.x("windowfocus", "--sync", program.window)
        program.click(195, 30)
        status = program.wait_exit()
        assert status == 0, f"Exit ended with status {status}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def unwritable(display):
    if os.geteuid() != 0:
        print("not root: the unprivileged run is left out")
        return
    folder = tempfile.mkdtemp(prefix="quorvel-road-ro-")
    try:
        prepare_folder(folder)
        os.chmod(folder, 0o755)  # readable, and writable by root alone
        for name in os.listdir(folder):
            os.chmod(os.path.join(folder, name), 0o644)
        program = harness.Program(display, folder=folder, copy_sounds=False, user=NOBODY)
        program.wait_window()
        r = Road(display, program, SHOTS)
        r.count = 20
        # Said at the start: the work cannot be kept in a folder the user cannot write.
        box = harness.wait_for("the start's box", lambda: r.x(
            "search", "--onlyvisible", "--name", "^Errore$")).split()[0]
        r.x("windowfocus", "--sync", box)
        r.x("key", "Return")
        harness.wait_for("the start's box to close", lambda: not r.x(
            "search", "--onlyvisible", "--name", "^Errore$"))
        program.window = r.x("search", "--onlyvisible", "--name", "^Quorvel").split()[0]
        r.x("windowfocus", "--sync", program.window)
        r.wait_screen("the score", lambda s: r.shows(s, 400, 140, FILL), "ro_start")
        program.click(*LEONESSA[0])
        program.click(400, 140, repeat=2)
        r.wait_screen("the name in slot 0", lambda s: r.label_centre(s, 0, 345, 454) is not None,
                      "ro_assign")
        program.click(150, 30)
        box = harness.wait_for("the error box", lambda: r.x(
            "search", "--onlyvisible", "--name", "^Errore$")).split()[0]
        rows = r.screen("ro_error")
        bx, by, bw, bh = box_geometry(r, box)
        dark = sum(1 for y in range(by, by + bh) for x in range(bx, bx + bw)
                   if sum(rows[y][x]) < 200)
        assert dark > 50, "no text in the error box"
        r.x("windowfocus", "--sync", box)
        r.x("key", "Return")
        harness.wait_for("the error box to close", lambda: not r.x(
            "search", "--onlyvisible", "--name", "^Errore$"))
        assert not [n for n in os.listdir(folder) if n.startswith("QUORVEL")]
        # The program goes on: it still takes a right click that clears the slot.
        r.x("windowfocus", "--sync", program.window)
        program.click(400, 140, button=3)
        r.wait_screen("slot 0 cleared", lambda s: r.label_centre(s, 0, 345, 454) is None,
                      "ro_cleared")
        program.click(195, 30)
        status = program.wait_exit()
        assert status == 0, f"Exit ended with status {status}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def box_geometry(r, window):
    values = dict(line.split("=", 1) for line in r.x("getwindowgeometry", "--shell",
                                                     window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def main(display):
    road(display)
    unwritable(display)


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "convert", "xdpyinfo", "setpriv")
    harness.run(main)
