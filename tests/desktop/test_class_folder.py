# SPDX-License-Identifier: GPL-3.0-or-later
"""One class folder for a whole class, as a school sets it up: three real accounts in one
group, the class folder root:GROUP 3775 named by `folder =` in the install's /etc file, the 30
sounds placed by the folder's owner. Under umask 022 each pupil places an effect in the real
program (under Xvfb), records and leaves; under umask 002 the three resume at once and record
at once, each the same bytes as before. Every pupil's kept file, recordings and codes are kept,
the shared folders stay open to the group, and --list is right for all.

Then a classmate's links and FIFOs (planted by another account) in partiture/, as a pupil's
folder, as kept texts, and a FIFO as the settings file and as user-dirs: nothing outside the
class folder changes (a digest of a victim folder), every command ends within its deadline, and
the pupil is told. Needs root for the accounts: skipped otherwise."""

import grp
import hashlib
import os
import pwd
import stat
import subprocess
import uuid

import harness
import installed

# Each pupil's effect, placed in the first slot.
EFFECTS = [4, 17, 9]
SLOT = (400, 140)


class Accounts:
    """A group and three accounts in it, removed again at the end."""

    def __init__(self):
        tag = uuid.uuid4().hex[:6]
        self.group = f"qv{tag}"
        subprocess.run(["groupadd", self.group], check=True)
        self.gid = grp.getgrnam(self.group).gr_gid
        self.names = []
        self.programs = []
        try:
            for i in range(3):
                name = f"qv{tag}p{i}"
                home = installed.temp_folder(f"quorvel-{name}-")
                subprocess.run(["useradd", "--no-create-home", "--home-dir", home, "--gid",
                                self.group, "--shell", "/usr/sbin/nologin", name], check=True)
                self.names.append(name)
                os.chown(home, pwd.getpwnam(name).pw_uid, self.gid)
        except BaseException:
            self.remove()
            raise

    def home(self, name):
        return pwd.getpwnam(name).pw_dir

    def uid(self, name):
        return pwd.getpwnam(name).pw_uid

    def argv(self, name, umask, *command):
        """The command as the pupil runs it: the pupil's own ids and groups, and umask."""
        return ["setpriv", f"--reuid={self.uid(name)}", f"--regid={self.gid}", "--init-groups",
                "sh", "-c", f'umask {umask:03o} && exec "$0" "$@"', *command]

    def remove(self):
        for program in self.programs:  # a program left running by a failure holds its account
            program.kill()
        for name in self.names:
            subprocess.run(["userdel", "--force", name], stderr=subprocess.DEVNULL)
        subprocess.run(["groupdel", self.group], stderr=subprocess.DEVNULL)


def run(accounts, name, *command, umask=0o022):
    """A launcher command as the pupil, within a deadline."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": accounts.home(name)}
    return subprocess.run(accounts.argv(name, umask, *command), env=env, capture_output=True,
                          text=True, timeout=60)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def digest(folder):
    """Every entry under folder, its kind, mode and bytes."""
    h = hashlib.sha256()
    for root, dirs, files in sorted(os.walk(folder)):
        for name in sorted(dirs + files):
            path = os.path.join(root, name)
            info = os.lstat(path)
            h.update(f"{os.path.relpath(path, folder)} {info.st_mode:o}\n".encode())
            if stat.S_ISREG(info.st_mode):
                h.update(read(path))
    return h.hexdigest()


def recordings(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith("QUORVEL") and n.endswith(".WAV"))


def test(display):
    tree = installed.Tree()
    accounts = Accounts()
    try:
        class_folder(display, tree, accounts)
        hostile(display, tree, accounts)
    finally:
        accounts.remove()
    installed.clean_up()


def start(display, tree, accounts, name, umask, *args):
    work = installed.temp_folder("quorvel-audio-")  # where SDL's disk driver writes
    os.chown(work, accounts.uid(name), accounts.gid)
    program = harness.Program(display, folder=work, copy_sounds=False,
                              argv=accounts.argv(name, umask, tree.launcher, *args),
                              extra_env={"HOME": accounts.home(name), "QUORVEL_SCALE": "1",
                                         "SDL_DISKAUDIODELAY": "2"})
    accounts.programs.append(program)
    program.wait_window()
    return program


def dismiss_box(display, program):
    """Closes the program's box (a window of its own, titled Errore) and finds its window."""
    find = lambda title: (display.xdotool("search", "--all", "--onlyvisible", "--pid",
                                          program.proc.pid, "--name", title) or "").split()
    box = harness.wait_for("the box", lambda: find("^Errore$"))[0]
    display.xdotool("windowfocus", "--sync", box)
    display.xdotool("key", "Return")
    harness.wait_for("the box to close", lambda: not find("^Errore$"))
    program.window = harness.wait_for("the program's window", lambda: find("^Quorvel"))[0]


