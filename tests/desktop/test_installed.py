# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed tree as the desktop uses it: the menu entry, the metainfo and the manual page
checked by their validators, each of the entry's five actions run as the menu runs it (the
real program in a real window under Xvfb, in the music folder of a temporary home, showing its
scene, with a damaged own sound among them), a sound imported into the music folder heard in
the disk audio output when its icon is clicked, and a recording landing in the music folder.
Screenshots are kept in QUORVEL_E2E_SHOTS (default: installed_shots in the current folder)."""

import configparser
import os
import shlex
import subprocess

import harness
import installed
import test_audio
import test_editor_road

BITMAPS = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "bitmaps")
APP_ID = "org.quorvel.Quorvel"
SHOTS = os.environ.get("QUORVEL_E2E_SHOTS", os.path.join(os.getcwd(), "installed_shots"))
ACTIONS = [("sea", "Al mare", "At the seaside", "1", "sea"),
           ("airport", "All'aeroporto", "At the airport", "2", "airport"),
           ("city", "In città", "In the city", "3", "city"),
           ("countryside", "In campagna", "In the countryside", "4", "countryside"),
           ("market", "Al Mercato", "At the market", "5", "market")]


def check_files(tree):
    entry = tree.path("share", "applications", APP_ID + ".desktop")
    out = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    assert out.returncode == 0 and out.stdout.strip() == "", out.stdout + out.stderr
    metainfo = tree.path("share", "metainfo", APP_ID + ".metainfo.xml")
    out = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True,
                         text=True)
    assert out.returncode == 0, out.stdout + out.stderr
    with open(metainfo) as f:
        text = f.read()
    for tag in ("<project_license>GPL-3.0-or-later</project_license>", '<url type="homepage">',
                '<screenshot type="default">'):
        assert tag in text, f"the metainfo lacks {tag}"
    page = tree.path("share", "man", "man1", "quorvel.1.gz")
    out = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                         env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": ""})
    assert out.returncode == 0 and out.stderr == "", out.stderr
    for words in ("quorvel - compose a sound landscape", "--import FILE NAME", "precedenti",
                  "XDG_CONFIG_HOME", "/etc/quorvel/quorvel.conf", "Ctrl+Alt+Q", "--[no-]kiosk"):
        assert words in out.stdout, f"the manual page lacks {words!r}"
    for size in ("32x32", "256x256"):
        icon = tree.path("share", "icons", "hicolor", size, "apps", "quorvel.png")
        out = subprocess.run(["identify", "-format", "%wx%h", icon], capture_output=True,
                             text=True, check=True)
        assert out.stdout == size, (icon, out.stdout)

    desktop = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    desktop.optionxform = str
    desktop.read(entry, encoding="utf-8")
    main = desktop["Desktop Entry"]
    assert main["Exec"] == "quorvel" and main["StartupWMClass"] == "quorvel", dict(main)
    assert main["Icon"] == "quorvel" and main["Comment[it]"] and main["Comment"]
    assert main["Actions"].rstrip(";").split(";") == [a[0] for a in ACTIONS] + ["resume",
                                                                                "fullscreen"]
    resume = desktop["Desktop Action resume"]
    assert (resume["Name[it]"], resume["Exec"]) == ("Riprendi il lavoro", "quorvel --resume")
    full = desktop["Desktop Action fullscreen"]
    assert (full["Name[it]"], full["Exec"]) == ("Schermo intero", "quorvel --fullscreen"), dict(full)
    for key, italian, english, scene, _ in ACTIONS:
        action = desktop["Desktop Action " + key]
        assert (action["Name[it]"], action["Name"], action["Exec"]) == (
            italian, english, "quorvel " + scene), dict(action)
    return desktop


def shows_scene(display, program, scene):
    """True once the window shows the scene's picture and label where they belong."""
    ox, oy = program.client_origin()
    screen = display.screenshot()[2]
    return all(harness.differing_pixels(screen, ox + left, oy + top, image) == 0
               for image, left, top in (
                   (harness.read_bmp(os.path.join(BITMAPS, f"picture_{scene}.bmp")), 347, 254),
                   (harness.read_bmp(os.path.join(BITMAPS, f"label_{scene}.bmp")), 352, 86)))


def start(display, tree, command, home):
    """The menu's way: the Exec line split into words, the first found on PATH."""
    argv = shlex.split(command)
    env = {"HOME": home, "PATH": tree.path("bin") + ":" + os.environ.get("PATH", ""),
           "QUORVEL_SCALE": "1"}
    argv[0] = tree.launcher if argv[0] == "quorvel" else argv[0]
    program = harness.Program(display, copy_sounds=False, argv=argv, extra_env=env)
    program.wait_window()
    return program


