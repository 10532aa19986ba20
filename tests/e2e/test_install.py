# SPDX-License-Identifier: MIT
"""The clock as a user installs it: cmake --install into a prefix, scripts/install into a home,
and the Debian package, each started from where it was installed, with its desktop entry, icon
and metadata valid and its settings kept where the user may write."""

import glob
import hashlib
import os
import re
import shutil
import stat
import subprocess
import tempfile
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
            "share/metainfo/" + metainfo, "share/doc/zozeduv/copyright"}
    tree.update(f"share/icons/hicolor/{size}/apps/zozeduv.png" for size in SIZES)
    return tree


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
        self.desktop = Desktop()
        # A folder every user can enter, unlike the desktop's own temporary folder.
        self.tmp = tempfile.mkdtemp(prefix="zozeduv-install-")
        os.chmod(self.tmp, 0o755)

    def tearDown(self):
        self.desktop.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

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
        wm_class = self.desktop.run(["xprop", "-id", str(window), "WM_CLASS"])
        # Its first two numbers only: the width and height of the first picture.
        icon = self.desktop.run(["xprop", "-id", str(window), "-f", "_NET_WM_ICON", "32c",
                                 "=$0,$1\n", "_NET_WM_ICON"])
        self.desktop.close(CHARACTER)
        self.assertEqual(process.wait(timeout=60), 0, self.said(process))
        return wm_class, icon

    def check_identity(self, wm_class, icon, entry):
        # The window is the entry's: its class is the entry's StartupWMClass and file name.
        classes = re.findall(r'"([^"]*)"', wm_class)
        self.assertEqual(classes, ["zozeduv", "zozeduv"], wm_class)
        self.assertEqual(entry_field(entry, "StartupWMClass"), classes[1])
        self.assertEqual(os.path.basename(entry), classes[1] + ".desktop")
        # _NET_WM_ICON holds width, height and pixels for each size the window offers.
        match = re.search(r"_NET_WM_ICON\(CARDINAL\)=(\d+),(\d+)", icon)
        self.assertTrue(match, icon)
        self.assertGreaterEqual(int(match.group(1)), 16)
        self.assertEqual(match.group(1), match.group(2))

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

    def install_script(self, home, *args):
        env = dict(os.environ, HOME=home, ZOZEDUV_BUILD_DIR=BUILD_DIR)
        env.pop("XDG_CONFIG_HOME", None)
        return subprocess.run([os.path.join(ROOT, "scripts/install")] + list(args), env=env,
                              capture_output=True, text=True)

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

        # A second install replaces the first; a file of someone else's stops it.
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

    def test_the_debian_package_keeps_an_ordinary_users_settings_in_their_config(self):
        packages = os.path.join(self.tmp, "packages")
        result = subprocess.run(["cpack", "-G", "DEB", "--config",
                                 os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", packages],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        deb = glob.glob(os.path.join(packages, "zozeduv_*.deb"))
        self.assertEqual(len(deb), 1)
        deb = deb[0]

        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                                 check=True).stdout
        listed = {line.split()[5][len("./usr/"):] for line in listing.splitlines()
                  if not line.startswith("d")}
        self.assertEqual(listed, installed_tree(metainfo_name()))
        self.assertIn("./usr/bin/zozeduv -> ../lib/zozeduv/zozeduv", listing)
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        for package in ("fonts-ipafont-gothic", "libqt6gui6", "libqt6widgets6", "libopenal1"):
            self.assertIn(package, depends)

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
