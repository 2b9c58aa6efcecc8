# SPDX-License-Identifier: GPL-3.0-or-later
"""The keyboard with no window manager, as in a kiosk session: the window takes the input focus
when it first shows, when a message box closes and on a click, so that Enter, Esc and the Alt
letters always reach it; and the names a taskbar knows the windows by."""

import subprocess

import harness

BOX = "^Coordinate click$"


def prop(display, window, name):
    out = subprocess.run(["xprop", "-id", window, name], env=display.env(),
                         capture_output=True, text=True, check=True).stdout
    return out.split("=", 1)[1].strip() if "=" in out else out.strip()


def focused(display):
    return display.xdotool("getwindowfocus")


def test(display):
    program = harness.Program(display, copy_sounds=False)
    main = program.wait_window()
    harness.wait_for("the focus on the window as it shows", lambda: focused(display) == main)
    assert prop(display, main, "WM_CLASS") == '"quorvel", "quorvel"', prop(display, main, "WM_CLASS")
    # The title panels show: UTF-8 for today's panels, Latin-1 with a plain dash for old ones.
    assert prop(display, main, "_NET_WM_NAME") == '"Quorvel – Al mare"', \
        prop(display, main, "_NET_WM_NAME")
    assert prop(display, main, "WM_NAME") == '"Quorvel - Al mare"', prop(display, main, "WM_NAME")

    # Control + right click opens the coordinate box; Enter, pressed on whatever has the focus,
    # closes it.
    program.move_to(400, 140)
    display.xdotool("keydown", "ctrl")
    display.xdotool("click", 3)
    display.xdotool("keyup", "ctrl")
    box = harness.wait_for("the coordinate box",
                           lambda: display.xdotool("search", "--onlyvisible", "--name", BOX))
    box = box.split()[0]
    assert prop(display, box, "WM_CLASS") == '"quorvel", "quorvel"'
    hints = prop(display, box, "WM_NORMAL_HINTS")
    minimum = hints.split("minimum size:")[1].splitlines()[0].strip()
    maximum = hints.split("maximum size:")[1].splitlines()[0].strip()
    assert minimum == maximum, hints  # a fixed size: nothing offers to maximise it
    harness.wait_for("the focus on the box", lambda: focused(display) == box)
    display.xdotool("key", "Return")
    harness.wait_for("the box to close", lambda: not display.xdotool(
        "search", "--onlyvisible", "--name", BOX))
    harness.wait_for("the focus back on the window", lambda: focused(display) == main)

    # The focus taken away (to the screen's root), then a click on the window brings it back.
    root = subprocess.run(["xwininfo", "-root"], env=display.env(), capture_output=True,
                          text=True, check=True).stdout.split("Window id:")[1].split()[0]
    display.xdotool("windowfocus", root)
    harness.wait_for("the focus away from the window", lambda: focused(display) != main)
    program.click(150, 560)  # the hint text: a click that changes nothing
    harness.wait_for("the focus back after a click", lambda: focused(display) == main)

    # Esc, with the pointer off the window and nothing focused by hand, ends the program.
    display.move_pointer(5, 5)
    display.xdotool("key", "Escape")
    assert program.wait_exit() == 0


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "xprop", "xwininfo")
    harness.run(test)
