# SPDX-License-Identifier: GPL-3.0-or-later
"""The launcher's folder handling, run from an installed tree in a temporary home: the music
folder with and without a user-dirs file, --folder, the links it makes and the files it leaves
alone, the settings' layers and the scene passed on to the program, the bad-scene message, and
the failures handed to the program to show in its box for a start from the menu.

The tree's program is swapped for a small script that writes down its arguments and folder, so
that what the launcher hands over is read back exactly (the real program runs in
test_installed.py)."""

import os
import pty
import subprocess

import installed

SCENES = "1 Al mare, 2 All'aeroporto, 3 In città, 4 In campagna, 5 Al Mercato"


def fake_program(tree):
    record = os.path.join(tree.prefix, "started.txt")
    with open(tree.program, "w") as f:
        f.write("#!/bin/sh\n{ pwd; for a in \"$0\" \"$@\"; do echo \"$a\"; done; } > "
                f"'{record}'\n"
                "printf '%s\\0%s' \"$QUORVEL_LAUNCHER_FAILURE\" \"$QUORVEL_LAUNCHER_NOTICE\" > "
                f"'{record}.box'\n")
    os.chmod(tree.program, 0o755)
    return record


def started(record, box=False):
    """(folder, argv) the program was started with, or None; forgets it for the next run. With
    box, also the launcher's failure and notice it was given to show (the program's 8-bit
    text)."""
    if not os.path.exists(record):
        return None
    with open(record) as f:
        lines = f.read().splitlines()
    with open(record + ".box", "rb") as f:
        failure, notice = f.read().decode("cp1252").split("\0")
    os.remove(record)
    os.remove(record + ".box")
    return (lines[0], lines[1:]) + ((failure, notice) if box else ())


def assert_prepared(tree, folder, own=()):
    for name in installed.sound_names():
        path = os.path.join(folder, name + ".WAV")
        if name not in own:
            assert os.readlink(path) == os.path.join(tree.sounds, name + ".WAV"), path
            assert os.path.exists(path), f"{path} links to nothing"