def test(display):
    tree = installed.Tree()
    desktop = check_files(tree)
    home = installed.temp_folder("quorvel-home-")
    music = os.path.join(home, "Music", "Quorvel")
    os.makedirs(SHOTS, exist_ok=True)

    # A damaged own sound dropped in by hand: the program's own handling of a damaged file,
    # and nothing else breaks.
    os.makedirs(music)
    damaged = os.path.join(music, "CANE.WAV")
    with open(damaged, "wb") as f:
        f.write(b"RIFF\xff\xff\xff\xffWAVE garbage")

    # Each action starts its scene in the music folder; the window has the entry's class.
    for key, _, _, _, scene in ACTIONS:
        program = start(display, tree, desktop["Desktop Action " + key]["Exec"], home)
        harness.wait_for(f"the {scene} scene", lambda: shows_scene(display, program, scene))
        if key == "sea":
            out = subprocess.run(["xprop", "-display", display.name, "-id", program.window,
                                  "WM_CLASS"], capture_output=True, text=True)
            assert out.stdout.strip() == 'WM_CLASS(STRING) = "quorvel", "quorvel"', out.stdout
            display.screenshot(os.path.join(SHOTS, "seaside.png"))
        program.key("Escape")
        assert program.wait_exit() == 0
    # Beside the sounds, each run's kept file (empty until a step), which its run holds.
    assert sorted(os.listdir(music)) == sorted([n + ".WAV" for n in installed.sound_names()] +
                                               ["partiture"])
    assert not os.path.islink(damaged), "the damaged own sound was replaced"

    # A class's own bird: a falling whistle, nothing like the program's.
    own = os.path.join(home, "whistle.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", own, "synth", "1.2",
                    "sine", "2400-600", "gain", "-6"], check=True)
    out = tree.run("--import", own, "Uccellino", home=home)
    assert out.returncode == 0, out.stderr
    imported = test_audio.clip(os.path.join(music, "BLACKBRD.WAV"))
    ambience = test_audio.clip(os.path.join(music, "MARE.WAV"))
    assert imported != test_audio.clip(os.path.join(tree.sounds, "BLACKBRD.WAV"))

    # The main entry: the seaside. Click the first icon, put it in a slot, record.
    os.environ["SDL_DISKAUDIODELAY"] = "2"  # about eleven times real time
    program = start(display, tree, desktop["Desktop Entry"]["Exec"], home)
    harness.wait_for("the seaside", lambda: shows_scene(display, program, "sea"))
    test_audio.wait_growth(program, 20000)
    program.click(62 - 1 + 16, 146 - 1 + 16)
    test_audio.wait_growth(program, os.path.getsize(program.audio) + len(imported) + 11025)
    program.click(400, 139, repeat=2)
    program.key("alt+r")
    recording = os.path.join(music, "QUORVEL0.WAV")
    harness.wait_for("the recording in the music folder", lambda: os.path.exists(recording))
    display.screenshot(os.path.join(SHOTS, "recorded.png"))
    program.key("Escape")
    assert program.wait_exit() == 0
    with open(program.audio, "rb") as f:
        out = f.read()

    # The output: the ambience from its start, then the imported bird over it.
    k = out.find(ambience[:4000])
    assert k >= 0, "the ambience is not in the output"
    sound = [test_audio.Source(ambience, k, loop=True)]
    m = test_audio.first_mismatch(out, sound, k)
    assert m is not None, "no preview was heard"
    preview = imported[:test_audio.PREVIEW_BYTES] + bytes(
        [128]) * max(0, test_audio.PREVIEW_BYTES - len(imported))
    lead = next(i for i, b in enumerate(preview) if b != 128)
    p = test_audio.find_start(out, sound, lambda s: test_audio.Source(preview, s, loop=False),
                              m - lead - test_audio.PERIOD, m)
    assert p is not None, f"the imported sound is not what was heard near byte {m}"
    sound.append(test_audio.Source(preview, p, loop=False))
    rest = test_audio.first_mismatch(out, sound, p, p + len(imported))
    assert rest is None, f"the output leaves the imported sound at byte {rest}"
    # The recording is the imported sound in slot 0 at its first place, and nothing else.
    with open(recording, "rb") as f:
        written = f.read()
    assert written == test_editor_road.reference_recording(music, [("BLACKBRD", 345, 454)]), (
        "the recording is not the imported sound in its slot")
    print(f"imported bird heard from output byte {p}; screenshots in {SHOTS}")


if __name__ == "__main__":
    installed.require("Xvfb", "xdotool", "xprop", "desktop-file-validate", "appstreamcli",
                      "man", "sox", "identify")
    harness.run(test)
    installed.clean_up()
