# SPDX-License-Identifier: GPL-3.0-or-later
"""The class-sound box in the installed program, in a real window under Xvfb, with SDL's disk
audio driver as speaker and microphone (SDL_DISKAUDIOFILEIN: a raw 8-bit 11025 Hz file of a
laugh between silences): right click on Cane, Alt+R, Ferma when the level bar has risen and
fallen again, Enter for Usa; the folder then holds the class's CANE.WAV and a click on Cane plays
exactly that file in the disk output. An Ogg dropped on the window the same way, the recording
moving to precedenti/; Originale restores the program's sound, byte for byte in what a click
plays. A microphone that cannot be opened leaves the box saying so, nothing recorded."""

import os
import subprocess

import harness
import installed

SCENE = 2                      # the airport
DOG_ICON = (62 + 33 + 16, 146 + 16)
BOX = (180, 200, 620, 400)     # the box's place in the client area
CAPTION = (BOX[0] + 4, BOX[1] + 4)
CAPTION_BAND = (46, 84, 150)
LEVEL = (BOX[0] + 12 + 2, BOX[1] + 24 + 12 + 62)
LEVEL_COLOURS = ((60, 170, 80), (220, 120, 40))
# Buttons: the text inside their frames, black when enabled, grey when not.
FERMA = (BOX[0] + 129, BOX[1] + 137, BOX[0] + 213, BOX[1] + 153)
USA = (BOX[0] + 78, BOX[1] + 168, BOX[0] + 162, BOX[1] + 184)
STATUS = (BOX[0] + 12, BOX[1] + 36, BOX[2] - 12, BOX[1] + 80)
PREVIEW_BYTES = 65798
MIC_LEAD = 5512                # the microphone's half second of silence before the laugh
XDND_DROP = os.environ.get("QUORVEL_XDND_DROP", "")


def samples(path):
    with open(path, "rb") as f:
        return f.read()[44:]


def read_so_far(pid, path):
    """How far the process (or one it started) has read the file, from its open descriptor's
    position; 0 while none has it open. The driver reads ahead of what the program has taken by
    at most a buffer."""
    wanted, pids = os.path.realpath(path), [str(pid)]
    for p in pids:
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    pids += f.read().split()
            for fd in os.listdir(f"/proc/{p}/fd"):
                if os.path.realpath(f"/proc/{p}/fd/{fd}") == wanted:
                    with open(f"/proc/{p}/fdinfo/{fd}") as f:
                        return int(f.readline().split()[1])  # "pos:\t<bytes>"
        except OSError:  # it ended, or closed the file, meanwhile
            continue
    return 0


def pixel(program, cx, cy, origin=None):
    return program.client_pixel(cx, cy, origin)


def box_open(program):
    return pixel(program, *CAPTION) == CAPTION_BAND


def wait_box(program, shown):
    harness.wait_for("the box " + ("to open" if shown else "to close"),
                     lambda: box_open(program) == shown)


def plays(program, ambience, sound, since):
    """Whether the output from byte `since` on holds sound once, over the ambience looping from
    where it began: the residual after the ambience is taken away, found and compared."""
    def heard():
        with open(program.audio, "rb") as f:
            out = f.read()
        if len(out) < since + len(sound) + 2000:
            return None
        L = len(ambience)
        start = out.find(ambience[:4000])
        assert 0 <= start < 11025, f"the ambience starts at output byte {start}"
        residual = bytes(max(0, min(255, out[j] - ambience[(j - start) % L] + 128))
                         for j in range(since, len(out)))
        # Where the sum saturated, the residual says nothing: those bytes are passed over. The
        # start is found from short pieces of the sound, any of which may hold a saturated byte.
        def matches(at):
            return all(residual[at + i] == s or out[since + at + i] in (0, 255)
                       for i, s in enumerate(sound))
        for k in range(0, len(sound) - 64, 512):
            piece = residual.find(sound[k:k + 64], k)
            while piece >= 0:
                at = piece - k
                if at + len(sound) > len(residual):
                    return None  # not all of it has been played yet
                if matches(at):
                    return "heard"
                piece = residual.find(sound[k:k + 64], piece + 1)
        return None
    return harness.wait_for("the preview in the output", heard, deadline=2 * harness.DEADLINE,
                            interval=0.5)


def region_pixels(program, rect):
    rows = program.display.screenshot()[2]
    origin = program.client_origin()
    return [program.pixel_at(rows, x, y, origin) for y in range(rect[1], rect[3])
            for x in range(rect[0], rect[2])]


def enabled(program, button):
    return (0, 0, 0) in region_pixels(program, button)


