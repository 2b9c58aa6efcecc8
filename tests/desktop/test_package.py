"""The Debian package, made by CPack from the build as scripts/test makes it: its file list
(the launcher, the program, exactly the 30 sounds and nothing of a recording lying beside them,
the menu entry, icons, metainfo, manual page, notices), its dependencies, and its tree run from
where it is unpacked."""

import glob
import os
import subprocess

import installed

EXPECTED = {
    "./usr/bin/quorvel", "./usr/lib/quorvel/quorvel",
    "./usr/share/applications/org.quorvel.Quorvel.desktop",
    "./usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml",
    "./usr/share/icons/hicolor/32x32/apps/quorvel.png",
    "./usr/share/icons/hicolor/256x256/apps/quorvel.png",
    "./usr/share/man/man6/quorvel.6.gz", "./usr/share/doc/quorvel/copyright",
}
SOUNDS = "./usr/share/quorvel/sounds/"


def test():
    build = installed.BUILD
    # The package takes the 30 sounds by name: a user's recordings that lie among them in
    # build/sounds stay out (the file list below says so), and nothing here writes there.
    for old in glob.glob(os.path.join(build, "quorvel_*.deb")):
        os.remove(old)
    subprocess.run(["cpack", "-G", "DEB"], cwd=build, check=True, capture_output=True)
    debs = glob.glob(os.path.join(build, "quorvel_*_*.deb"))
    assert len(debs) == 1, debs
    deb = debs[0]

    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                             check=True).stdout
    files = {line.split()[5] for line in listing.splitlines() if not line.startswith("d")}
    sounds = {f for f in files if f.startswith(SOUNDS)}
    assert sounds == {SOUNDS + n + ".WAV" for n in installed.sound_names()}, sorted(sounds)
    assert files - sounds == EXPECTED, sorted(files - sounds)

    fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version", "Depends"],
                            capture_output=True, text=True, check=True).stdout
    depends = fields.split("Depends:", 1)[1]
    names = {d.strip().split(" ")[0] for d in depends.replace("\n", "").split(",")}
    for wanted in ("libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "fonts-dejavu-core", "libsndfile1",
                   "libsamplerate0", "libebur128-1"):
        assert wanted in names, f"Depends lacks {wanted}: {depends}"
    assert "Package: quorvel" in fields, fields

    # Unpacked anywhere, the package's tree runs from there.
    root = installed.temp_folder("quorvel-unpacked-")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    home = installed.temp_folder("quorvel-home-")
    launcher = os.path.join(root, "usr", "bin", "quorvel")
    out = subprocess.run([launcher, "--list"], env={"HOME": home}, capture_output=True, text=True)
    assert out.returncode == 0 and out.stdout.count("del programma") == 30, out
    link = os.readlink(os.path.join(home, "Music", "Quorvel", "CANE.WAV"))
    assert link == os.path.join(root, "usr", "share", "quorvel", "sounds", "CANE.WAV"), link
    print(f"{os.path.basename(deb)}: {len(files)} files; Depends: {depends.strip()}")


if __name__ == "__main__":
    installed.require("cpack", "dpkg-deb", "dpkg-shlibdeps")
    installed.run(test)
