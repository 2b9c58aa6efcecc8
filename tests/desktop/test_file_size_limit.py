# SPDX-License-Identifier: GPL-3.0-or-later
"""A file-size limit (ulimit -f, as some schools set for their pupils' sessions) on the installed
program: Registra past the limit is a write error, in its box, and the program goes on; no
recording and no temporary file is left."""

import os

import harness
import installed


def test(display):
    tree = installed.Tree()
    home = installed.temp_folder("quorvel-home-")
    folder = installed.temp_folder("quorvel-class-")
    # A limit of 64 blocks of 512 bytes: room for the kept codes, none for a recording.
    program = harness.Program(
        display, copy_sounds=False,
        argv=["sh", "-c", 'ulimit -f 64 && exec "$0" "$@"', tree.launcher, "--folder", folder,
              "1"],
        extra_env={"HOME": home, "QUORVEL_SCALE": "1", "SDL_DISKAUDIOFILE": "/dev/null"})
    program.wait_window()
    program.click(62 + 33 * 4 + 16, 146 + 16)
    program.click(400, 140, repeat=2)
    program.key("alt+r")
    find = lambda title: (display.xdotool("search", "--all", "--onlyvisible", "--pid",
                                          program.proc.pid, "--name", title) or "").split()
    box = harness.wait_for("the write error's box", lambda: find("^Errore$"))[0]
    assert program.proc.poll() is None, "the limit ended the program"
    display.xdotool("windowfocus", "--sync", box)
    display.xdotool("key", "Return")
    harness.wait_for("the box to close", lambda: not find("^Errore$"))
    display.xdotool("windowfocus", "--sync", program.window)
    program.key("Escape")
    assert program.wait_exit() == 0
    left = [n for n in os.listdir(folder) if n.startswith(("QUORVEL", ".quorvel-rec"))]
    assert left == [], left
    installed.clean_up()


if __name__ == "__main__":
    installed.require("Xvfb", "xdotool")
    harness.run_with_sounds(test)
