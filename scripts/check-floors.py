#!/usr/bin/env python3
"""Fails when a folder includes a header of a floor above it.

Floors, ground first: a folder may include its own headers and those of the floors below.
The configurator is a program of its own: it may use platform/ only. The fuzz harness, like the
tests and the benchmarks, is a program on top of every floor: it assembles the station's services
as the shell's start-up does and feeds its readers, so no floor includes it.
"""
import pathlib
import re
import sys

FLOORS = ["platform", "core", "security", "comms", "alarms", "logging", "thumbnails",
          "trends", "astrel", "profilers", "app"]
OWN_PROGRAMS = {"configurator": {"platform", "configurator"},
                "fuzz": set(FLOORS) | {"configurator", "fuzz"}}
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
                ok = target in OWN_PROGRAMS[folder]
            else:
                ok = target not in FLOORS or FLOORS.index(target) <= FLOORS.index(folder)
            if not ok:
                bad.append(f"{f.relative_to(root)} includes {target}/")
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
