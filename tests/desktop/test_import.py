# SPDX-License-Identifier: GPL-3.0-or-later
"""A class's own sounds through the installed launcher: --import of a 16-bit 44100 Hz stereo
WAV, an Ogg Vorbis, an MP3 and a 0.3 s clip (made here with sox) as an effect, and of the Ogg and
a 12 s FLAC as an ambience; each result the program's own format at the loudness of its kind and
of the right length, an earlier own file kept in precedenti/; a scene's file under 10 s refused
with its length; then --restore and --list with the own files' lengths; and files that cannot be
read, a NAME that is none of the sounds and a folder that cannot be written, each changing
nothing."""

import math
import os
import resource
import signal
import struct
import subprocess
import wave

import installed

EFFECT_LUFS, AMBIENCE_LUFS = -18.0, -30.0
CEILING_CODE = int(127 * 10 ** (-1 / 20))  # the largest deviation at or under -1 dBFS
PREVIEW_BYTES = 65798
LOOP_BYTES = 20 * 11025
KEPT = round(0.02 * 11025)  # of the quiet before an effect's first sound


def sox(out, *effects, rate=44100, channels=2, bits=16):
    """A file made by sox from nothing; bits=None for the compressed formats."""
    depth = ["-b", str(bits)] if bits else []
    subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), *depth, out, *effects],
                   check=True, capture_output=True)
    return out


def chord_with_offset(out):
    """16-bit stereo at 44100 Hz: half a second of silence, then 2 s of a chord, each channel
    a note, all on a DC offset of a tenth of full scale."""
    rate = 44100
    frames = bytearray()
    for i in range(int(2.5 * rate)):
        t = i / rate - 0.5
        left = right = 0.1
        if t >= 0:
            left += 0.3 * math.sin(2 * math.pi * 300 * t)
            right += 0.3 * math.sin(2 * math.pi * 450 * t)
        frames += struct.pack("<hh", round(left * 32767), round(right * 32767))
    with wave.open(out, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(frames))
    return out


def make_inputs(folder):
    """label: (path, seconds of sound after its leading silence, seconds in all)."""
    p = lambda name: os.path.join(folder, name)
    return {
        "wav16": (chord_with_offset(p("dog.wav")), 2.0, 2.5),
        "ogg": (sox(p("rain.ogg"), "synth", "25", "pinknoise", "gain", "-12", rate=48000,
                    channels=1, bits=None), 25.0, 25.0),
        "mp3": (sox(p("horn.mp3"), "synth", "3", "square", "330", "gain", "-15", rate=22050,
                    bits=None), 3.0, 3.0),
        "short": (sox(p("click.wav"), "synth", "0.3", "sine", "1000", "gain", "-20", rate=8000,
                      channels=1, bits=8), 0.3, 0.3),
        "flac": (sox(p("wind.flac"), "synth", "12", "brownnoise", "gain", "-20", rate=22050,
                     channels=1), 12.0, 12.0),
    }


def check_canonical(path):
    fields, samples = installed.wav(path)
    assert fields["riff"] == b"RIFF" and fields["wave"] == b"WAVEfmt ", fields
    assert (fields["fmt_length"], fields["format"], fields["channels"], fields["rate"],
            fields["byte_rate"], fields["align"], fields["bits"]) == (16, 1, 1, 11025, 11025, 1,
                                                                      8), fields
    assert fields["data"] == b"data" and fields["length"] == len(samples), fields
    assert fields["riff_length"] == len(samples) + 36 and fields["file_length"] == len(samples) + 44
    peak = max(abs(b - 128) for b in samples)
    assert peak <= CEILING_CODE, f"{path}: peak {peak} over the ceiling"
    return samples


