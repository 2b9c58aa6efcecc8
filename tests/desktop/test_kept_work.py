# SPDX-License-Identifier: GPL-3.0-or-later
"""Work that is kept, on the installed program in a real window under Xvfb: three effects
placed, one slot dragged, and the program closed with Esc; `quorvel --folder D --resume 3`
shows the same score pixel for pixel and records the same bytes; a program killed just after
a step resumes at that step (also by `--resume` alone, the scene changed last); `--open` with
the page's address opens it too; `--list` names each recording's code. Screenshots are kept
in QUORVEL_E2E_SHOTS (default: kept_work_shots in the current folder)."""

import os
import pwd

import harness
import installed

SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "kept_work_shots"))
NAME_AREA = (61, 320, 131, 15)  # the picked effect's name, which a code does not hold
# Three effects into three slots: (palette index, a point of the slot).
PLACEMENTS = [(4, (400, 140)), (17, (600, 166)), (9, (400, 220))]


def read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


def lefts(code):
    """Each slot's left edge in a code."""
    edges = []
    for s in range(8):
        value = 0
        for c in code[1 + 4 * s:5 + 4 * s]:
            value = value * 64 + harness.CODE_ALPHABET.index(c)
        edges.append(value // 432 % 432 + 345)
    return edges


def client_pixels(display, program, shot):
    """The client area's rows as bytes, the effect's name blanked out, once two screenshots in
    a row agree (the program has painted what it was last told)."""
    last = None

    def settled():
        nonlocal last
        now = grab(display, program)
        same, last = now == last, now
        return same
    harness.wait_for("the picture to settle", settled)
    display.screenshot(os.path.join(SHOTS, shot))
    return last


def grab(display, program):
    _, _, rows = display.screenshot()
    ox, oy = program.client_origin()
    nx, ny, nw, nh = NAME_AREA
    picture = []
    for y in range(601):
        row = bytearray(rows.span(ox, oy + y, 800))
        if ny <= y < ny + nh:
            row[nx * 3:(nx + nw) * 3] = bytes(nw * 3)
        picture.append(bytes(row))
    return picture


def assert_same_picture(a, b, what):
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra != rb:
            x = next(i for i in range(0, len(ra), 3) if ra[i:i + 3] != rb[i:i + 3]) // 3
            raise AssertionError(f"{what}: the picture differs first at {x}, {y}")


def test(display):
    os.makedirs(SHOTS, exist_ok=True)
    tree = installed.Tree()
    home = installed.temp_folder("quorvel-home-")
    folder = installed.temp_folder("quorvel-class-")
    kept = os.path.join(folder, "partiture", pwd.getpwuid(os.geteuid()).pw_name, "CITTA.txt")

    def start(*args):
        program = harness.Program(display, copy_sounds=False,
                                  argv=[tree.launcher, "--folder", folder, *args],
                                  extra_env={"HOME": home, "QUORVEL_SCALE": "1",
                                             "SDL_DISKAUDIODELAY": "2"})
        program.wait_window()
        return program

    def record(program, name):
        program.key("alt+r")
        path = os.path.join(folder, name)
        harness.wait_for(name, lambda: os.path.exists(path))
        with open(path, "rb") as f:
            return f.read()

    # The first run: three effects, then Registra and Esc.
    first = start("3")
    for effect, point in PLACEMENTS:
        first.click(62 + 33 * (effect % 5) + 16, 146 + 33 * (effect // 5) + 16)
        first.click(*point, repeat=2)
    placed_code = harness.wait_for(
        "the kept composition with three effects",
        lambda: (c := read(kept)) and harness.code_effects(c).count(-1) == 5 and c)
    # Slot 3's body dragged 40 pixels to the right: the code follows the slot's new place.
    first.move_to(600, 166)
    display.xdotool("mousedown", 1)
    for x in range(605, 645, 5):
        first.move_to(x, 166)
    display.xdotool("mouseup", 1)
    # The whole drag, not the first of its steps that the program has taken (a busy machine can
    # keep a code of the slot half way).
    code = harness.wait_for("the whole drag kept", lambda: (c := read(kept)) and sorted(
        b - a for a, b in zip(lefts(placed_code), lefts(c))) == [0] * 7 + [40] and c)
    assert sorted(e for e in harness.code_effects(code) if e >= 0) == [4, 9, 17], code
    assert code.endswith("3") and len(code) <= 64, code
    placed = client_pixels(display, first, "1-placed.png")
    recording = record(first, "QUORVEL0.WAV")
    # The recording takes its name first, then keeps its score beside it.
    beside = harness.wait_for("QUORVEL0.txt",
                              lambda: read(os.path.join(folder, "partiture", "QUORVEL0.txt")))
    assert beside == code, (beside, code)
    first.key("Escape")
    assert first.wait_exit() == 0

    # Resumed: the same picture, and its recording the same bytes.
    resumed = start("--resume", "3")
    assert_same_picture(client_pixels(display, resumed, "2-resumed.png"), placed, "--resume 3")
    assert record(resumed, "QUORVEL1.WAV") == recording, "the resumed score records otherwise"

    # A step, then a kill: the next resume (no scene: the one changed last) is at that step.
    resumed.click(400, 140, button=3)
    step = harness.wait_for("the step kept", lambda: (c := read(kept)) != code and c)
    assert harness.code_effects(step).count(-1) == 6, step
    after_step = client_pixels(display, resumed, "3-after-step.png")
    resumed.kill()
    again = start("--resume")
    assert_same_picture(client_pixels(display, again, "4-after-kill.png"), after_step,
                        "--resume after a kill")
    again.key("Escape")
    assert again.wait_exit() == 0
    leftovers = [n for n in os.listdir(folder) if n.startswith(".quorvel-")]
    assert leftovers == [], leftovers

    # The page's address, as the browser keeps it, other values and all.
    link = f"https://scuola.example/quorvel/index.html?scene=3&kiosk=0&partitura={code}#x"
    opened = start("--open", link)
    assert_same_picture(client_pixels(display, opened, "5-opened.png"), placed, "--open LINK")
    opened.key("Escape")
    assert opened.wait_exit() == 0

    # A damaged code from outside: refused before the program starts, with the reason.
    out = tree.run("--folder", folder, "--open", "1 2; rm -rf ~", home=home)
    assert out.returncode == 2 and "non è il codice di una partitura" in out.stderr, out.stderr

    # --list names the code of each recording.
    out = tree.run("--folder", folder, "--list", home=home)
    assert out.returncode == 0, out.stderr
    lines = out.stdout.splitlines()
    for name in ("QUORVEL0.WAV", "QUORVEL1.WAV"):
        assert any(line.split() == [name, code] for line in lines), out.stdout
    print("screenshots in", SHOTS)
    installed.clean_up()


if __name__ == "__main__":
    installed.require("Xvfb", "xdotool", "convert")
    harness.run_with_sounds(test)
