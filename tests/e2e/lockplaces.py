# SPDX-License-Identifier: MIT
"""Each started program sees lock places of its test's own: the clock takes its lock in
/run/user/<uid> or /tmp/zozeduv-<uid>, whatever its environment says, so tests that run at the
same time as one user would otherwise meet at one lock. The programs of one desktop share them,
as the programs of one machine would."""

import os

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                      "in-private-lock-places")


def temporary_place(base, uid, mode=0o700, owner=None):
    """The folder that stands for /tmp/zozeduv-<uid>, made in base once."""
    path = os.path.join(base, f"lock-place-{uid}")
    if not os.path.isdir(path):
        os.mkdir(path, mode)
        os.chmod(path, mode)
        if os.geteuid() == 0:
            os.lchown(path, uid if owner is None else owner, -1)
    return path


def wrap(args, uid, runtime, place, env=None):
    """args run where /run/user/<uid> is runtime (None: no such folder) and /tmp/zozeduv-<uid>
    is place. A library that env preloads (libfaketime) is taken out of env and given to the
    program alone: the mounting tools must neither load it nor leave its shared memory behind."""
    args = list(args)
    preload = env.pop("LD_PRELOAD", None) if env is not None else None
    if preload:
        args = ["env", f"LD_PRELOAD={preload}"] + args
    return [SCRIPT, str(uid), runtime or "", place] + args
