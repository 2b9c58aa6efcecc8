# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed tree for a test: `cmake --install` of the build into a fresh temporary prefix,
the launcher run from there in a temporary home, and the generated sounds to make files from."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
BUILD = os.environ.get("QUORVEL_BUILD", "")
WAV_LOUDNESS = os.environ.get("QUORVEL_WAV_LOUDNESS", "")
SOUND_NAMES = os.path.join(os.path.dirname(__file__), "..", "..", "sounds", "names.txt")
_made = []


def require(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    if not BUILD or not os.path.exists(os.path.join(BUILD, "launcher", "quorvel")):
        missing.append("the build (QUORVEL_BUILD)")
    if missing:
        print("skipped: missing " + ", ".join(missing))
        sys.exit(SKIP)


def temp_folder(prefix):
    folder = tempfile.mkdtemp(prefix=prefix)
    os.chmod(folder, 0o755)  # so that a test may run the tree as another user
    _made.append(folder)
    return folder


def sound_names():
    with open(SOUND_NAMES) as f:
        return [line.strip() for line in f if line.strip()]


class Tree:
    """An install of the build under a temporary prefix."""

    def __init__(self):
        self.prefix = temp_folder("quorvel-prefix-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        self.launcher = os.path.join(self.prefix, "bin", "quorvel")
        self.program = os.path.join(self.prefix, "lib", "quorvel", "quorvel")
        self.sounds = os.path.join(self.prefix, "share", "quorvel", "sounds")

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def run(self, *args, home, env=None, user=None):
        """The launcher with args, in home, as a user would type it; returns the finished
        process with text output."""
        e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home}
        e.update(env or {})
        argv = [self.launcher, *args]
        if user:
            entry = pwd.getpwnam(user)  # by number: the user's group need not bear its name
            argv = ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}",
                    "--clear-groups"] + argv
        return subprocess.run(argv, env=e, capture_output=True, text=True, timeout=120)


def snapshot(folder):
    """Every entry under folder: a link's target or a file's bytes, by relative path."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            key = os.path.relpath(path, folder)
            if os.path.islink(path):
                seen[key] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    seen[key] = ("file", f.read())
            else:
                seen[key] = ("folder",)
    return seen


def wav(path):
    """(header fields, samples) of a WAV file as the program reads it."""
    with open(path, "rb") as f:
        data = f.read()
    u16 = lambda at: int.from_bytes(data[at:at + 2], "little")
    u32 = lambda at: int.from_bytes(data[at:at + 4], "little")
    fields = {"riff": data[0:4], "riff_length": u32(4), "wave": data[8:16], "fmt_length": u32(16),
              "format": u16(20), "channels": u16(22), "rate": u32(24), "byte_rate": u32(28),
              "align": u16(32), "bits": u16(34), "data": data[36:40], "length": u32(40),
              "file_length": len(data)}
    return fields, data[44:]


def loudness(path):
    out = subprocess.run([WAV_LOUDNESS, path], capture_output=True, text=True, check=True)
    return float(out.stdout)


def clean_up():
    """Removes the temporary folders; left in place after a failure, to be looked at."""
    for folder in _made:
        shutil.rmtree(folder, ignore_errors=True)


def run(test):
    test()
    clean_up()
    print("1 passed, 0 failed")
