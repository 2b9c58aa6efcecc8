# SPDX-License-Identifier: GPL-3.0-or-later
"""The class folder as installs and file systems leave it: a folder another install's launcher
set up (its links to that install's sounds are the program's, brought to this install, never
the class's own), and a folder that cannot hold links, as FAT or some shares (the launcher is
run with links refused as FAT refuses them): copies instead, recognised as the program's by
their bytes, also a copy of an earlier version, while a teacher's file of that name stays the
class's own. And a file system that refuses a rename that never replaces (EINVAL, as exFAT
through FUSE or bindfs: a preloaded refuser), with links and without: 30 of 30 sounds placed,
imports and restores work, and .quorvel-copie the same from one start to the next."""

import os
import subprocess

import installed

NO_LINKS = os.environ.get("QUORVEL_NO_LINKS", "")
NO_NOREPLACE = os.environ.get("QUORVEL_NO_NOREPLACE", "")


def listing(tree, folder, home, env=None):
    out = tree.run("--folder", folder, "--list", home=home, env=env)
    assert out.returncode == 0 and out.stderr == "", out
    lines = out.stdout.splitlines()
    end = next(i for i, line in enumerate(lines) if line.startswith("Suoni della classe:"))
    return {line.split()[0]: line for line in lines[1:end]}  # the sounds, not the recordings


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test():
    names = installed.sound_names()
    first, second = installed.Tree(), installed.Tree()
    home = installed.temp_folder("quorvel-home-")

    # Set up by another install: 30 links there, the program's sounds to this install.
    folder = installed.temp_folder("quorvel-class-")
    listing(first, folder, home)
    os.remove(os.path.join(folder, "CANE.WAV"))
    with open(os.path.join(folder, "CANE.WAV"), "wb") as f:
        f.write(b"the class's own dog")
    lines = listing(second, folder, home)
    own = [name for name, line in lines.items() if "della classe" in line]
    assert own == ["CANE.WAV"], own
    for name in names:
        if name != "CANE":
            link = os.readlink(os.path.join(folder, name + ".WAV"))
            assert link == os.path.join(second.sounds, name + ".WAV"), link
    assert read(os.path.join(folder, "CANE.WAV")) == b"the class's own dog"

    # No links: copies, noted as the program's; the teacher's file and its own link stay.
    preload = {"LD_PRELOAD": NO_LINKS}
    stick = installed.temp_folder("quorvel-stick-")
    with open(os.path.join(stick, "LION.WAV"), "wb") as f:
        f.write(b"the class's own lion")
    lines = listing(second, stick, home, preload)
    assert [n for n, l in lines.items() if "della classe" in l] == ["LION.WAV"], lines
    for name in names:
        path = os.path.join(stick, name + ".WAV")
        assert not os.path.islink(path), path
        if name != "LION":
            assert read(path) == read(os.path.join(second.sounds, name + ".WAV")), name
    assert listing(second, stick, home, preload) == lines, "a second start changed the folder"

    # A newer install with another sound: the old copy is still the program's, and is
    # brought up to date; the teacher's lion is not touched.
    newer = os.path.join(second.sounds, "CANE.WAV")
    old = read(newer)
    os.chmod(newer, 0o644)
    with open(newer, "r+b") as f:
        f.seek(100)
        f.write(bytes([200]) * 50)
    lines = listing(second, stick, home, preload)
    assert lines["CANE.WAV"].endswith("del programma"), lines["CANE.WAV"]
    assert read(os.path.join(stick, "CANE.WAV")) == read(newer) != old
    assert read(os.path.join(stick, "LION.WAV")) == b"the class's own lion"

    # Import and restore without links: the own file aside in precedenti/, the program's copy
    # back in its place.
    out = second.run("--folder", stick, "--import", os.path.join(second.sounds, "COW2.WAV"),
                     "Cane", home=home, env=preload)
    assert out.returncode == 0, out.stderr
    assert listing(second, stick, home, preload)["CANE.WAV"].find("della classe") > 0
    imported = read(os.path.join(stick, "CANE.WAV"))
    out = second.run("--folder", stick, "--restore", "Cane", home=home, env=preload)
    assert out.returncode == 0, out.stderr
    assert read(os.path.join(stick, "CANE.WAV")) == read(newer)
    aside = os.listdir(os.path.join(stick, "precedenti"))
    assert aside == ["CANE.1.WAV"] and read(os.path.join(stick, "precedenti", aside[0])) == \
        imported, aside
    assert not [n for n in os.listdir(stick) if n.startswith(".") and n != ".quorvel-copie"]
    no_noreplace(second, home, names)


def no_noreplace(tree, home, names):
    for preload in (NO_NOREPLACE, NO_NOREPLACE + ":" + NO_LINKS):
        env = {"LD_PRELOAD": preload}
        folder = installed.temp_folder("quorvel-fuse-")
        lines = listing(tree, folder, home, env)
        assert [n for n, l in lines.items() if not l.endswith("del programma")] == [], lines
        assert len(lines) == len(names) == 30
        copies = os.path.join(folder, ".quorvel-copie")
        noted = read(copies) if os.path.exists(copies) else b""
        assert listing(tree, folder, home, env) == lines
        assert (read(copies) if os.path.exists(copies) else b"") == noted, "noted again"
        assert len(noted.splitlines()) == (30 if NO_LINKS in preload else 0), noted
        out = tree.run("--folder", folder, "--import", os.path.join(tree.sounds, "COW2.WAV"),
                       "Cane", home=home, env=env)
        assert out.returncode == 0, out.stderr
        imported = read(os.path.join(folder, "CANE.WAV"))
        out = tree.run("--folder", folder, "--import", os.path.join(tree.sounds, "LION.WAV"),
                       "Cane", home=home, env=env)
        assert out.returncode == 0, out.stderr
        out = tree.run("--folder", folder, "--restore", "Cane", home=home, env=env)
        assert out.returncode == 0, out.stderr
        assert listing(tree, folder, home, env)["CANE.WAV"].endswith("del programma")
        aside = sorted(os.listdir(os.path.join(folder, "precedenti")))
        assert aside == ["CANE.1.WAV", "CANE.2.WAV"], aside
        assert read(os.path.join(folder, "precedenti", "CANE.1.WAV")) == imported
        assert not [n for n in os.listdir(folder) if n.startswith(".") and n != ".quorvel-copie"]


if __name__ == "__main__":
    installed.require()
    if not NO_LINKS or not NO_NOREPLACE:
        print("skipped: missing the refusers of links and renames (QUORVEL_NO_LINKS, ...)")
        raise SystemExit(installed.SKIP)
    installed.run(test)
