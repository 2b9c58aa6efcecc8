# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program as a screen reader reads it on the desktop: under Xvfb, with a session bus
and the AT-SPI bus started here (at-spi2-core's launcher, accessibility switched on as a desktop
does), read through AT-SPI (GObject Introspection's Atspi): the window named as its title, the
25 effects, 8 slots and 4 words by their Italian names; a click action on "Leonessa" plays its
preview (SDL's disk audio); Tab and the arrows move the focus, each focus event naming the item;
and the keyboard road records exactly what the model records for the same keys. Runs with
Debian's Python, which has the bindings."""

import os
import shutil
import signal
import subprocess
import tempfile

import harness
import test_audio

SCENE = 1
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REFERENCE = os.environ.get("QUORVEL_WEB_REFERENCE", "")
NAMES = ["Uccellino", "Cane", "Gatto", "Leonessa", "Bove", "Cavallo", "Elefante", "Papero",
         "Motocicletta", "Automobile", "Treno", "Aereo", "Clacson", "Ambulanza", "Martello",
         "Sega", "Fischietto", "Risata", "Pioggia", "Fulmine", "Fischio", "Sveglia", "Campana",
         "Mitragliatrice", "Bicchiere"]
WORDS = ["Ascolta", "Ferma", "Registra", "Esci"]
# The keyboard road: xdotool's keys, and the framework's codes and KEY_ flags for the model.
SHIFT, CTRL = 0x4, 0x2
ROAD = [("Tab", 0x09, 0), ("Home", 0x24, 0), ("Right", 0x27, 0), ("space", 0x20, 0),  # Cane
        ("Tab", 0x09, 0), ("Down", 0x28, 0), ("space", 0x20, 0),    # place it on track 2
        ("shift+Right", 0x27, SHIFT), ("shift+Right", 0x27, SHIFT),
        ("ctrl+shift+Right", 0x27, SHIFT | CTRL), ("equal", 0x6B, 0), ("minus", 0x6D, 0),
        ("ctrl+z", ord("Z"), CTRL), ("Tab", 0x09, 0), ("Right", 0x27, 0), ("Right", 0x27, 0),
        ("space", 0x20, 0)]                                         # Registra


class Buses:
    """A session bus of the test's own, and the AT-SPI bus on it with accessibility on."""

    def __init__(self):
        # A runtime folder of its own, where the AT-SPI bus puts its socket: tests side by side
        # each have theirs.
        self.runtime = tempfile.mkdtemp(prefix="quorvel-atspi-")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        # In a session of their own, so that the buses and the registry all end together.
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork",
                                        "--print-address=1"], env=self.env,
                                       stdout=subprocess.PIPE, text=True, start_new_session=True)
        self.address = self.daemon.stdout.readline().strip()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
        harness.wait_for("the AT-SPI bus", lambda: self.call(
            "/", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus").endswith("true"))
        self.call("/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                  "string:IsEnabled", "variant:boolean:true", dest="org.a11y.Bus")

    def call(self, path, method, *args, dest="org.freedesktop.DBus"):
        return subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={dest}", path,
                               method, *args], env=self.env, capture_output=True,
                              text=True).stdout.strip()

    def close(self):
        for proc in (self.launcher, self.daemon):
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)


def reference_recording(keys):
    """What the model records for the keys: the program on the headless backend."""
    folder = tempfile.mkdtemp(prefix="quorvel-atspi-ref-")
    lines = "".join(f"key {code} 0 {flags}\nkeyup {code} 0 {flags}\n" for _, code, flags in keys)
    subprocess.run([REFERENCE, "record", str(SCENE), harness.SOUNDS, folder], input=lines,
                   text=True, check=True)
    with open(os.path.join(folder, "QUORVEL0.WAV"), "rb") as f:
        return f.read()


