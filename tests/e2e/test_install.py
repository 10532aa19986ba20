# SPDX-License-Identifier: MIT
"""The clock as a user installs it: cmake --install into a prefix, scripts/install into a home,
and the Debian package, each started from where it was installed, with its desktop entry, icon
and metadata valid and its settings kept where the user may write."""

import calendar
import glob
import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

import lockplaces
from desktop import BUILD_DIR, DEFAULT_FILE, Desktop, read, wait_for

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHARACTER = "ミポちゃんCLOCK"
SIZES = ("16x16", "32x32", "48x48", "64x64", "128x128", "256x256")
ORDINARY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
NOBODY = 65534


def installed_tree(metainfo):
    """Every file and link an install puts below its prefix."""
    tree = {"bin/zozeduv", "lib/zozeduv/zozeduv", "lib/zozeduv/libVbDSnd2.so",
            "share/applications/zozeduv.desktop", "share/icons/hicolor/scalable/apps/zozeduv.svg",
            "share/metainfo/" + metainfo, "share/man/man1/zozeduv.1.gz"}
    tree.update(f"share/icons/hicolor/{size}/apps/zozeduv.png" for size in SIZES)
    return tree


# What only the Debian package holds besides: Debian's places for a package's own documents.
DEBIAN_ONLY = {"share/doc/zozeduv/copyright", "share/doc/zozeduv/changelog.gz",
               "share/doc/zozeduv/changelog.Debian.gz", "share/lintian/overrides/zozeduv"}
OVERRIDES = os.path.join(ROOT, "cmake/lintian-overrides")


def accepted_tags():
    """The lintian tags the package accepts, each written with its reason in the overrides."""
    with open(OVERRIDES, encoding="utf-8") as f:
        return {line.split()[1] for line in f if line.startswith("zozeduv: ")}


