# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed program started as the menu starts it (no terminal), in a real window under
Xvfb: the window's title for panels, the launcher's failure shown alone in the program's box
(and the launcher's status and line kept), what leaves the program without a sound shown over
it, a kiosk session that Enter, Esc and Esci do not end and Ctrl+Alt+Q does, the build's own
launcher working in the music folder, and the system's own words in Italian under it_IT.UTF-8. Screenshots are kept in QUORVEL_E2E_SHOTS."""

import os
import subprocess
import tempfile

import harness
import installed

SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "menu_shots"))
BOX = "^Quorvel$"
ICON = (77, 161)  # the first palette icon: its name shows under the palette
NAME_AREA = (61, 320, 131, 15)  # x, y, width, height of the effect's name, client pixels


def launcher(display, tree, home, *args, env=None):
    """The launcher as the menu runs it: standard error a pipe, never a terminal."""
    e = {"HOME": home, "QUORVEL_SCALE": "1", **(env or {})}
    return harness.Program(display, copy_sounds=False, argv=[tree.launcher, *args], extra_env=e)


def window_title(display, window):
    out = subprocess.run(["xprop", "-display", display.name, "-id", window, "-notype",
                          "_NET_WM_NAME"], capture_output=True, check=True)
    return out.stdout.decode("utf-8").split("=", 1)[1].strip().strip('"')


def main_window(display, program, scene):
    """The program's window, by its title (its box is a window of the same process)."""
    program.window = harness.wait_for("the program's window", lambda: display.xdotool(
        "search", "--onlyvisible", "--name", "^Quorvel .+ " + scene + "$")).split()[0]
    return program.window


def find_box(display):
    ids = harness.wait_for("the box", lambda: display.xdotool("search", "--onlyvisible",
                                                              "--name", BOX))
    return ids.split()[0]


def has_text(display, box, shot):
    """True when the box shows dark text on its white."""
    x, y, w, h = [int(v.split("=")[1]) for v in display.xdotool(
        "getwindowgeometry", "--shell", box).splitlines()[1:5]]
    rows = display.screenshot(os.path.join(SHOTS, shot))[2]
    dark = sum(1 for j in range(y, y + h) for i in range(x, x + w) if sum(rows[j][i]) < 200)
    return dark > 200


def close_box(display, box):
    display.xdotool("windowfocus", "--sync", box)
    display.xdotool("key", "Return")
    harness.wait_for("the box to close", lambda: not display.xdotool(
        "search", "--onlyvisible", "--name", BOX))


def name_shown(display, program):
    """Whether the palette's name area holds text (the dialog's text colour on its white): the
    click on the first icon was taken."""
    ox, oy = program.client_origin()
    x, y, w, h = NAME_AREA
    rows = display.screenshot()[2]
    return any(sum(rows[oy + j][ox + i]) < 600 for j in range(y, y + h) for i in range(x, x + w))