def test():
    tree = installed.Tree()
    record = fake_program(tree)

    # No user-dirs file: ~/Music/Quorvel, made with its 30 links; the scene goes last.
    home = installed.temp_folder("quorvel-home-")
    out = tree.run("3", home=home)
    assert out.returncode == 0, out.stderr
    music = os.path.join(home, "Music", "Quorvel")
    first_home = home
    assert_prepared(tree, music)
    assert started(record) == (music, [tree.program, "3"])
    # Without a scene the program gets none (it then shows the seaside).
    assert tree.run(home=home).returncode == 0
    assert started(record) == (music, [tree.program])

    # A user-dirs file in ~/.config, then one under XDG_CONFIG_HOME, which wins.
    home = installed.temp_folder("quorvel-home-")
    os.makedirs(os.path.join(home, ".config"))
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
        f.write('# written by the desktop\nXDG_MUSIC_DIR="$HOME/Musica"\n')
    assert tree.run("5", home=home).returncode == 0
    assert started(record) == (os.path.join(home, "Musica", "Quorvel"), [tree.program, "5"])
    config = installed.temp_folder("quorvel-config-")
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_MUSIC_DIR="/nonexistent-root-part/../%s/Brani"\n' % home.strip("/"))
    assert tree.run("2", home=home, env={"XDG_CONFIG_HOME": config}).returncode == 0
    folder, argv = started(record)
    assert os.path.realpath(folder) == os.path.join(home, "Brani", "Quorvel"), folder
    assert argv == [tree.program, "2"]

    # --folder: the class's own file, links of its own (one to a drive not there now) and a
    # folder of that name are left as they are, a link to a vanished install is made anew,
    # everything else is linked.
    folder = installed.temp_folder("quorvel-class-")
    with open(os.path.join(folder, "CANE.WAV"), "wb") as f:
        f.write(b"the class's own dog")
    os.symlink("/gone/share/quorvel/sounds/LION.WAV", os.path.join(folder, "LION.WAV"))
    os.symlink("/media/usb/leone.wav", os.path.join(folder, "ELEPHNT1.WAV"))
    other = os.path.join(folder, "other.wav")
    with open(other, "wb") as f:
        f.write(b"another sound")
    os.symlink(other, os.path.join(folder, "HORSE.WAV"))
    os.mkdir(os.path.join(folder, "STORM.WAV"))
    before = installed.snapshot(folder)
    home = installed.temp_folder("quorvel-home-")
    out = tree.run("--folder", folder, "4", home=home)
    assert out.returncode == 0, out.stderr
    assert started(record) == (folder, [tree.program, "4"])
    after = installed.snapshot(folder)
    for name in ("CANE.WAV", "HORSE.WAV", "ELEPHNT1.WAV", "other.wav", "STORM.WAV"):
        assert after[name] == before[name], f"{name} was touched"
    assert_prepared(tree, folder, own=("CANE", "HORSE", "ELEPHNT1", "STORM"))
    assert os.listdir(home) == [], "--folder still made the music folder"
    # A second start changes nothing at all.
    assert tree.run(f"--folder={folder}", home=home).returncode == 0
    assert started(record) == (folder, [tree.program])
    assert installed.snapshot(folder) == after

    # The settings' layers: the install's system file, the user's file, QUORVEL_SCALE and the
    # command line, later ones winning, reach the program as its flags before the scene; a bad
    # line is named and passed over.
    home = installed.temp_folder("quorvel-home-")
    shared = installed.temp_folder("quorvel-shared-")
    system = tree.path("etc", "quorvel", "quorvel.conf")
    os.makedirs(os.path.dirname(system))
    with open(system, "w") as f:
        f.write(f"# the school's PCs\nfolder = {shared}\nkiosk = sì\nscene = 4\nscale = 2\n")
    user = os.path.join(home, ".config", "quorvel", "quorvel.conf")
    os.makedirs(os.path.dirname(user))
    with open(user, "w") as f:
        f.write("fullscreen = sì\nsuoni-classe = no\nscale = 3,5\n")
    for args, env, argv in (
            ([], {}, ["--scale", "2", "--fullscreen", "--kiosk", "--no-suoni-classe", "4"]),
            (["2"], {"QUORVEL_SCALE": "1"},
             ["--scale", "1", "--fullscreen", "--kiosk", "--no-suoni-classe", "2"]),
            (["--no-kiosk", "--scale=auto", "--no-fullscreen", "--suoni-classe"],
             {"QUORVEL_SCALE": "1"},
             ["--no-fullscreen", "--no-kiosk", "--suoni-classe", "4"])):
        out = tree.run(*args, home=home, env=env)
        assert out.returncode == 0, out.stderr
        assert out.stderr == f"quorvel: {user}, riga 3 (scale = 3,5): la scala è un numero " \
            "positivo col punto (1, 1.5, 2) o auto\n", out.stderr
        assert started(record) == (shared, [tree.program] + argv), args
    assert_prepared(tree, shared)
    assert os.listdir(home) == [".config"], "the shared folder's settings still made Music"
    os.remove(system)

    # A bad scene or command line: a message, status 2, no program and no folder.
    home = installed.temp_folder("quorvel-home-")
    for args in (["0"], ["6"], ["12"], ["x"], [""], ["3", "4"], ["--scene"], ["--import", "x"],
                 ["--scale", "0"], ["--kiosk=1"]):
        out = tree.run(*args, home=home)
        assert out.returncode == 2, (args, out.returncode)
        assert out.stderr.startswith("quorvel: ") and out.stderr.count("\n") == 1, out.stderr
        assert out.stdout == ""
        assert started(record) is None, f"{args} started the program"
        if args[0] in ("0", "6", "12", "x"):
            assert SCENES in out.stderr, out.stderr
    assert os.listdir(home) == [], "a bad command line made the music folder"

    # --help and --version answer on standard output, touching nothing.
    out = tree.run("--help", home=home)
    assert out.returncode == 0 and "--import" in out.stdout and SCENES in out.stdout, out
    out = tree.run("--version", home=home)
    assert out.returncode == 0 and out.stdout.startswith("quorvel "), out
    assert os.listdir(home) == []

    # A folder that cannot be made or found: a message, status 1, nothing started. A folder
    # the user may not look into is shut to root only by running as someone else.
    blocker = os.path.join(home, "file")
    with open(blocker, "w") as f:
        f.write("x")
    shut = installed.temp_folder("quorvel-shut-")
    os.chmod(shut, 0o700 if os.getuid() == 0 else 0)
    user = "nobody" if os.getuid() == 0 else None
    gone = os.path.join(installed.temp_folder("quorvel-gone-"), "here")
    from_gone = ["sh", "-c", 'mkdir "$1" && cd "$1" && rmdir "$1" && exec "$2" --folder Q "$3"',
                 "sh", gone, tree.launcher]
    for label, run in (
            ("a file in the way", lambda a: tree.run("--folder", os.path.join(blocker, "Quorvel"),
                                                     *a, home=home)),
            ("a folder shut", lambda a: tree.run("--folder", os.path.join(shut, "in", "Quorvel"),
                                                 *a, home=home, user=user)),
            ("the current folder gone", lambda a: subprocess.run(
                from_gone + a, env={"HOME": home}, capture_output=True, text=True, timeout=60))):
        for args in (["3"], ["--list"]):
            out = run(args)
            assert out.returncode == 1, (label, args, out.returncode, out.stderr)
            assert out.stderr.startswith("quorvel: ") and out.stderr.count("\n") == 1, out.stderr
            assert started(record) is None, label
    os.chmod(shut, 0o755)

    # A class folder on a share that is not mounted: named as such, and nothing made in its place.
    share = os.path.join(installed.temp_folder("quorvel-mnt-"), "server")
    out = tree.run("--folder", os.path.join(share, "3B"), "--list", home=home)
    assert out.returncode == 1, out
    assert out.stderr == f"quorvel: la cartella {share} non c'è: la condivisione non è montata?\n"
    assert not os.path.exists(share)

    # A command whose job is to print fails when its output cannot be written.
    for args in (["--help"], ["--version"], ["--list"]):
        with open("/dev/full", "w") as full:
            out = subprocess.run([tree.launcher, *args], env={"HOME": home}, stdout=full,
                                 stderr=subprocess.PIPE, text=True, timeout=60)
        assert out.returncode == 1 and out.stderr.count("\n") == 1, (args, out.stderr)

    # Started from the menu (standard error not a terminal, a display): a failure is also
    # handed to the program to show alone, and what leaves it without sounds to show over it;
    # the status and the line stay as they are for scripts. No other command shows a box, nor
    # a run from a terminal.
    menu = {"DISPLAY": ":97"}
    home = installed.temp_folder("quorvel-home-")
    out = tree.run("--folder", os.path.join(blocker, "Quorvel"), "3", home=home, env=menu)
    assert out.returncode == 1 and out.stderr.count("\n") == 1, out.stderr
    line = out.stderr[len("quorvel: "):].rstrip("\n")
    assert started(record, box=True) == (os.getcwd(), [tree.program],
                                         "Quorvel non può partire.\n\n" + line, ""), line
    # A bad setting met before the failure is in its box too, after the failure's reason.
    out = tree.run("--folder", os.path.join(blocker, "Quorvel"), home=home,
                   env={**menu, "QUORVEL_SCALE": "2,5"})
    assert out.returncode == 1, out
    setting, line = [l[len("quorvel: "):] for l in out.stderr.splitlines()]
    assert started(record, box=True)[2] == f"Quorvel non può partire.\n\n{line}\n\n{setting}"
    for args in (["7"], ["--scale", "grande"]):
        out = tree.run(*args, home=home, env=menu)
        assert out.returncode == 2, out
        assert started(record, box=True)[2].endswith(out.stderr[len("quorvel: "):-1]), args
    os.makedirs(os.path.join(home, "quorvel"))
    with open(os.path.join(home, "quorvel", "quorvel.conf"), "w") as f:
        f.write("kiosk = forse\nscene = “3”\n")
    gone = os.path.join(tree.sounds, "CANE.WAV")
    os.rename(gone, gone + ".away")
    shared = installed.temp_folder("quorvel-shared-")
    os.chmod(shared, 0o755)
    out = tree.run("--folder", shared, "2", home=home,
                   env={**menu, "XDG_CONFIG_HOME": home, "QUORVEL_SCALE": "huge"})
    assert out.returncode == 0, out.stderr
    problems = [l[len("quorvel: "):] for l in out.stderr.splitlines()]
    assert len(problems) == 4 and "CANE.WAV" in problems[3] and "kiosk = forse" in problems[0], \
        problems
    # The setting's curly quotes reach the box as the program's own characters.
    assert "(scene = “3”)" in problems[1], problems
    _, argv, failure, notice = started(record, box=True)
    assert argv == [tree.program, "2"] and failure == "", (argv, failure)
    assert notice == "Quorvel parte lo stesso, ma:\n\n" + "\n\n".join(problems), notice
    for args in (["--list"], ["--restore", "Cane"], ["--help"]):
        assert tree.run("--folder", shared, *args, home=home, env=menu).returncode == 0, args
        assert started(record) is None, args
    terminal, other = pty.openpty()
    out = subprocess.run([tree.launcher, "--folder", os.path.join(blocker, "Q")],
                         env={"HOME": home, **menu}, stdout=subprocess.PIPE, stderr=other,
                         timeout=60)
    os.close(other)
    assert out.returncode == 1 and os.read(terminal, 4096).startswith(b"quorvel: ")
    os.close(terminal)
    assert started(record) is None, "a run from a terminal showed a box"
    os.rename(gone + ".away", gone)

    # An empty class folder the user may not write (as root, by running as someone else): the
    # program would start without a sound, so it does not, and its box says why.
    if os.getuid() == 0:
        empty = installed.temp_folder("quorvel-empty-")
        os.chmod(empty, 0o555)
        os.chmod(tree.prefix, 0o777)  # where the stand-in program writes down its start
        out = tree.run("--folder", empty, "1", home=home, env=menu, user="nobody")
        os.chmod(tree.prefix, 0o755)
        assert out.returncode == 1, out.stderr
        reason = f"nessuno dei 30 suoni è in {empty}: Permission denied"
        assert out.stderr == f"quorvel: {reason}\n", out.stderr
        assert started(record, box=True)[2:] == ("Quorvel non può partire.\n\n" + reason, "")

    # A tree moved elsewhere still finds its parts; links to the old place are made anew.
    moved = tree.prefix + "-moved"
    os.rename(tree.prefix, moved)
    installed._made.append(moved)
    tree.prefix, tree.launcher = moved, os.path.join(moved, "bin", "quorvel")
    tree.program = os.path.join(moved, "lib", "quorvel", "quorvel")
    tree.sounds = os.path.join(moved, "share", "quorvel", "sounds")
    record = fake_program(tree)  # the same script, writing into the new place
    out = tree.run("1", home=first_home)
    assert out.returncode == 0, out.stderr
    assert_prepared(tree, music)
    assert started(record)[1] == [tree.program, "1"]

    # No program where the launcher looks: a message and status 127.
    os.remove(tree.program)
    out = tree.run("1", home=first_home)
    assert out.returncode == 127 and out.stderr.startswith("quorvel: "), out
    assert out.stderr.count("\n") == 1, out.stderr


if __name__ == "__main__":
    installed.require()
    installed.run(test)