def class_folder(display, tree, accounts):
    base = installed.temp_folder("quorvel-server-")
    folder = os.path.join(base, "3B")
    os.mkdir(folder)
    os.chown(folder, 0, accounts.gid)
    os.chmod(folder, 0o3775)
    os.makedirs(tree.path("etc", "quorvel"))
    with open(tree.path("etc", "quorvel", "quorvel.conf"), "w") as f:
        f.write(f"# the school's\nfolder = {folder}\n")
    # The teacher's setup: the folder's owner places the sounds.
    out = tree.run("--list", home=installed.temp_folder("quorvel-teacher-"))
    assert out.returncode == 0 and out.stderr == "", out
    placed = sorted(n for n in os.listdir(folder) if n.endswith(".WAV"))
    assert len(placed) == 30 and all(os.path.islink(os.path.join(folder, n)) for n in placed)
    assert sorted(os.listdir(folder)) == sorted(placed + ["partiture", "precedenti"])

    # Under umask 022, one after the other: an effect, Registra, Esc.
    first = {}
    for name, effect in zip(accounts.names, EFFECTS):
        kept = os.path.join(folder, "partiture", name, "MARE.txt")
        program = start(display, tree, accounts, name, 0o022, "1")
        program.click(62 + 33 * (effect % 5) + 16, 146 + 33 * (effect // 5) + 16)
        program.click(*SLOT, repeat=2)
        harness.wait_for(f"{name}'s step kept",
                         lambda: os.path.exists(kept) and read(kept).strip())
        before = set(recordings(folder))
        program.key("alt+r")
        new = harness.wait_for(f"{name}'s recording",
                               lambda: (n := set(recordings(folder)) - before) and n)
        (recording,) = new
        harness.wait_for(f"{name}'s recording's code",
                         lambda: os.path.exists(os.path.join(folder, "partiture",
                                                             recording[:-4] + ".txt")))
        first[name] = read(os.path.join(folder, recording))
        program.key("Escape")
        assert program.wait_exit() == 0
        assert os.stat(os.path.join(folder, recording)).st_uid == accounts.uid(name)
        assert mode(kept) == 0o644 and mode(os.path.dirname(kept)) == 0o2755, oct(mode(kept))
    shared = os.path.join(folder, "partiture")
    for made in (shared, os.path.join(folder, "precedenti")):
        assert mode(made) == 0o3775, oct(mode(made))
        info = os.stat(made)
        assert (info.st_uid, info.st_gid) == (0, accounts.gid), "made by the folder's owner"

    # Under umask 002, all three at once: resumed, Registra in each window, each the same bytes.
    programs = [start(display, tree, accounts, name, 0o002, "--resume", "1")
                for name in accounts.names]
    before = set(recordings(folder))
    for program in programs:
        display.xdotool("windowfocus", "--sync", program.window)
        program.key("alt+r")
    harness.wait_for("three recordings at once",
                     lambda: len(set(recordings(folder)) - before) == 3)
    for program in programs:
        display.xdotool("windowfocus", "--sync", program.window)
        program.key("Escape")
        assert program.wait_exit() == 0

    # Every recording is its pupil's, with that pupil's code beside it; --list says so to all.
    codes = {name: read(os.path.join(shared, name, "MARE.txt")).decode().strip()
             for name in accounts.names}
    assert len(set(codes.values())) == 3, codes
    by_uid = {accounts.uid(name): name for name in accounts.names}
    made = recordings(folder)
    assert len(made) == 6, made
    for recording in made:
        name = by_uid[os.stat(os.path.join(folder, recording)).st_uid]
        assert read(os.path.join(folder, recording)) == first[name], f"{recording} of {name}"
        code = read(os.path.join(shared, recording[:-4] + ".txt")).decode().strip()
        assert code == codes[name], f"{recording}'s code is not {name}'s"
    for name in accounts.names:
        out = run(accounts, name, tree.launcher, "--list")
        assert out.returncode == 0 and out.stderr == "", out
        for recording in made:
            code = read(os.path.join(shared, recording[:-4] + ".txt")).decode().strip()
            assert any(line.split() == [recording, code] for line in out.stdout.splitlines()), \
                out.stdout
    leftovers = [n for n in os.listdir(folder) + os.listdir(shared) if n.startswith(".quorvel-")]
    assert leftovers == [], leftovers


def hostile(display, tree, accounts):
    pupil, other, classmate = accounts.names
    base = installed.temp_folder("quorvel-server-")
    folder = os.path.join(base, "3C")
    os.mkdir(folder)
    os.chown(folder, 0, accounts.gid)
    os.chmod(folder, 0o3775)
    with open(tree.path("etc", "quorvel", "quorvel.conf"), "w") as f:
        f.write(f"folder = {folder}\n")
    assert tree.run("--list", home=installed.temp_folder("quorvel-teacher-")).returncode == 0
    # The victim: the pupil's own work elsewhere, which a classmate would have replaced.
    victim = os.path.join(accounts.home(pupil), "compiti")
    os.makedirs(victim)
    with open(os.path.join(victim, "MARE.txt"), "w") as f:
        f.write("il tema di storia\n")
    for root, _, files in os.walk(victim):
        for n in [root] + [os.path.join(root, f) for f in files]:
            os.chown(n, accounts.uid(pupil), accounts.gid)
    victim_before = digest(victim)

    # Planted by the classmate: the pupil's folder as a link to the victim, the other pupil's
    # folder made by the classmate with a FIFO as its kept text, a recording with a FIFO as
    # its code.
    plant = "; ".join([
        f"mkdir -p {folder}/partiture",
        f"ln -s {victim} {folder}/partiture/{pupil}",
        f"mkdir {folder}/partiture/{other}",
        f"mkfifo {folder}/partiture/{other}/MARE.txt",
        f"echo x > {folder}/QUORVEL0.WAV",
        f"mkfifo {folder}/partiture/QUORVEL0.txt",
        f"ln -s {victim}/MARE.txt {folder}/partiture/QUORVEL1.txt",
        f"echo x > {folder}/QUORVEL1.WAV",
    ])
    assert run(accounts, classmate, "sh", "-c", plant).returncode == 0

    out = run(accounts, pupil, tree.launcher, "--list")
    assert out.returncode == 0, out
    assert "QUORVEL0.WAV    (partitura non conservata)" in out.stdout, out.stdout
    assert "QUORVEL1.WAV    (partitura non conservata)" in out.stdout, out.stdout
    for name in (pupil, other):
        out = run(accounts, name, tree.launcher, "--resume", "1")  # no display: no program
        kept = os.path.join(folder, "partiture", name, "MARE.txt")
        assert f"quorvel: {kept} non è un file (un link?)" in out.stderr, out

    # The real program, as each pupil: told at the start, and a step is never written through
    # the link nor into the classmate's folder.
    for name in (pupil, other):
        program = start(display, tree, accounts, name, 0o022, "1")
        dismiss_box(display, program)
        program.click(62 + 33 * 4 + 16, 146 + 16)
        program.click(*SLOT, repeat=2)
        program.key("Escape")
        assert program.wait_exit() == 0
    assert digest(victim) == victim_before, "the victim folder changed"
    assert os.path.islink(os.path.join(folder, "partiture", pupil))

    # A FIFO as the settings file and as user-dirs: the launcher reads past them at once.
    settings = tree.path("etc", "quorvel", "quorvel.conf")
    os.remove(settings)
    os.mkfifo(settings)
    config = os.path.join(accounts.home(pupil), ".config")
    os.makedirs(config)
    os.mkfifo(os.path.join(config, "user-dirs.dirs"))
    os.chown(config, accounts.uid(pupil), accounts.gid)
    out = run(accounts, pupil, tree.launcher, "--folder", folder, "--list")
    assert out.returncode == 0, out
    assert f"quorvel: {settings} non è un file: lo ignoro" in out.stderr, out.stderr
    os.remove(settings)
    with open(settings, "w") as f:
        f.write(f"folder = {folder}\n")


if __name__ == "__main__":
    installed.require("Xvfb", "xdotool", "setpriv", "useradd")
    if os.geteuid() != 0:
        print("skipped: real accounts need root (useradd)")
        raise SystemExit(installed.SKIP)
    harness.run_with_sounds(test)