def test(display):
    tree = installed.Tree()
    home = installed.temp_folder("quorvel-home-")
    music = os.path.join(home, "Music", "Quorvel")
    inputs = installed.temp_folder("quorvel-inputs-")
    laugh = samples(os.path.join(tree.sounds, "RISATA.WAV"))
    mic = os.path.join(inputs, "mic.raw")
    with open(mic, "wb") as f:
        f.write(bytes([128]) * MIC_LEAD + laugh + bytes([128]) * 11025 * 30)
    ogg = os.path.join(inputs, "campanello.ogg")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", ogg, "synth", "1.5", "sine", "880",
                    "gain", "-9"], check=True, capture_output=True)

    run_dir = installed.temp_folder("quorvel-run-")
    program = harness.Program(display, folder=run_dir, copy_sounds=False,
                              argv=[tree.launcher, str(SCENE)],
                              extra_env={"HOME": home, "SDL_DISKAUDIOFILEIN": mic})
    program.wait_window()
    ambience = samples(os.path.join(music, "AIRPORT.WAV"))
    cane = os.path.join(music, "CANE.WAV")
    installed_cane = samples(os.path.join(tree.sounds, "CANE.WAV"))

    # Recorded from the microphone: the bar rises with the laugh and falls in the silence after.
    program.click(*DOG_ICON, button=3)
    wait_box(program, True)
    program.key("alt+r")
    # The bar shows only while the laugh comes in: looked at as often as the display answers.
    origin = program.client_origin()
    try:
        harness.wait_for("the level bar to rise",
                         lambda: pixel(program, *LEVEL, origin) in LEVEL_COLOURS, interval=0.01)
    except AssertionError as e:
        # Whether the recording began at all, and how far into the laugh it got.
        raise AssertionError(f"{e} (the microphone read to byte "
                             f"{read_so_far(program.proc.pid, mic)}; the laugh is bytes "
                             f"{MIC_LEAD}..{MIC_LEAD + len(laugh)})") from None
    # The laugh has short silences of its own: its end is where the microphone has given a second
    # of the silence after it, in the sound's own time (a busy machine can hold the program's
    # frames back for longer than those silences), and the bar is empty.
    after_laugh = MIC_LEAD + len(laugh) + 11025
    harness.wait_for("a second of the microphone after the laugh",
                     lambda: read_so_far(program.proc.pid, mic) >= after_laugh)
    harness.wait_for("the level bar to fall", lambda: pixel(program, *LEVEL) not in LEVEL_COLOURS)
    program.key("alt+f")
    program.key("Return")
    wait_box(program, False)
    assert os.path.isfile(cane) and not os.path.islink(cane), "CANE.WAV is not the class's own"
    recorded = samples(cane)
    assert abs(installed.loudness(cane) + 18.0) <= 1.0, installed.loudness(cane)
    # The laugh and 20 ms of the quiet on each side.
    assert abs(len(recorded) - len(laugh)) < 1500, (len(recorded), len(laugh))
    since = os.path.getsize(program.audio)
    program.click(*DOG_ICON)
    assert plays(program, ambience, recorded, since) == "heard"

    # A dropped Ogg the same way; the recording goes into precedenti/.
    if not XDND_DROP:
        print("no xdnd_drop: the dropped file is left out")
    else:
        program.click(*DOG_ICON, button=3)
        wait_box(program, True)
        program.key("alt+d")
        x, y = program.pointer_at(400, 300)
        drop = subprocess.run([XDND_DROP, program.window, str(x), str(y), ogg],
                              env=display.env(), capture_output=True, text=True, timeout=60)
        assert drop.returncode == 0, drop.stderr
        harness.wait_for("the file on offer", lambda: enabled(program, USA))
        program.key("Return")
        wait_box(program, False)
        aside = os.path.join(music, "precedenti", "CANE.1.WAV")
        assert samples(aside) == recorded, "the recording is not in precedenti/"
        from_file = samples(cane)
        assert abs(len(from_file) - round(1.5 * 11025)) < 300, len(from_file)
        since = os.path.getsize(program.audio)
        program.click(*DOG_ICON)
        assert plays(program, ambience, from_file, since) == "heard"

    # Originale: the link to the installed sound again, and a click plays it.
    program.click(*DOG_ICON, button=3)
    wait_box(program, True)
    program.key("alt+o")
    wait_box(program, False)
    assert os.readlink(cane) == os.path.join(tree.sounds, "CANE.WAV")
    since = os.path.getsize(program.audio)
    program.click(*DOG_ICON)
    assert plays(program, ambience, installed_cane[:PREVIEW_BYTES], since) == "heard"
    program.key("Escape")
    assert program.wait_exit() == 0

    # No microphone: the box says so and nothing starts.
    program = harness.Program(display, folder=run_dir, copy_sounds=False,
                              argv=[tree.launcher, str(SCENE)],
                              extra_env={"HOME": home,
                                         "SDL_DISKAUDIOFILEIN": os.path.join(inputs, "none.raw")})
    program.wait_window()
    program.click(*DOG_ICON, button=3)
    wait_box(program, True)
    before = region_pixels(program, STATUS)
    program.key("alt+r")
    harness.wait_for("the box's message", lambda: region_pixels(program, STATUS) != before)
    assert not enabled(program, FERMA), "Ferma is enabled: a recording started"
    assert pixel(program, *LEVEL) not in LEVEL_COLOURS
    program.key("Escape")
    wait_box(program, False)
    program.key("Escape")
    assert program.wait_exit() == 0


if __name__ == "__main__":
    installed.require("sox", "Xvfb", "xdotool", "convert")
    harness.run(test)
    installed.clean_up()