def test():
    tree = installed.Tree()
    home = installed.temp_folder("quorvel-home-")
    music = os.path.join(home, "Music", "Quorvel")
    inputs = make_inputs(installed.temp_folder("quorvel-inputs-"))

    for kind, name, target, labels in (("effect", "Cane", EFFECT_LUFS, inputs.keys() - {"flac"}),
                                       ("ambience", "in città", AMBIENCE_LUFS, ("ogg", "flac"))):
        base = "CANE" if kind == "effect" else "CITTA"
        path = os.path.join(music, base + ".WAV")
        kept = []
        for label in sorted(labels):
            source, sound_seconds, seconds = inputs[label]
            out = tree.run("--import", source, name, home=home)
            assert out.returncode == 0, (label, kind, out.stderr)
            assert not os.path.islink(path), f"{label}: {base}.WAV is still the link"
            samples = check_canonical(path)
            if kind == "effect":
                quiet_before = KEPT if seconds > sound_seconds else 0
                expected = min(PREVIEW_BYTES, round(sound_seconds * 11025) + quiet_before)
            else:
                whole = round(seconds * 11025)
                expected = min(LOOP_BYTES, whole - min(11025, whole // 4))
            # MP3 frames pad the end; the resampler may round by a sample.
            slack = 1200 if label == "mp3" and expected < PREVIEW_BYTES else 60
            assert abs(len(samples) - expected) <= slack, (label, kind, len(samples), expected)
            lufs = installed.loudness(path)
            assert abs(lufs - target) <= 1.0, (label, kind, lufs)
            print(f"{kind} from {label}: {len(samples)} bytes, {lufs:.2f} LUFS")
            kept.append(samples)
        # Each import but the first moved the one before into precedenti/, numbered in order.
        aside = sorted(n for n in os.listdir(os.path.join(music, "precedenti"))
                       if n.startswith(base + "."))
        assert aside == [f"{base}.{i}.WAV" for i in range(1, len(kept))], aside
        for i, samples in enumerate(kept[:-1], start=1):
            _, old = installed.wav(os.path.join(music, "precedenti", f"{base}.{i}.WAV"))
            assert old == samples, f"precedenti/{base}.{i}.WAV is not the import it replaced"

    # The effect's DC offset is gone: the samples centre on 128.
    out = tree.run("--import", inputs["wav16"][0], "CANE", home=home)
    assert out.returncode == 0, out.stderr
    _, samples = installed.wav(os.path.join(music, "CANE.WAV"))
    assert abs(sum(samples) / len(samples) - 128) < 1.0

    # A scene's file shorter than 10 s is refused with its length and the minimum.
    before = installed.snapshot(home)
    for label, length in (("short", "0,3"), ("wav16", "2,5")):
        out = tree.run("--import", inputs[label][0], "Al mercato", home=home)
        assert out.returncode == 1, (label, out.stderr)
        assert f"dura {length} s" in out.stderr and "almeno 10,0 s" in out.stderr, out.stderr
        assert out.stderr.count("\n") == 1, out.stderr
    assert installed.snapshot(home) == before, "a refused scene changed the folder"

    # --list names the class's own sounds with their lengths; the rest are the program's.
    out = tree.run("--list", home=home)
    assert out.returncode == 0, out.stderr
    lines = {line.split()[0]: line for line in out.stdout.splitlines() if ".WAV" in line}
    assert len(lines) == 30, out.stdout
    for base, line in lines.items():
        if base in ("CANE.WAV", "CITTA.WAV"):
            length = len(installed.wav(os.path.join(music, base))[1]) / 11025
            shown = f"{length:.1f}".replace(".", ",")
            assert line.endswith(f"della classe, {shown} s"), line
        else:
            assert line.endswith("del programma"), line

    # --restore: the link is back, the own file goes into precedenti/ as the next number.
    count = len(os.listdir(os.path.join(music, "precedenti")))
    last = installed.wav(os.path.join(music, "CANE.WAV"))[1]
    out = tree.run("--restore", "cane", home=home)
    assert out.returncode == 0, out.stderr
    assert os.readlink(os.path.join(music, "CANE.WAV")) == os.path.join(tree.sounds, "CANE.WAV")
    assert installed.wav(os.path.join(music, "precedenti", "CANE.5.WAV"))[1] == last
    assert len(os.listdir(os.path.join(music, "precedenti"))) == count + 1
    before = installed.snapshot(music)
    assert tree.run("--restore", "CANE", home=home).returncode == 0
    assert installed.snapshot(music) == before, "a second --restore changed the folder"

    # What cannot be read, or a NAME that is none of the sounds, changes nothing.
    folder = installed.temp_folder("quorvel-bad-")
    text = os.path.join(folder, "notes.txt")
    with open(text, "w") as f:
        f.write("not a sound\n" * 100)
    empty = os.path.join(folder, "empty.wav")
    open(empty, "wb").close()
    truncated = os.path.join(folder, "truncated.wav")
    with open(inputs["wav16"][0], "rb") as f:
        head = f.read(30)
    with open(truncated, "wb") as f:
        f.write(head)
    silent = sox(os.path.join(folder, "silent.wav"), "trim", "0", "1")
    fifo = os.path.join(folder, "pipe.wav")
    os.mkfifo(fifo)
    before = installed.snapshot(home)
    for source, name, status in ((text, "CANE", 1), (empty, "CANE", 1), (truncated, "MARE", 1),
                                 (silent, "CANE", 1), (fifo, "CANE", 1), (folder, "CANE", 1),
                                 (os.path.join(folder, "missing.wav"), "CANE", 1),
                                 (inputs["wav16"][0], "../CANE", 2),
                                 (inputs["wav16"][0], "QUORVEL0", 2),
                                 (inputs["wav16"][0], "/tmp/CANE", 2)):
        out = tree.run("--import", source, name, home=home)
        assert out.returncode == status, (source, name, out.returncode, out.stderr)
        assert out.stderr.startswith("quorvel: ") and out.stderr.count("\n") == 1, out.stderr
        assert installed.snapshot(home) == before, f"{source} as {name} changed the folder"

    # A folder the user may not write: the own file stays, nothing is left behind.
    if os.getuid() == 0:
        locked = installed.temp_folder("quorvel-locked-")
        assert tree.run("--folder", locked, "--list", home=home).returncode == 0
        assert tree.run("--folder", locked, "--import", inputs["short"][0], "CANE",
                        home=home).returncode == 0
        before = installed.snapshot(locked)
        out = tree.run("--folder", locked, "--import", inputs["wav16"][0], "CANE", home=home,
                       user="nobody")
        assert out.returncode == 1 and out.stderr.startswith("quorvel: "), out.stderr
        assert out.stderr.count("\n") == 1, out.stderr
        assert installed.snapshot(locked) == before, "a failed import changed the folder"
    else:
        print("not root: the unwritable-folder case is left out")

    # A disk that fills while the new file is written (a file-size limit stands in for it):
    # the write fails and is said, or the launcher is stopped in the middle; either way the
    # own file stays as it was and no part of the new one takes its name.
    before = installed.snapshot(music)
    for label, stop in (("write refused", False), ("stopped mid-write", True)):
        def limited(stop=stop):
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL if stop else signal.SIG_IGN)

        out = subprocess.run([tree.launcher, "--import", inputs["wav16"][0], "CANE"],
                             env={"HOME": home}, capture_output=True, text=True, timeout=120,
                             preexec_fn=limited)
        if stop:
            assert out.returncode == -signal.SIGXFSZ, (label, out.returncode, out.stderr)
        else:
            assert out.returncode == 1 and out.stderr.startswith("quorvel: "), out.stderr
        after = installed.snapshot(music)
        leftovers = {k for k in after.keys() - before.keys() if k.startswith(".CANE.WAV.")}
        assert not leftovers or stop, f"{label}: {leftovers} left behind"
        assert {k: v for k, v in after.items() if k not in leftovers} == before, label


if __name__ == "__main__":
    installed.require("sox")
    installed.run(test)