def test(display):
    tree = installed.Tree()
    os.makedirs(SHOTS, exist_ok=True)
    home = installed.temp_folder("quorvel-home-")

    # The title panels show: the scene's name after the program's, in UTF-8.
    program = launcher(display, tree, home, "3")
    program.wait_window()
    assert window_title(display, program.window) == "Quorvel – In città"
    assert display.xdotool("getwindowname", program.window) == "Quorvel – In città"
    program.key("Escape")
    assert program.wait_exit() == 0

    # A music folder that cannot be made (a file where the folder should be): the program's
    # box alone, titled Quorvel, with the reason; OK ends it, and the launcher's status and
    # its line are as a script reads them.
    blocker = os.path.join(home, "Musica")
    with open(blocker, "w") as f:
        f.write("not a folder")
    with open(os.path.join(home, ".config-dirs"), "w") as f:
        f.write('XDG_MUSIC_DIR="$HOME/Musica"\n')
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    os.rename(os.path.join(home, ".config-dirs"), os.path.join(home, ".config", "user-dirs.dirs"))
    failed = launcher(display, tree, home)
    box = find_box(display)
    assert harness.wait_for("the failure's text", lambda: has_text(display, box, "failure.png"))
    assert not display.xdotool("search", "--onlyvisible", "--name", "^Quorvel .+ Al mare"), \
        "the program's window opened with the failure"
    close_box(display, box)
    assert failed.wait_exit() == 1
    line = failed.proc.stderr.read().decode()
    assert line == f"quorvel: non riesco a creare la cartella {blocker}/Quorvel: " \
        "Not a directory\n", line
    os.remove(blocker)

    # One installed sound gone: the box over the program, which then runs on.
    gone = os.path.join(tree.sounds, "CANE.WAV")
    os.rename(gone, gone + ".away")
    program = launcher(display, tree, home, "1")
    box = find_box(display)
    main_window(display, program, "Al mare")
    assert harness.wait_for("the notice's text", lambda: has_text(display, box, "notice.png"))
    close_box(display, box)
    assert "manca il suono installato CANE.WAV" in program.proc.stderr.readline().decode()
    display.xdotool("windowfocus", "--sync", program.window)
    program.click(*ICON)
    harness.wait_for("the program to take a click after the box", lambda: name_shown(
        display, program))
    program.key("Escape")
    assert program.wait_exit() == 0
    os.rename(gone + ".away", gone)

    # Kiosk from the school's settings: Enter, Esc, Alt+E and a click on Esci leave the
    # program running (a click after them is still taken); Ctrl+Alt+Q ends it.
    settings = tree.path("etc", "quorvel", "quorvel.conf")
    os.makedirs(os.path.dirname(settings))
    with open(settings, "w") as f:
        f.write("kiosk = sì\n")
    program = launcher(display, tree, home, "2")
    program.wait_window()
    for keys in ("Return", "Escape", "alt+e"):
        program.key(keys)
    program.click(195, 30)
    program.click(*ICON)
    harness.wait_for("the click after the keys", lambda: name_shown(display, program))
    display.screenshot(os.path.join(SHOTS, "kiosk.png"))
    assert program.proc.poll() is None, "kiosk let the program end"
    program.key("ctrl+alt+q")
    assert program.wait_exit() == 0
    os.remove(settings)

    # The build's own launcher, as scripts/run starts it: the program runs in the music folder
    # with links into the build's sounds, so that no recording lands in the build.
    fresh = installed.temp_folder("quorvel-home-")
    program = harness.Program(display, copy_sounds=False, extra_env={"HOME": fresh},
                              argv=[os.path.join(installed.BUILD, "launcher", "quorvel"), "4"])
    main_window(display, program, "In campagna")
    music = os.path.join(fresh, "Music", "Quorvel")
    assert os.readlink(f"/proc/{program.proc.pid}/cwd") == music
    target = os.path.realpath(os.path.join(music, "MARE.WAV"))
    assert target == os.path.realpath(os.path.join(installed.BUILD, "sounds", "MARE.WAV")), target
    program.key("Escape")
    assert program.wait_exit() == 0

    # The system's own words in Italian, accents whole, under it_IT.UTF-8 (a locale made here
    # when the machine has its sources but not the compiled locale).
    with tempfile.TemporaryDirectory() as locales:
        made = subprocess.run(["localedef", "-i", "it_IT", "-f", "UTF-8",
                               os.path.join(locales, "it_IT.UTF-8")], capture_output=True)
        if made.returncode not in (0, 1) or not os.path.isdir(os.path.join(locales, "it_IT.UTF-8")):
            print("no it_IT locale sources: the locale's check is left out")
            return
        with open(os.path.join(home, "file"), "w") as f:
            f.write("not a folder")
        # The scale is still read with its point where the locale writes a comma: no line on it.
        out = tree.run("--folder", os.path.join(home, "file", "Quorvel"), "--list", home=home,
                       env={"LOCPATH": locales, "LANG": "it_IT.UTF-8", "QUORVEL_SCALE": "1.5"})
        assert out.returncode == 1, out
        assert out.stderr.endswith("/file/Quorvel: Non è una directory\n"), out.stderr
        assert out.stderr.count("\n") == 1, out.stderr


if __name__ == "__main__":
    installed.require("Xvfb", "xdotool", "xprop", "convert")
    harness.run(test)
    installed.clean_up()
