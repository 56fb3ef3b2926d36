#!/usr/bin/env python3
"""Fails when a folder includes a header of a floor above it.

Floors, ground first: a folder may include its own headers and those of the floors below.
The configurator is a program of its own: it may use platform/ only. The fuzz harness may use
every floor but the shell; of the shell, only the assembly of the services (no window).
"""
import pathlib
import re
import sys

FLOORS = ["platform", "core", "security", "comms", "alarms", "logging", "thumbnails",
          "trends", "astrel", "profilers", "app"]
OWN_PROGRAMS = {"configurator": {"platform", "configurator"},
                # The fuzz harness stands beside the shell: every floor but the shell's.
                "fuzz": (set(FLOORS) - {"app"}) | {"configurator", "fuzz"}}
# Single headers a program may take from a floor it may not use otherwise.
ALSO = {"fuzz": {"app/createServices.h"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([A-Za-z_]+)/[^"]+)"', re.M)

root = pathlib.Path(__file__).resolve().parent.parent
bad = []
for folder in FLOORS + list(OWN_PROGRAMS):
    base = root / folder
    if not base.is_dir():
        continue
    for f in sorted(base.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        for header, target in INCLUDE.findall(f.read_text(encoding="utf-8", errors="replace")):
            if folder in OWN_PROGRAMS:
                ok = target in OWN_PROGRAMS[folder] or header in ALSO.get(folder, set())
            else:
                ok = target not in FLOORS or FLOORS.index(target) <= FLOORS.index(folder)
            if not ok:
                bad.append(f"{f.relative_to(root)} includes {target}/")
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