def newest_release():
    """The newest version and date that CHANGELOG.md names."""
    with open(os.path.join(ROOT, "CHANGELOG.md"), encoding="utf-8") as f:
        match = re.search(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$", f.read(), re.M)
    return match.group(1), match.group(2)


def _utc_midnight(date):
    return calendar.timegm(time.strptime(date, "%Y-%m-%d"))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(zozeduv VERSION (\S+)", f.read(), re.M).group(1)


def files_below(top):
    found = set()
    for folder, _, names in os.walk(top):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def metainfo_name():
    names = [os.path.basename(p) for p in glob.glob(os.path.join(BUILD_DIR, "*.metainfo.xml"))]
    assert len(names) == 1, names
    return names[0]


def snapshot(top):
    """Each path below top with its kind and content, to compare a home before and after."""
    result = {}
    for folder, dirs, names in os.walk(top):
        for name in dirs + names:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                value = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                value = ("dir", stat.S_IMODE(info.st_mode))
            else:
                value = ("file", hashlib.sha256(read(path)).hexdigest())
            result[os.path.relpath(path, top)] = value
    return result


def entry_field(path, key):
    with open(path, encoding="utf-8") as f:
        match = re.search(rf"^{re.escape(key)}=(.*)$", f.read(), re.M)
    return match.group(1) if match else None


def ordinary_dir(path):
    """A folder that nobody, the ordinary user of these tests, owns."""
    os.makedirs(path, exist_ok=True)
    os.chown(path, NOBODY, NOBODY)
    os.chmod(path, 0o700)
    return path


class InstallTest(unittest.TestCase):
    def setUp(self):
        self._desktop = None
        # A folder every user can enter, unlike the desktop's own temporary folder.
        self.tmp = tempfile.mkdtemp(prefix="zozeduv-install-")
        os.chmod(self.tmp, 0o755)

    def tearDown(self):
        if self._desktop is not None:
            self._desktop.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    @property
    def desktop(self):
        """The X desktop, started for the cases that run the clock: the others check files."""
        if self._desktop is None:
            self._desktop = Desktop()
        return self._desktop

    # --- helpers ---

    def check_valid(self, prefix, entry=None):
        entry = entry or os.path.join(prefix, "share/applications/zozeduv.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)
        self.assertEqual(entry_field(entry, "Categories"), "Utility;Clock;")
        self.assertEqual(entry_field(entry, "Icon"), "zozeduv")
        metainfo = glob.glob(os.path.join(prefix, "share/metainfo/*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1)
        result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo[0]],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for size in SIZES:
            path = os.path.join(prefix, f"share/icons/hicolor/{size}/apps/zozeduv.png")
            out = subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True,
                                 text=True, check=True).stdout
            self.assertEqual(out, size)

    def start(self, program, env=None, user=None, log_dir=None):
        """Starts an installed program, as root or as the ordinary user."""
        full_env = dict(self.desktop.env, ALSOFT_DRIVERS="null")
        full_env.update(env or {})
        args = ([] if user is None else ORDINARY) + [program]
        # The ordinary user's login session, if any, is the runtime folder the test gave it.
        uid = os.geteuid() if user is None or os.geteuid() != 0 else 65534
        runtime = self.desktop.runtime if user is None else full_env.get("XDG_RUNTIME_DIR")
        args = lockplaces.wrap(args, uid, runtime, lockplaces.temporary_place(self.tmp, uid),
                               full_env)
        log_path = os.path.join(log_dir or self.tmp, f"program-{len(self.desktop.programs)}.log")
        with open(log_path, "wb") as log:
            # From a folder every user may enter, as the source tree may not be.
            process = subprocess.Popen(args, env=full_env, stdout=log, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, cwd=self.tmp)
        process.log_path = log_path
        self.desktop.programs.append(process)
        return process

    def said(self, process):
        return read(process.log_path).decode(errors="replace")

    def run_and_close(self, process):
        window = self.desktop.find_window(CHARACTER)
        wm_class = self.desktop.x.wm_class(window)
        # The width and height of each picture.
        icon = self.desktop.x.icon_sizes(window)
        self.desktop.close(CHARACTER)
        self.assertEqual(process.wait(timeout=60), 0, self.said(process))
        return wm_class, icon

    def check_identity(self, wm_class, icon, entry):
        # The window is the entry's: its class is the entry's StartupWMClass and file name.
        classes = wm_class
        self.assertEqual(classes, ("zozeduv", "zozeduv"), wm_class)
        self.assertEqual(entry_field(entry, "StartupWMClass"), classes[1])
        self.assertEqual(os.path.basename(entry), classes[1] + ".desktop")
        # _NET_WM_ICON holds width, height and pixels for each size the window offers.
        self.assertTrue(icon, icon)
        width, height = icon[0]
        self.assertGreaterEqual(width, 16)
        self.assertEqual(width, height)

    # --- the tests ---

    def test_cmake_install_into_a_prefix_runs_from_its_bin_link(self):
        prefix = os.path.join(self.tmp, "prefix")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                       capture_output=True)
        self.assertEqual(files_below(prefix), installed_tree(metainfo_name()))
        self.assertEqual(os.readlink(os.path.join(prefix, "bin/zozeduv")), "../lib/zozeduv/zozeduv")
        self.check_valid(prefix)

        process = self.start(os.path.join(prefix, "bin/zozeduv"))
        wm_class, icon = self.run_and_close(process)
        self.check_identity(wm_class, icon, os.path.join(prefix, "share/applications/zozeduv.desktop"))
        # The sound library was found beside the resolved program (nothing said about it), and
        # the settings file is kept there too, the folder being writable.
        self.assertEqual(self.said(process), "")
        self.assertEqual(read(os.path.join(prefix, "lib/zozeduv/zozeduv.ini")), DEFAULT_FILE)
        self.assertFalse(os.path.exists(os.path.join(prefix, "bin/zozeduv.ini")))

    def install_script(self, home, *args, cwd=None):
        env = dict(os.environ, HOME=home, ZOZEDUV_BUILD_DIR=BUILD_DIR)
        env.pop("XDG_CONFIG_HOME", None)
        return subprocess.run([os.path.join(ROOT, "scripts/install")] + list(args), env=env,
                              capture_output=True, text=True, cwd=cwd)

    def make_home(self):
        home = os.path.join(self.tmp, "home")
        # What the user had before: files of their own where the install writes.
        for folder in (".local/bin", ".local/share/applications", ".config/autostart"):
            os.makedirs(os.path.join(home, folder))
        for name in (".local/bin/other", ".local/share/applications/other.desktop",
                     ".config/autostart/other.desktop"):
            with open(os.path.join(home, name), "w") as f:
                f.write("the user's own\n")
        return home

    def test_scripts_install_and_uninstall_leave_the_home_as_it_was(self):
        home = self.make_home()
        before = snapshot(home)
        result = self.install_script(home, "--autostart")
        self.assertEqual(result.returncode, 0, result.stderr)
        prefix = os.path.join(home, ".local")
        self.assertEqual(files_below(prefix) - files_below(os.path.join(self.tmp, "none")),
                         installed_tree(metainfo_name())
                         | {"bin/other", "share/applications/other.desktop",
                            "share/zozeduv/install-manifest"})
        self.check_valid(prefix)
        autostart = os.path.join(home, ".config/autostart/zozeduv.desktop")
        self.check_valid(prefix, autostart)
        self.assertEqual(entry_field(autostart, "Exec"), os.path.join(prefix, "bin/zozeduv"))

        result = self.install_script(home, "--uninstall")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(snapshot(home), before)

    def test_scripts_install_runs_and_keeps_the_settings_at_uninstall(self):
        home = self.make_home()
        result = self.install_script(home)
        self.assertEqual(result.returncode, 0, result.stderr)
        prefix = os.path.join(home, ".local")
        self.assertFalse(os.path.exists(os.path.join(home, ".config/autostart/zozeduv.desktop")))

        # The user's own home, and the clock run as that user.
        subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", home], check=True)
        os.chmod(home, 0o700)
        env = {"HOME": home, "XDG_RUNTIME_DIR": ordinary_dir(os.path.join(self.tmp, "runtime"))}
        process = self.start(os.path.join(prefix, "bin/zozeduv"), env=env, user="nobody",
                             log_dir=ordinary_dir(os.path.join(self.tmp, "logs")))
        wm_class, icon = self.run_and_close(process)
        self.assertEqual(self.said(process), "")
        self.assertFalse(os.path.exists(os.path.join(home, ".config/zozeduv")))
        self.check_identity(wm_class, icon, os.path.join(prefix, "share/applications/zozeduv.desktop"))
        settings = os.path.join(prefix, "lib/zozeduv/zozeduv.ini")
        self.assertEqual(read(settings), DEFAULT_FILE)

        # A second install replaces the first; a file of someone else's stops it. The home is
        # root's again for that, as the script reads only a manifest of the user who runs it.
        subprocess.run(["chown", "-R", "0:0", home], check=True)
        self.assertEqual(self.install_script(home).returncode, 0)
        with open(os.path.join(prefix, "share/applications/zozeduv.desktop"), "a") as f:
            f.write("# edited by the user\n")
        result = self.install_script(home, "--uninstall")
        self.assertEqual(result.returncode, 0, result.stderr)
        # Only the user's settings and the entry they edited stay.
        self.assertEqual(files_below(prefix), {"bin/other", "share/applications/other.desktop",
                                               "share/applications/zozeduv.desktop",
                                               "lib/zozeduv/zozeduv.ini"})
        self.assertEqual(read(settings), DEFAULT_FILE)
        self.assertIn("kept: " + settings.rsplit("/", 1)[0] + "/", result.stdout)

        os.remove(os.path.join(prefix, "share/applications/zozeduv.desktop"))
        with open(os.path.join(prefix, "bin/zozeduv"), "w") as f:
            f.write("someone else's\n")
        result = self.install_script(home)
        self.assertEqual(result.returncode, 1)
        self.assertIn("bin/zozeduv exists and was not installed by this script", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(prefix, "lib/zozeduv/zozeduv")))

    def installed_home(self):
        """A home with the clock installed, and files of the user's that no uninstall may touch."""
        home = self.make_home()
        result = self.install_script(home)
        self.assertEqual(result.returncode, 0, result.stderr)
        victims = os.path.join(home, "victims")
        os.makedirs(os.path.join(victims, "empty-folder"))
        with open(os.path.join(home, ".bashrc"), "w") as f:
            f.write("the user's shell set-up\n")
        os.symlink("/etc/passwd", os.path.join(victims, "link-to-passwd"))
        # A link of the user's inside ~/.local, back to the home.
        os.symlink(home, os.path.join(home, ".local/share/to-home"))
        return home

    def hostile_lines(self, home):
        """Manifest lines naming what the install never made, each by its name."""
        bashrc = os.path.join(home, ".bashrc")
        digest = hashlib.sha256(read(bashrc)).hexdigest()
        victims = os.path.join(home, "victims")
        return {
            "a file outside ~/.local": f"f {digest} {bashrc}",
            "a file climbing out of ~/.local": f"f {digest} {home}/.local/../.bashrc",
            "a file with a doubled slash": f"f {digest} {home}//.bashrc",
            "a file by a relative path": f"f {digest} .bashrc",
            "a file through a link inside ~/.local": f"f {digest} {home}/.local/share/to-home/.bashrc",
            "a link outside ~/.local": f"l /etc/passwd {victims}/link-to-passwd",
            "/etc/passwd as a link": "l /etc/passwd-target /etc/passwd",
            "a folder outside ~/.local": f"d - {victims}/empty-folder",
            "a folder through a link inside ~/.local": f"d - {home}/.local/share/to-home/victims/empty-folder",
            "an unknown kind": f"x {digest} {bashrc}",
        }

    def test_uninstall_removes_nothing_a_hostile_manifest_line_names(self):
        home = self.installed_home()
        for index, name in enumerate(self.hostile_lines(home)):
            with self.subTest(name):
                # Each line on a fresh install; the first on the one that gave the names.
                if index:
                    shutil.rmtree(home, ignore_errors=True)
                    home = self.installed_home()
                line = self.hostile_lines(home)[name]
                with open(os.path.join(home, ".local/share/zozeduv/install-manifest"), "a") as f:
                    f.write(line + "\n")
                victims = {p: v for p, v in snapshot(home).items()
                           if p in (".bashrc", ".local/share/to-home")
                           or p.startswith("victims")}
                result = self.install_script(home, "--uninstall", cwd=home)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = snapshot(home)
                self.assertEqual({p: after.get(p) for p in victims}, victims, line)
                self.assertTrue(os.path.lexists("/etc/passwd"))
                self.assertIn("kept: ", result.stdout)
                # What the install made went all the same.
                self.assertFalse(os.path.lexists(os.path.join(home, ".local/bin/zozeduv")))

    def test_uninstall_refuses_a_manifest_that_is_not_the_users_own_file(self):
        cases = {
            "a symbolic link to a list": "link",
            "writable by everyone": "mode",
            "another user's, read by root": "owner",
        }
        for name, case in cases.items():
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.tmp, "home"), ignore_errors=True)
                home = self.installed_home()
                manifest = os.path.join(home, ".local/share/zozeduv/install-manifest")
                bashrc = os.path.join(home, ".bashrc")
                digest = hashlib.sha256(read(bashrc)).hexdigest()
                with open(manifest, "a") as f:
                    f.write(f"f {digest} {home}/.local/share/applications/other.desktop\n")
                if case == "link":
                    planted = os.path.join(home, "victims", "list")
                    shutil.move(manifest, planted)
                    os.symlink(planted, manifest)
                elif case == "mode":
                    os.chmod(manifest, 0o666)
                else:
                    os.chown(manifest, NOBODY, NOBODY)
                before = snapshot(home)
                result = self.install_script(home, "--uninstall")
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(manifest, result.stderr)
                self.assertIn("othing was done", result.stderr)
                self.assertEqual(snapshot(home), before)

    def test_install_writes_through_no_symbolic_link(self):
        cases = {
            "a dangling link as the manifest": ".local/share/zozeduv/install-manifest",
            "a linked program folder": ".local/lib/zozeduv",
        }
        for name, link in cases.items():
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.tmp, "home"), ignore_errors=True)
                home = self.make_home()
                elsewhere = os.path.join(self.tmp, "elsewhere")
                shutil.rmtree(elsewhere, ignore_errors=True)
                os.makedirs(elsewhere)
                os.makedirs(os.path.dirname(os.path.join(home, link)), exist_ok=True)
                target = os.path.join(elsewhere, "authorized_keys" if "manifest" in link else "")
                os.symlink(target, os.path.join(home, link))
                before = snapshot(home)
                result = self.install_script(home)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(link, result.stderr)
                self.assertEqual(os.listdir(elsewhere), [])
                self.assertEqual(snapshot(home), before)

    def test_a_home_that_no_desktop_entry_can_name_is_refused(self):
        for name, suffix in (("a newline", b"new\nline"), ("bytes that are not UTF-8", b"\xff\xfe"),
                             ("a tab", b"a\tb")):
            with self.subTest(name):
                home = os.path.join(self.tmp.encode(), b"home-" + suffix)
                os.makedirs(home)
                env = dict(os.environb, HOME=home, ZOZEDUV_BUILD_DIR=BUILD_DIR.encode())
                env.pop(b"XDG_CONFIG_HOME", None)
                result = subprocess.run([os.path.join(ROOT, "scripts/install")], env=env,
                                        capture_output=True)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(b"scripts/install: HOME holds a newline, another control character"
                              b" or bytes that are not UTF-8", result.stderr)
                self.assertEqual(os.listdir(home), [])

    def make_package(self):
        packages = os.path.join(self.tmp, "packages")
        made = os.environ.get("ZOZEDUV_E2E_PACKAGES")
        if made:
            # The run made the package once, for every case that reads it (a fixture of the
            # test run): a copy of it, in a folder of the case's own.
            os.mkdir(packages)
            for deb in glob.glob(os.path.join(made, "zozeduv_*.deb")):
                shutil.copy2(deb, packages)
        else:
            result = subprocess.run(["cpack", "-G", "DEB", "--config",
                                     os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", packages],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        deb = glob.glob(os.path.join(packages, "zozeduv_*.deb"))
        self.assertEqual(len(deb), 1)
        return deb[0]

    def test_lintian_finds_nothing_in_the_package_but_the_accepted_tags(self):
        deb = self.make_package()
        # Run as an ordinary user from a folder of its own, as lintian asks.
        home = ordinary_dir(os.path.join(self.tmp, "lintian-home"))
        os.chmod(os.path.dirname(deb), 0o755)
        os.chmod(deb, 0o644)
        env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8")
        result = subprocess.run(ORDINARY + ["lintian", "--pedantic", "-I", "-E",
                                            "--show-overrides", deb],
                                capture_output=True, text=True, env=env, cwd=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPXCO]: ", line)]
        # Every tag is one of the accepted ones, overridden with its reason; nothing else at all
        # (no error or warning, and no hardening or stripping hint).
        overridden = {line.split()[2] for line in tags if line.startswith("O: ")}
        self.assertEqual([line for line in tags if not line.startswith("O: ")], [],
                         result.stdout)
        self.assertLessEqual(overridden, accepted_tags(), result.stdout)

        # The package's changelog is the repository's, at the package's version.
        unpacked = os.path.join(self.tmp, "unpacked")
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        changelog = os.path.join(unpacked, "usr/share/doc/zozeduv/changelog.Debian.gz")
        parsed = subprocess.run(["dpkg-parsechangelog", "-l", changelog], capture_output=True,
                                text=True, check=True).stdout
        version, date = newest_release()
        package_version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], capture_output=True,
                                         text=True, check=True).stdout.strip()
        self.assertIn(f"Version: {package_version}\n", parsed)
        self.assertTrue(package_version.startswith(version + "-"), package_version)
        self.assertIn(f"Timestamp: {int(_utc_midnight(date))}\n", parsed)
        self.assertIn("Maintainer: " + subprocess.run(
            ["dpkg-deb", "-f", deb, "Maintainer"], capture_output=True, text=True,
            check=True).stdout.strip(), parsed)

    def test_one_version_in_the_about_box_metadata_manual_and_changelog(self):
        version, date = newest_release()
        self.assertEqual(version, project_version())
        metainfo = read(os.path.join(BUILD_DIR, metainfo_name())).decode()
        self.assertIn(f'<release version="{version}" date="{date}">', metainfo)
        # The first item of the newest release is its description's first point.
        with open(os.path.join(ROOT, "CHANGELOG.md"), encoding="utf-8") as f:
            first = re.search(r"^- (.*(?:\n  .*)*)", f.read(), re.M).group(1)
        self.assertIn("<li>" + " ".join(part.strip() for part in first.split("\n")) + "</li>",
                      metainfo)
        page = subprocess.run(["zcat", os.path.join(BUILD_DIR, "doc/zozeduv.1.gz")],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn(f'.TH ZOZEDUV 1 {date} "zozeduv {version}"', page)
        # The about box's text is made from the same version.
        with open(os.path.join(ROOT, "windows/FrmAbout.cpp"), encoding="utf-8") as f:
            self.assertIn('QStringLiteral("Ver" ZOZEDUV_VERSION)', f.read())
        with open(os.path.join(BUILD_DIR, "compile_commands.json"), encoding="utf-8") as f:
            about = [entry["command"] for entry in json.load(f)
                     if entry["file"].endswith("/windows/FrmAbout.cpp")]
        self.assertEqual(len(about), 1)
        self.assertIn(f'-DZOZEDUV_VERSION=\\"{version}\\"', about[0])

    def test_the_manual_page_shows_without_a_warning(self):
        prefix = os.path.join(self.tmp, "prefix")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                       capture_output=True)
        page = os.path.join(prefix, "share/man/man1/zozeduv.1.gz")
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        # man passes --warnings on to groff as -wall; groff's own run (preconv for the UTF-8)
        # says the same of the page itself.
        shown = subprocess.run(["man", "--warnings=all", "-l", page], capture_output=True,
                               text=True, env=env)
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        for words in ("zozeduv - desktop clock with the dog Mipo-chan", "EXIT STATUS", "SIGTERM",
                      "XDG_CONFIG_HOME", "ZOZEDUV_REGISTRY", "QT_SCALE_FACTOR", "registry.reg",
                      "/tmp/zozeduv-<uid>", "ALSOFT_DRIVERS", "LC_TIME"):
            self.assertIn(words, " ".join(shown.stdout.replace("\u2010\n", "").split()))
        text = subprocess.run(["zcat", page], capture_output=True, check=True).stdout
        roff = subprocess.run(["groff", "-wall", "-k", "-man", "-Tutf8", "-z"], input=text,
                              capture_output=True, env=env)
        self.assertEqual((roff.returncode, roff.stderr), (0, b""))

    def test_the_debian_package_keeps_an_ordinary_users_settings_in_their_config(self):
        deb = self.make_package()
        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                                 check=True).stdout
        listed = {line.split()[5][len("./usr/"):] for line in listing.splitlines()
                  if not line.startswith("d")}
        self.assertEqual(listed, installed_tree(metainfo_name()) | DEBIAN_ONLY)
        self.assertIn("./usr/bin/zozeduv -> ../lib/zozeduv/zozeduv", listing)
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        for package in ("fonts-ipafont-gothic", "libqt6gui6", "libqt6widgets6", "libopenal1"):
            self.assertIn(package, depends)
        # The sound library is the program's own, in a folder where ldconfig never looks.
        scripts = subprocess.run(["dpkg-deb", "-I", deb], capture_output=True, text=True,
                                 check=True).stdout
        self.assertNotIn("postinst", scripts)
        self.assertNotIn("postrm", scripts)

        # Unpacked as a package manager would (root's, not writable for anyone else).
        system = os.path.join(self.tmp, "root")
        subprocess.run(["dpkg-deb", "-x", deb, system], check=True)
        self.check_valid(os.path.join(system, "usr"))
        home = ordinary_dir(os.path.join(self.tmp, "nobody-home"))
        runtime = ordinary_dir(os.path.join(self.tmp, "nobody-runtime"))
        logs = ordinary_dir(os.path.join(self.tmp, "nobody-logs"))
        env = {"HOME": home, "XDG_RUNTIME_DIR": runtime}
        process = self.start(os.path.join(system, "usr/bin/zozeduv"), env=env, user="nobody",
                             log_dir=logs)
        wm_class, icon = self.run_and_close(process)
        self.check_identity(wm_class, icon,
                            os.path.join(system, "usr/share/applications/zozeduv.desktop"))
        self.assertEqual(self.said(process), "")
        config = os.path.join(home, ".config/zozeduv")
        self.assertEqual(read(os.path.join(config, "zozeduv.ini")), DEFAULT_FILE)
        for folder in (os.path.join(home, ".config"), config):
            self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
            self.assertEqual(os.stat(folder).st_uid, NOBODY)
        self.assertFalse(os.path.exists(os.path.join(system, "usr/lib/zozeduv/zozeduv.ini")))

        # A copy the user may write keeps its settings beside itself, as ever.
        copy = ordinary_dir(os.path.join(home, "clock"))
        for name in ("zozeduv", "libVbDSnd2.so"):
            shutil.copy2(os.path.join(system, "usr/lib/zozeduv", name), copy)
            os.chown(os.path.join(copy, name), NOBODY, NOBODY)
        compact = b"600,750,0,7,30,0,1,1,0\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n"
        with open(os.path.join(config, "zozeduv.ini"), "wb") as f:
            f.write(compact)
        process = self.start(os.path.join(copy, "zozeduv"), env=env, user="nobody", log_dir=logs)
        window = self.desktop.find_window(CHARACTER)
        self.desktop.close(CHARACTER)
        self.assertEqual(process.wait(timeout=60), 0, self.said(process))
        self.assertEqual(read(os.path.join(copy, "zozeduv.ini")), DEFAULT_FILE)
        self.assertEqual(read(os.path.join(config, "zozeduv.ini")), compact)
        del window


if __name__ == "__main__":
    unittest.main()
