# SPDX-License-Identifier: GPL-3.0-or-later
"""A kiosk that holds, on the installed program under openbox: the school's /etc file fixes
kiosk = sì in [obbligatorio], which the user's own kiosk = no does not undo (the notice says
so), nor does the program's own --no-kiosk where it is started without the launcher; Alt+F4
and `wmctrl -c` leave the program running (it still takes a step after them);
Ctrl+Alt+Q ends it, and so does SIGTERM, as at a session's logout. And 2,000 bad setting lines
with a 140 KB line: the program starts with its notice in a box inside the screen."""

import os
import pwd
import signal
import subprocess

import harness
import installed


def box(display, program, title="^Quorvel$"):
    ids = harness.wait_for("the box", lambda: (display.xdotool(
        "search", "--all", "--onlyvisible", "--pid", program.proc.pid, "--name", title)
        or "").split())
    return ids[0]


def close_box(display, program, shown):
    display.xdotool("windowfocus", "--sync", shown)
    display.xdotool("key", "Return")
    harness.wait_for("the box to close", lambda: not (display.xdotool(
        "search", "--all", "--onlyvisible", "--pid", program.proc.pid, "--name", "^Quorvel$")
        or "").split())
    program.window = harness.wait_for("the program's window", lambda: (display.xdotool(
        "search", "--all", "--onlyvisible", "--pid", program.proc.pid, "--name", "^Quorvel .")
        or "").split())[0]


def read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


def test(display):
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=display.env(),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        harness.wait_for("openbox", lambda: subprocess.run(
            ["wmctrl", "-m"], env=display.env(), capture_output=True).returncode == 0)
        kiosk(display)
    finally:
        wm.terminate()
        wm.wait(10)
    installed.clean_up()


def kiosk(display):
    tree = installed.Tree()
    home = installed.temp_folder("quorvel-home-")
    folder = installed.temp_folder("quorvel-class-")
    os.makedirs(tree.path("etc", "quorvel"))
    with open(tree.path("etc", "quorvel", "quorvel.conf"), "w") as f:
        f.write(f"folder = {folder}\n[obbligatorio]\nkiosk = sì\n")
    os.makedirs(os.path.join(home, ".config", "quorvel"))
    user_file = os.path.join(home, ".config", "quorvel", "quorvel.conf")
    with open(user_file, "w") as f:
        f.write("kiosk = no\n")

    def start(*args):
        program = harness.Program(display, copy_sounds=False, argv=[tree.launcher, *args],
                                  extra_env={"HOME": home, "QUORVEL_SCALE": "1",
                                             "SDL_DISKAUDIODELAY": "2"})
        program.wait_window()
        return program

    kept = os.path.join(folder, "partiture", pwd.getpwuid(os.geteuid()).pw_name, "MARE.txt")
    program = start("1")
    close_box(display, program, box(display, program))  # the user's kiosk = no, refused
    # The window manager's closes, then a step: the program took the step after them.
    display.xdotool("windowfocus", "--sync", program.window)
    display.xdotool("key", "alt+F4")
    subprocess.run(["wmctrl", "-i", "-c", program.window], env=display.env(), check=True)
    display.xdotool("windowfocus", "--sync", program.window)
    program.click(62 + 33 * 4 + 16, 146 + 16)
    program.click(400, 140, repeat=2)
    harness.wait_for("a step after the closes", lambda: harness.code_effects(read(kept))[0] == 4
                     if read(kept) else False)
    assert program.proc.poll() is None, "the kiosk was closed"
    display.xdotool("windowfocus", "--sync", program.window)
    program.key("ctrl+alt+q")
    assert program.wait_exit() == 0

    # The program started without the launcher, told --no-kiosk: the school's kiosk holds.
    alone = harness.Program(display, argv=[tree.program, "--no-kiosk", "1"],
                            extra_env={"HOME": home, "QUORVEL_SCALE": "1",
                                       "SDL_DISKAUDIODELAY": "2"})
    alone.wait_window()
    display.xdotool("windowfocus", "--sync", alone.window)
    alone.key("Escape")
    subprocess.run(["wmctrl", "-i", "-c", alone.window], env=display.env(), check=True)
    alone.click(62 + 33 * 4 + 16, 146 + 16)  # a step in its own folder, after the closes
    alone.click(400, 140, repeat=2)
    alone_kept = os.path.join(alone.folder, "partiture", pwd.getpwuid(os.geteuid()).pw_name,
                              "MARE.txt")
    harness.wait_for("a step after Esc and the close", lambda: read(alone_kept) != "")
    assert alone.proc.poll() is None, "the program alone left its kiosk"
    display.xdotool("windowfocus", "--sync", alone.window)
    alone.key("ctrl+alt+q")
    assert alone.wait_exit() == 0

    # The session's end: SIGTERM ends a kiosk at once.
    program = start("1")
    close_box(display, program, box(display, program))
    program.proc.send_signal(signal.SIGTERM)
    assert program.wait_exit() == -signal.SIGTERM

    # 2,000 bad lines and a 140 KB line: a box of five problems, inside the screen.
    with open(user_file, "w") as f:
        for i in range(2000):
            f.write(f"colore{i} = blu\n")
        f.write("scale = " + "9" * 140 * 1024 + "\n")
    program = start("1")
    shown = box(display, program)
    values = dict(line.split("=", 1) for line in display.xdotool(
        "getwindowgeometry", "--shell", shown).splitlines())
    x, y, w, h = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    assert 0 <= x and 0 <= y and x + w <= 1024 and y + h <= 768, (x, y, w, h)
    close_box(display, program, shown)
    display.xdotool("windowfocus", "--sync", program.window)
    program.key("ctrl+alt+q")
    assert program.wait_exit() == 0


if __name__ == "__main__":
    installed.require("Xvfb", "xdotool", "openbox", "wmctrl")
    harness.run_with_sounds(test)
