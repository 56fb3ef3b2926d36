#!/usr/bin/env python3
"""Puts one plausible fault at a time into the rule code and tells whether the tests catch it.

usage: scripts/mutate.py [--build DIR] [--timeout S] [--list FILE] [ID ...]

Each mutation in the list (scripts/mutations.txt by default) replaces one exact text of one
source file, rebuilds the test binaries it names, runs them with its test filter and puts the
file back, whatever happens. A mutation the tests fail on (or that does not build, or that makes
a test hang past the timeout) is caught; one they pass survives, and shows a missing test.
Without IDs every mutation in the list runs; with IDs only those (a trailing * matches a prefix).
The file is restored byte for byte (with a new time stamp, so that the next build redoes what
the fault built).

It finds missing tests; it is not a figure to keep up, and CI does not run it.
"""
import argparse
import fnmatch
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def parse(path):
    """Blocks of "key: value" lines separated by blank lines; '#' lines are comments.
    Keys: id, file, from, to, tests (target:filter ...), note. In from/to, {nl} is a line end."""
    muts, cur = [], {}
    for raw in path.read_text(encoding="utf-8").splitlines() + [""]:
        line = raw.rstrip("\n")
        if line.startswith("#"):
            continue
        if not line.strip():
            if cur:
                muts.append(cur)
                cur = {}
            continue
        key, _, value = line.partition(":")
        key = key.strip()
        value = value[1:] if value.startswith(" ") else value
        if key in ("from", "to"):
            value = value.replace("{nl}", "\n")
        cur[key] = value
    for m in muts:
        missing = {"id", "file", "from", "to", "tests"} - m.keys()
        if missing:
            sys.exit(f"mutation {m.get('id', '?')}: missing {', '.join(sorted(missing))}")
    return muts


def run(cmd, timeout, **kw):
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, **kw)
        return p.returncode, p.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return None, "timed out"


def try_one(m, build, timeout):
    src = ROOT / m["file"]
    original = src.read_bytes()
    text = original.decode("utf-8")
    if text.count(m["from"]) != 1:
        return "stale", f"'from' found {text.count(m['from'])} times in {m['file']}"
    pairs = [t.partition(":") for t in m["tests"].split()]
    targets = sorted({t for t, _, _ in pairs})
    try:
        src.write_text(text.replace(m["from"], m["to"]), encoding="utf-8")
        rc, out = run(["ninja", "-C", str(build), "-j", str(os.cpu_count() // 2 or 1)] + targets, None)
        if rc != 0:
            return "caught", "does not build"
        env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
        for target, _, flt in pairs:
            cmd = [str(build / "tests" / target)] + ([f"--gtest_filter={flt}"] if flt else [])
            rc, out = run(cmd, timeout, env=env, cwd=str(build / "tests"))
            if rc is None:
                return "caught", f"{target} {flt}: hangs past {timeout} s"
            if rc != 0:
                failed = [l[13:] for l in out.splitlines() if l.startswith("[  FAILED  ]") and l.endswith(" ms)")][:3]
                return "caught", f"{target}: " + ("; ".join(failed) or f"exit {rc}")
        return "survived", ""
    finally:
        src.write_bytes(original)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=str(ROOT / "build"))
    ap.add_argument("--timeout", type=int, default=300, help="seconds a test binary may run")
    ap.add_argument("--list", default=str(ROOT / "scripts" / "mutations.txt"))
    ap.add_argument("ids", nargs="*")
    a = ap.parse_args()
    muts = parse(pathlib.Path(a.list))
    if a.ids:
        muts = [m for m in muts if any(fnmatch.fnmatch(m["id"], i) for i in a.ids)]
    build = pathlib.Path(a.build).resolve()
    survivors = 0
    for m in muts:
        verdict, why = try_one(m, build, a.timeout)
        survivors += verdict != "caught"
        print(f"{verdict:9} {m['id']}" + (f"  ({why})" if why else ""), flush=True)
    # Put the binaries back in step with the restored sources.
    run(["ninja", "-C", str(build), "-j", str(os.cpu_count() // 2 or 1)] +
        sorted({t.partition(':')[0] for m in muts for t in m["tests"].split()}), None)
    print(f"{len(muts) - survivors} of {len(muts)} caught")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
