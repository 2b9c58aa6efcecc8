# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package, made by CPack from the build as scripts/test makes it: its file list
(the launcher, the program, exactly the 30 sounds and nothing of a recording lying beside them,
the menu entry, icons, metainfo, manual page, notices, changelog), its dependencies and section,
lintian with no error and no warning, the same bytes made twice with every file dated
SOURCE_DATE_EPOCH (once with umask 022 and once with 002), no .comment in its binaries, and its
tree run from where it is unpacked; and the copyright file clean DEP-5, as lintian reads it in
a throwaway source package."""

import glob
import gzip
import os
import re
import subprocess

import installed

EXPECTED = {
    "./usr/bin/quorvel", "./usr/lib/quorvel/quorvel",
    "./usr/share/applications/org.quorvel.Quorvel.desktop",
    "./usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml",
    "./usr/share/icons/hicolor/32x32/apps/quorvel.png",
    "./usr/share/icons/hicolor/256x256/apps/quorvel.png",
    "./usr/share/man/man1/quorvel.1.gz", "./usr/share/doc/quorvel/copyright",
    "./usr/share/doc/quorvel/changelog.gz", "./usr/share/doc/quorvel/quorvel.conf.example",
}
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EPOCH = 1766620800  # 2025-12-25, as a release would set it
SOUNDS = "./usr/share/quorvel/sounds/"


def test():
    build = installed.BUILD
    # The package takes the 30 sounds by name: a user's recordings that lie among them in
    # build/sounds stay out (the file list below says so), and nothing here writes there.
    made = []
    for umask in (0o022, 0o002):
        for old in glob.glob(os.path.join(build, "quorvel_*.deb")):
            os.remove(old)
        subprocess.run(["cpack", "-G", "DEB"], cwd=build, check=True, capture_output=True,
                       env={**os.environ, "SOURCE_DATE_EPOCH": str(EPOCH)},
                       preexec_fn=lambda u=umask: os.umask(u))
        debs = glob.glob(os.path.join(build, "quorvel_*_*.deb"))
        assert len(debs) == 1, debs
        with open(debs[0], "rb") as f:
            made.append(f.read())
    deb = debs[0]
    assert made[0] == made[1], "the packages of umask 022 and 002 differ"
    dates = subprocess.run(["tar", "-tv", "--full-time", "-f", "-"], input=subprocess.run(
        ["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout,
        capture_output=True, check=True).stdout.decode()
    stamp = "2025-12-25 00:00:00"
    assert all(stamp in line for line in dates.splitlines()), dates

    out = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit",
                          deb], capture_output=True, text=True)
    assert out.returncode == 0, out.stdout + out.stderr
    assert not [l for l in out.stdout.splitlines() if l[:2] in ("E:", "W:")], out.stdout

    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                             check=True).stdout
    files = {line.split()[5] for line in listing.splitlines() if not line.startswith("d")}
    sounds = {f for f in files if f.startswith(SOUNDS)}
    assert sounds == {SOUNDS + n + ".WAV" for n in installed.sound_names()}, sorted(sounds)
    assert files - sounds == EXPECTED, sorted(files - sounds)

    fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version", "Section", "Depends"],
                            capture_output=True, text=True, check=True).stdout
    depends = fields.split("Depends:", 1)[1]
    names = {d.strip().split(" ")[0] for d in depends.replace("\n", "").split(",")}
    for wanted in ("libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "fonts-dejavu-core", "libsndfile1",
                   "libsamplerate0", "libebur128-1"):
        assert wanted in names, f"Depends lacks {wanted}: {depends}"
    assert "Package: quorvel" in fields and "Section: education" in fields, fields

    # Unpacked anywhere, the package's tree runs from there.
    root = installed.temp_folder("quorvel-unpacked-")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    home = installed.temp_folder("quorvel-home-")
    # Both binaries hardened: position-independent, relocations read-only and bound at start,
    # the C library's checked calls.
    for binary in ("usr/bin/quorvel", "usr/lib/quorvel/quorvel"):
        path = os.path.join(root, binary)
        dynamic = subprocess.run(["readelf", "-dW", path], capture_output=True, text=True).stdout
        assert "BIND_NOW" in dynamic and "PIE" in dynamic, (binary, dynamic)
        segments = subprocess.run(["readelf", "-lW", path], capture_output=True, text=True).stdout
        symbols = subprocess.run(["readelf", "-sW", path], capture_output=True, text=True).stdout
        assert "GNU_RELRO" in segments and "_chk@" in symbols, binary
        sections = subprocess.run(["readelf", "-SW", path], capture_output=True, text=True).stdout
        assert ".comment" not in sections, binary
    with open(os.path.join(root, "usr/share/man/man1/quorvel.1.gz"), "rb") as f:
        page = gzip.decompress(f.read()).decode()
    assert re.search(r'^\.TH QUORVEL 1 "\d{4}-\d{2}-\d{2}" ', page, re.M), page[:200]
    launcher = os.path.join(root, "usr", "bin", "quorvel")
    out = subprocess.run([launcher, "--list"], env={"HOME": home}, capture_output=True, text=True)
    assert out.returncode == 0 and out.stdout.count("del programma") == 30, out
    link = os.readlink(os.path.join(home, "Music", "Quorvel", "CANE.WAV"))
    assert link == os.path.join(root, "usr", "share", "quorvel", "sounds", "CANE.WAV"), link
    print(f"{os.path.basename(deb)}: {len(files)} files; Depends: {depends.strip()}")
    copyright_clean()


def copyright_clean():
    """lintian reads the copyright file's format in a source package: one made to throw away."""
    work = installed.temp_folder("quorvel-source-")
    tree = os.path.join(work, "quorvel-1.0.0")
    os.makedirs(os.path.join(tree, "debian", "source"))
    files = {
        "debian/copyright": open(os.path.join(SOURCE, "desktop", "copyright")).read(),
        "debian/source/format": "3.0 (native)\n",
        "debian/control": "Source: quorvel\nSection: education\nPriority: optional\n"
                          "Maintainer: Quorvel developers <developers@quorvel.invalid>\n"
                          "Build-Depends: debhelper-compat (= 13)\n"
                          "Standards-Version: 4.6.2\nRules-Requires-Root: no\n\n"
                          "Package: quorvel\nArchitecture: any\n"
                          "Depends: ${shlibs:Depends}, ${misc:Depends}\n"
                          "Description: compose a sound landscape over a pictured scene\n"
                          " A throwaway package, for its copyright file.\n",
        "debian/changelog": "quorvel (1.0.0) unstable; urgency=medium\n\n"
                            "  * A throwaway package, for its copyright file.\n\n"
                            " -- Quorvel developers <developers@quorvel.invalid>  "
                            "Fri, 25 Dec 2026 00:00:00 +0000\n",
        "debian/rules": "#!/usr/bin/make -f\n%:\n\tdh $@\n",
    }
    # The source's own names, empty: what the file patterns are matched against.
    listed = subprocess.run(["git", "ls-files"], cwd=SOURCE, capture_output=True, text=True,
                            check=True).stdout.splitlines()
    for name in listed:
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        open(os.path.join(tree, name), "w").close()
    for name, text in files.items():
        with open(os.path.join(tree, name), "w") as f:
            f.write(text)
    os.chmod(os.path.join(tree, "debian", "rules"), 0o755)
    subprocess.run(["dpkg-source", "-b", "quorvel-1.0.0"], cwd=work, check=True,
                   capture_output=True)
    out = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit",
                          os.path.join(work, "quorvel_1.0.0.dsc")], capture_output=True, text=True)
    problems = [l for l in out.stdout.splitlines() if l[:2] in ("E:", "W:") and
                "copyright" in l]
    assert not problems, out.stdout


if __name__ == "__main__":
    installed.require("cpack", "dpkg-deb", "dpkg-shlibdeps", "dpkg-source", "lintian", "readelf",
                      "git")
    installed.run(test)
