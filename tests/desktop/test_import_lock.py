# SPDX-License-Identifier: GPL-3.0-or-later
"""Two teachers importing to the same name at once: 200 pairs of --import started together, each
pair two different sounds, and a --restore racing an import; afterwards every result is either
the current CANE.WAV or one of the files in precedenti/, none lost and none torn."""

import os
import subprocess
import wave

import installed

PAIRS = 200


def tone(path, hz):
    """Half a second of a square-ish tone at 11025 Hz, 8-bit: quick to import."""
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(1)
        f.setframerate(11025)
        period = 11025 / hz
        f.writeframes(bytes(128 + (40 if (i % period) < period / 2 else -40)
                            for i in range(5512)))
    return path


def start(tree, home, *args):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home}
    return subprocess.Popen([tree.launcher, *args], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)


def finish(process):
    _, err = process.communicate(timeout=120)
    assert process.returncode == 0, err


def results(music):
    """The bytes of CANE.WAV and of every file kept aside for it."""
    aside = os.path.join(music, "precedenti")
    names = [os.path.join(aside, n) for n in os.listdir(aside) if n.startswith("CANE.")]
    files = []
    for path in names + [os.path.join(music, "CANE.WAV")]:
        with open(path, "rb") as f:
            files.append(f.read())
    return files


def test():
    tree = installed.Tree()
    home = installed.temp_folder("quorvel-home-")
    music = os.path.join(home, "Music", "Quorvel")
    inputs = installed.temp_folder("quorvel-inputs-")
    low, high = tone(os.path.join(inputs, "low.wav"), 300), tone(os.path.join(inputs, "high.wav"), 900)

    # What each file becomes when it is imported alone.
    made = {}
    for label, source in (("low", low), ("high", high)):
        finish(start(tree, home, "--import", source, "CANE"))
        with open(os.path.join(music, "CANE.WAV"), "rb") as f:
            made[label] = f.read()
    assert made["low"] != made["high"]

    for _ in range(PAIRS):
        pair = [start(tree, home, "--import", low, "CANE"),
                start(tree, home, "--import", high, "CANE")]
        for process in pair:
            finish(process)
    kept = results(music)
    counts = {label: kept.count(data) for label, data in made.items()}
    assert counts == {"low": PAIRS + 1, "high": PAIRS + 1}, (counts, len(kept))
    assert not [n for n in os.listdir(music) if n.startswith(".CANE")], "temporary files left"

    # A restore racing an import: whichever runs second finds the other's result in place.
    for _ in range(20):
        pair = [start(tree, home, "--import", low, "CANE"), start(tree, home, "--restore", "CANE")]
        for process in pair:
            finish(process)
    kept = results(music)
    assert kept.count(made["low"]) == PAIRS + 1 + 20, kept.count(made["low"])
    print(f"{PAIRS} pairs: every import kept, {len(kept)} files")


if __name__ == "__main__":
    installed.require()
    installed.run(test)