def test(display):
    harness.require("xdotool", "dbus-daemon", "dbus-send")
    if not os.path.exists(LAUNCHER) or not REFERENCE:
        print("skipped: missing at-spi2-core's launcher or the model (QUORVEL_WEB_REFERENCE)")
        raise SystemExit(harness.SKIP)
    buses = Buses()
    program = None
    try:
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = buses.address
        os.environ["XDG_RUNTIME_DIR"] = buses.runtime
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib

        events = []
        shown = []

        # The words as a reader takes them when the event comes: the source's name then.
        def heard(event):
            source = event.source
            name = source.get_name() if source else ""
            events.append((event.type, name, event.detail1, ""))
            if (event.type == "object:state-changed:showing" and event.detail1 == 1 and
                    source.get_role() == Atspi.Role.NOTIFICATION):
                shown.append(name)

        # What the program announces: a notification shown, as every reader speaks it, and
        # never also the announcement signal, which newer readers would speak a second time.
        def said():
            assert not [e for e in events if e[0] == "object:announcement"], events
            return shown

        kinds = ("object:state-changed:focused", "object:state-changed:showing",
                 "object:announcement")
        listener = Atspi.EventListener.new(heard)
        for kind in kinds:
            listener.register(kind)

        def pump():
            context = GLib.MainContext.default()
            while context.iteration(False):
                pass

        def wait(what, check):
            def step():
                pump()
                return check()
            return harness.wait_for(what, step)

        program = harness.Program(display, scene=SCENE, extra_env={
            "DBUS_SESSION_BUS_ADDRESS": buses.address, "XDG_RUNTIME_DIR": buses.runtime,
            "SDL_DISKAUDIODELAY": "5"})
        program.wait_window()

        def application():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app and app.get_name() == "Quorvel":
                    return app
            return None
        app = wait("the program on the AT-SPI bus", application)
        window = app.get_child_at_index(0)
        assert window.get_role() == Atspi.Role.FRAME, window.get_role_name()
        assert window.get_name() == "Quorvel – Al mare", window.get_name()

        found = {}

        def walk(node, depth=0):
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                found.setdefault(child.get_role_name(), []).append(child)
                walk(child, depth + 1)
        walk(window)
        cells = [c.get_name() for c in found.get("table cell", [])]
        for name in NAMES:
            assert cells.count(name) == 1, (name, cells)
        slots = [n for n in cells if n.startswith("Traccia ")]
        assert len(slots) == 8 and "Traccia 4, secondo posto: vuoto" in slots, slots
        buttons = [b.get_name() for b in found.get("push button", [])]
        assert buttons == WORDS, buttons
        lion = next(c for c in found["table cell"] if c.get_name() == "Leonessa")
        # Where a screen reader's pointer finds it: over the icon in the window.
        box = lion.get_extents(Atspi.CoordType.SCREEN)
        ox, oy = program.client_origin()
        assert (box.x - ox, box.y - oy, box.width, box.height) == (160, 146, 33, 32), box

        # Its click action: picked, named, and its preview heard over the ambience.
        assert lion.get_action_name(0) == "click"
        lion.do_action(0)
        wait("the pick said", lambda: "Leonessa" in said())
        ambience = test_audio.clip(os.path.join(program.folder, "MARE.WAV"))
        preview = test_audio.clip(os.path.join(program.folder, "LION.WAV"))[:65798]

        def heard_preview():
            with open(program.audio, "rb") as f:
                out = f.read()
            k = out.find(ambience[:4000])
            if k < 0:
                return False
            sound = [test_audio.Source(ambience, k, loop=True)]
            m = test_audio.first_mismatch(out, sound, k)
            if m is None or len(out) < m + len(preview):
                return False
            lead = next(i for i, b in enumerate(preview) if b != 128)
            p = test_audio.find_start(out, sound, lambda s: test_audio.Source(preview, s, False),
                                      m - lead - test_audio.PERIOD, m)
            assert p is not None, f"the output from byte {m} is not the lion over the sea"
            return True
        wait("the lion's preview in the output", heard_preview)

        # Tab and the arrows: focus events name the item.
        del events[:]
        program.key("Tab")
        wait("focus on Uccellino", lambda: ("object:state-changed:focused", "Uccellino", 1, "")
             in events)
        program.key("Right")
        wait("focus on Cane", lambda: ("object:state-changed:focused", "Cane", 1, "") in events)
        program.key("Escape")
        wait("the focus out", lambda: ("object:state-changed:focused", "Cane", 0, "") in events)

        # The road by keyboard records what the model records.
        for keys, _, _ in ROAD:
            program.key(keys)
        recording = os.path.join(program.folder, "QUORVEL0.WAV")
        wait("the recording", lambda: "Registrato QUORVEL0.WAV" in said())
        with open(recording, "rb") as f:
            assert f.read() == reference_recording(ROAD), "the model's recording"
        assert "Cane" in said(), said()  # picked on the road
        assert any(s.startswith("Annullato: Traccia 2, primo posto: Cane, da ") for s in said()), \
            said()
        for kind in kinds:
            listener.deregister(kind)
    finally:
        if program:
            program.kill()
        buses.close()


if __name__ == "__main__":
    harness.run_with_sounds(test)
