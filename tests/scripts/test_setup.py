# SPDX-License-Identifier: MIT
"""scripts/setup and scripts/run on a copy of the source tree: over a build/ that CMake made
earlier with its default generator, building only the program and its sound library, and with
nothing but the program's own output once everything is built; and a packager's plain build
without the tests."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LOCK_PLACES = os.path.join(ROOT, "tests", "support", "in-private-lock-places")


def copy_sources(target):
    """The tracked files of the tree, as a fresh clone has them."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], capture_output=True,
                            check=True).stdout.split(b"\0")
    for name in filter(None, (n.decode() for n in listed)):
        source = os.path.join(ROOT, name)
        if not os.path.lexists(source):
            continue
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(target, name), follow_symlinks=False)


class SetupTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zozeduv-setup-")
        self.tree = os.path.join(self.tmp, "tree")
        copy_sources(self.tree)
        self.env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(key, None)

    def share_compiles(self):
        """Compiles through ccache, in the cache that CTest names, when it names one: the two
        builds with CMake's default generator and no build type compile the same files with the
        same options, so the later one takes the earlier one's objects instead of compiling them
        again. Paths are made relative to the temporary folder and the build's folder is left out
        of the key, so that copies of the tree in different places share; the precompiled headers
        are shared too, which needs their defines and time macros left out of the check, and the
        inode cache hashes each (over 100 MB) once instead of once for every file that uses it."""
        cache = os.environ.get("ZOZEDUV_SETUP_COMPILER_CACHE")
        if not cache:
            return
        for key in [k for k in self.env if k.startswith("CCACHE_")]:
            del self.env[key]
        self.env.update({
            "CMAKE_C_COMPILER_LAUNCHER": "ccache", "CMAKE_CXX_COMPILER_LAUNCHER": "ccache",
            "CCACHE_DIR": cache, "CCACHE_BASEDIR": os.path.dirname(self.tmp),
            "CCACHE_NOHASHDIR": "1", "CCACHE_SLOPPINESS": "pch_defines,time_macros",
            "CCACHE_INODECACHE": "1",
        })

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_script(self, *args, wrapper=()):
        """One of the tree's scripts with its arguments, started through wrapper's command."""
        command = [*wrapper, os.path.join(self.tree, "scripts", args[0]), *args[1:]]
        return subprocess.run(command, cwd=self.tree, env=self.env, capture_output=True,
                              text=True, stdin=subprocess.DEVNULL, timeout=1200)

    def test_run_over_a_build_made_with_the_default_generator(self):
        self.share_compiles()
        subprocess.run(["cmake", "-S", self.tree, "-B", os.path.join(self.tree, "build")],
                       env=self.env, capture_output=True, check=True)
        with open(os.path.join(self.tree, "build", "CMakeCache.txt")) as f:
            self.assertIn("CMAKE_GENERATOR:INTERNAL=Unix Makefiles", f.read())

        first = self.run_script("setup", "run")
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        build = os.path.join(self.tree, "build")
        self.assertTrue(os.path.isfile(os.path.join(build, "zozeduv")))
        self.assertTrue(os.path.isfile(os.path.join(build, "libVbDSnd2.so")))
        # The build made earlier keeps its own flags: CMake's, with full debug information.
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            self.assertIn("CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=-O2 -g -DNDEBUG\n", f.read())
        # Only the program and its library: no test and no benchmark was built.
        built = [n for n in os.listdir(build) if n.startswith(("tst_", "voice_bench"))]
        self.assertEqual(built, [])

        # Warm: the program's own line (it has no display here) and nothing else. The clock
        # takes this user's single-instance lock before it looks for a display, so it runs with
        # lock places of its own (as root; see in-private-lock-places): a clock of another
        # suite running at the same time would otherwise hold the lock, and this one would end
        # quietly as the second clock.
        place = os.path.join(self.tmp, "lock-place")
        os.mkdir(place, 0o700)
        warm = self.run_script("run", wrapper=[LOCK_PLACES, str(os.geteuid()), "", place])
        self.assertEqual(warm.returncode, 1)
        self.assertEqual(warm.stdout, "")
        self.assertEqual(warm.stderr, "zozeduv: no display to open: DISPLAY is not set.\n")

    def test_a_new_build_uses_ninja_and_a_warm_one_says_nothing(self):
        first = self.run_script("setup", "run")
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        with open(os.path.join(self.tree, "build", "CMakeCache.txt")) as f:
            cache = f.read()
        self.assertIn("CMAKE_GENERATOR:INTERNAL=Ninja", cache)
        # Line tables only, which a crash's backtrace needs.
        self.assertIn("CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=-O2 -g1 -DNDEBUG\n", cache)
        self.assertIn("CMAKE_C_FLAGS_RELWITHDEBINFO:STRING=-O2 -g1 -DNDEBUG\n", cache)
        warm = self.run_script("setup", "run")
        self.assertEqual((warm.returncode, warm.stdout, warm.stderr), (0, "", ""))

    def test_a_build_without_testing_needs_no_qt_test_and_builds_no_test(self):
        self.share_compiles()
        # In the tree's build/, as the build with the default generator, so that both compile
        # with the same relative paths and share their objects.
        build = os.path.join(self.tree, "build")
        # Qt Test hidden from CMake, as on a machine that lacks it.
        no_qt_test = "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON"
        needed = subprocess.run(["cmake", "-S", self.tree, "-B", os.path.join(self.tmp, "tested"),
                                 no_qt_test], env=self.env, capture_output=True, text=True)
        self.assertNotEqual(needed.returncode, 0, "the tests' build must ask for Qt Test")

        configured = subprocess.run(["cmake", "-S", self.tree, "-B", build, "-DBUILD_TESTING=OFF",
                                     no_qt_test], env=self.env, capture_output=True, text=True)
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        built = subprocess.run(["cmake", "--build", build, "--parallel", "4"], env=self.env,
                               capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        self.assertTrue(os.path.isfile(os.path.join(build, "zozeduv")))
        self.assertTrue(os.path.isfile(os.path.join(build, "libVbDSnd2.so")))
        # No test, benchmark or test helper was built, nor is one known to the build or to CTest.
        executables = [name for name in os.listdir(build)
                       if os.path.isfile(os.path.join(build, name))
                       and os.access(os.path.join(build, name), os.X_OK)]
        self.assertEqual(sorted(executables), ["libVbDSnd2.so", "zozeduv"])
        help_text = subprocess.run(["cmake", "--build", build, "--target", "help"], env=self.env,
                                   capture_output=True, text=True, check=True).stdout
        for name in ("tst_", "bench", "xsmp-manager", "reference_message_box", "bare_label"):
            self.assertNotIn(name, help_text)
        self.assertFalse(os.path.exists(os.path.join(build, "CTestTestfile.cmake")))

    def test_the_changelog_names_the_projects_version_first(self):
        changelog = os.path.join(self.tree, "CHANGELOG.md")
        with open(changelog, encoding="utf-8") as f:
            text = f.read()
        rows = {
            "a newer release than the project's": (
                text.replace("\n## ", "\n## 9.99 (2027-01-04)\n\n- Later.\n\n## ", 1),
                "CHANGELOG.md's newest release is 9.99"),
            "a line that is no item": (text + "\nstray words\n", "not a release heading"),
            "a release without a change": (
                text.replace("\n## ", "\n## 1.10 (2026-12-19)\n\n## ", 1), "lists no change"),
        }
        for name, (changed, said) in rows.items():
            with self.subTest(name):
                with open(changelog, "w", encoding="utf-8") as f:
                    f.write(changed)
                build = os.path.join(self.tmp, "changelog-" + str(len(said)))
                result = subprocess.run(["cmake", "-S", self.tree, "-B", build,
                                         "-DBUILD_TESTING=OFF"], env=self.env,
                                        capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0, name)
                self.assertIn(said, result.stderr)


if __name__ == "__main__":
    unittest.main()
