# SPDX-License-Identifier: GPL-3.0-or-later
"""The folders are the layers, and each includes only what its layer may see: the framework
nothing but itself (no backend, none of the program's words), a backend the framework, the
program's host interface and the system's services but never another backend, the program no
backend but from its entry points, SDL only in the SDL backend and Emscripten only in the web
backend; the launcher, the classroom settings and the class folder's rules none of the window
framework, the scenes' catalogue and the sounds' stages only what they name. Every folder of
code is one of these, or the tests' and the benchmarks', which see them all; the framework's
build links none of the program's libraries."""

import os
import re
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SKIP = 77
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
PROGRAM = ("app", "catalogue", "score", "audio", "editor", "resources")
BACKENDS = ("backends/sdl", "backends/web", "backends/headless")
TOOLS = ("tests", "bench")

# What each layer's own includes may name, by the included file's folder (a prefix).
ALLOWED = {
    "framework": ("framework/",),
    "posix": ("framework/file_system.h", "posix/"),
    "program": ("program/", "framework/scale_setting.h"),
    "class_folder": ("class_folder/", "catalogue/", "audio/wav_format.h", "sound_import/",
                     "posix/folder_at.h", "program/class_sounds.h"),
    "launcher": ("launcher/", "settings/", "class_folder/", "catalogue/",
                 "program/program_options.h", "framework/scale_setting.h",
                 "framework/program_text.h", "posix/login_name.h", "posix/folder_at.h",
                 "audio/wav_format.h", "sound_import/", "score/score_code.h"),
    # The classroom settings' layers, which the launcher and the program both read.
    "settings": ("settings/", "catalogue/", "program/program_options.h",
                 "framework/scale_setting.h", "posix/folder_at.h"),
    "catalogue": ("catalogue/",),
    # The sounds' generator and loudness stage, and the import of a class's own sounds.
    "sounds": ("sounds/", "audio/wav_format.h", "framework/sound_format.h"),
    "sound_import": ("sound_import/", "sounds/loudness.h", "audio/wav_format.h",
                     "framework/sound_format.h"),
}
# The program's words, which the framework never says: its flags, the launcher's hand-over, its
# own buttons and the name it shows.
PROGRAM_WORDS = re.compile(r'partitura|suoni-classe|QUORVEL_LAUNCHER|"Quorvel|Ascolta|Registra')


def layer(path):
    for backend in BACKENDS:
        if path.startswith(backend + "/"):
            return backend
    return path.split("/", 1)[0]


def problems(path, text):
    own = layer(path)
    found = []
    if own not in ALLOWED and own not in PROGRAM and own not in BACKENDS and own not in TOOLS:
        found.append(f"is in {own}/, which is no layer")
    for bracket, name in INCLUDE.findall(text):
        system = bracket == "<"
        if system:
            if name.startswith("SDL") and own not in ("backends/sdl", "tests", "bench"):
                found.append(f"includes <{name}> outside the SDL backend")
            if name.startswith("emscripten") and own != "backends/web":
                found.append(f"includes <{name}> outside the web backend")
            continue
        target = layer(name)
        if own in ALLOWED and not name.startswith(ALLOWED[own]):
            found.append(f'includes "{name}", which {own}/ may not see')
        if own in BACKENDS and target in BACKENDS and target != own:
            found.append(f'includes "{name}" of another backend')
        if own in BACKENDS and target in PROGRAM:
            found.append(f'includes "{name}" of the program')
        entry = {"app/desktop_main.cpp": "backends/sdl", "app/web_main.cpp": "backends/web"}
        if own in PROGRAM and target in BACKENDS and entry.get(path) != target:
            found.append(f'includes "{name}": only the entry points know a backend')
    if own == "framework":
        code = re.sub(r"//[^\n]*", "", text)
        for word in sorted(set(PROGRAM_WORDS.findall(code))):
            found.append(f"says the program's word {word!r}")
    return found


def framework_links():
    """The libraries the framework's build links that it does not define itself."""
    with open(os.path.join(ROOT, "framework", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    own = set(re.findall(r"add_library\((\w+)", text))
    linked = re.findall(r"target_link_libraries\(([^)]*)\)", text)
    return sorted({name for names in linked for name in re.findall(r"\bquorvel_\w+", names)} - own)


def main():
    listed = subprocess.run(["git", "ls-files", "-z", "*.cpp", "*.h"], cwd=ROOT,
                            capture_output=True)
    if listed.returncode != 0:
        print("skipped: not a git checkout")
        return SKIP
    failures = []
    for path in listed.stdout.decode().split("\0"):
        if not path or not os.path.exists(os.path.join(ROOT, path)):
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        failures += [f"{path}: {problem}" for problem in problems(path, text)]
    failures += [f"framework/CMakeLists.txt: links {name}" for name in framework_links()]
    print("\n".join(failures) or "every file within its layer")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
