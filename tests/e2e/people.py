# SPDX-License-Identifier: MIT
"""The program started as an ordinary user: as root (CI) through setpriv as nobody, with a home,
a runtime directory and a program directory that user owns; as anyone else, as that user."""

import os
import shutil
import subprocess
import tempfile

import lockplaces

NOBODY = 65534


def is_root():
    return os.geteuid() == 0


def prefix():
    """The command that runs what follows as the ordinary user."""
    if not is_root():
        return []
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"]


def own(path):
    """Hands a path the test made to the ordinary user."""
    if is_root():
        os.lchown(path, NOBODY, NOBODY)


class Account:
    """A home and a runtime directory of the ordinary user, under a directory anyone may pass."""

    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="zozeduv-user-")
        os.chmod(self.base, 0o755)
        self.home = os.path.join(self.base, "home")
        self.runtime = os.path.join(self.base, "runtime")
        for path in (self.home, self.runtime):
            os.mkdir(path, 0o700)
            own(path)

    def install(self, build_dir, settings=None):
        """The built program in a fresh directory of the user's."""
        directory = tempfile.mkdtemp(prefix="app-", dir=self.base)
        os.chmod(directory, 0o755)
        shutil.copy2(os.path.join(build_dir, "zozeduv"), directory)
        library = os.path.join(build_dir, "libVbDSnd2.so")
        if os.path.exists(library):
            shutil.copy2(library, directory)
        if settings is not None:
            with open(os.path.join(directory, "zozeduv.ini"), "wb") as f:
                f.write(settings)
        for name in os.listdir(directory):
            own(os.path.join(directory, name))
        own(directory)
        return directory

    def uid(self):
        return NOBODY if is_root() else os.geteuid()

    def start(self, desktop, directory, args=(), env=None, lock_places=None):
        """The program as this user on the desktop, tracked so the desktop stops it; lock_places
        as Desktop.start takes it, by default this user's runtime folder and a folder of its own."""
        environment = dict(desktop.env)
        environment.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                            "ALSOFT_DRIVERS": "null"})
        if env:
            environment.update(env)
        log_path = os.path.join(self.base, f"program-{len(desktop.programs)}.log")
        with open(log_path, "wb") as log:
            runtime, place = lock_places or (
                self.runtime, lockplaces.temporary_place(self.base, self.uid()))
            command = lockplaces.wrap(prefix() + [os.path.join(directory, "zozeduv"), *args],
                                      self.uid(), runtime, place, environment)
            process = subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL)
        process.log_path = log_path
        desktop.programs.append(process)
        return process

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)
