#!/usr/bin/env python3
"""Writes the bundled demo project's Defaults/ folder.

Five devices are switched on, one of each common family; the rest are "Not Used". Their
counts are the most their types allow, as the configurator would keep them, and every named
tag is in the system log, which the demo starts with switched off (Setup, System Data
Logging, Start Log starts it).
Run from the repository root: scripts/make_demo.py
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo", "Defaults")

# device index: (name, type, loops, monitor points, scale factor, write multiplier, low, high)
DEVICES = {
    0: ("Chamber A", 0, 2, 2, 0.1, 10, -70.0, 180.0),
    1: ("Oven 1", 2, 1, 0, 1, 1, 0.0, 400.0),
    2: ("Climate 2", 8, 1, 0, 0.1, 10, -40.0, 150.0),
    3: ("Stability 3", 18, 2, 0, 0.1, 10, -20.0, 100.0),
    4: ("Probe Rack", 14, 0, 8, 0.1, 10, -200.0, 1200.0),
}
LOOP_TAGS = ("PV", "SP", "%OUT")

# The most of each count a device type allows (loops, monitor points, system events, digital
# inputs, digital outputs, process alarms): the configurator's limits.
def type_limits(typ):
    if typ <= 1:
        return (15, 15, 32, 16, 32, 30)
    if typ <= 11:
        return (1, 0, 0, 0, 0, 0)
    if typ <= 15:
        return (0, 8, 0, 0, 0, 0)
    if typ <= 17:
        return (0, 6, 0, 0, 0, 0)
    if typ == 18:
        return (2, 0, 6, 0, 0, 6)
    return (3, 3, 16, 16, 16, 30)


def write(name, lines):
    with open(os.path.join(OUT, name), "w", newline="") as f:
        for line in lines:
            f.write(line + "\r\n")


def num(v):
    return str(int(v)) if float(v).is_integer() else repr(v)


def tags():
    lines = []
    for d in range(128):
        name, typ, loops, points, scale, mult, lo, hi = DEVICES.get(d, ("", 1, 0, 0, 1, 1, 0.0, 0.0))
        on = 1 if d in DEVICES else 0
        for k in range(60):
            tag = ""
            if k < 45 and k // 3 < loops:
                tag = f"Loop{k // 3 + 1} {LOOP_TAGS[k % 3]}"
            elif k >= 45 and k - 44 <= points:
                tag = f"Point{k - 44}"
            logged = "1" if tag else "0"
            lines += [str(d), str(on), tag, name, str(typ), logged, "0", num(scale), str(mult), num(lo), num(hi)]
    return lines


def main():
    os.makedirs(OUT, exist_ok=True)
    write("tags.tgn", tags())
    ctrl = []
    for d in range(128):
        _, typ, loops, points, *_ = DEVICES.get(d, ("", 1, 0, 0))
        if d in DEVICES:
            limits = type_limits(typ)
            assert loops <= limits[0] and points <= limits[1]
            ctrl.append(",".join(str(n) for n in (loops, points) + limits[2:]) + ",0")
        else:
            ctrl.append("0,0,0,0,0,0,1")
    write("ctrlNum.cfg", ctrl)
    write("diNames.cfg", [",".join(f"DI {i + 1}" for i in range(16))] * 128)
    write("procAlmNames.cfg", [",".join(f"Alarm {i + 1}" for i in range(30))] * 128)
    write("Options.cfg", [",".join(f"Event {i + 1}" for i in range(32))] * 128)
    write("OptionsEnable.cfg", [",".join("1" if i < 8 else "0" for i in range(32))] * 128)
    write("doNames.cfg", [",".join(f"DO {i + 1}" for i in range(32))] * 128)
    write("userAlarms.cfg", ["0,0,0,0,0,,0"] * 200)
    # interval, automatic file names, start with the station (off), folder
    write("sysLogOptions.cfg", ["10,1,0,"])
    write("devLogOptions.cfg", ["0,0,10,5,"] * 128)
    # polling interval, alarm logging, beep on a comms error, beep on a new alarm, beep until acknowledged
    write("commAlmSettings.cfg", ["300,True,True,True,False"])
    write("eUsers.cfg", [])
    write("eSmtp.cfg", [])
    write("adu.cfg", ["0,1,False,False,10"])
    write("web.cfg", ["True,Web"])
    names = ["Project Load and Save", "Astrel Detail View", "Astrel Schedules", "Astrel Setup",
             "Astrel Alarm Settings", "Astrel IO Monitor", "T-Series Profiler", "Single Loop Tuning",
             "Digital Values", "Real Time Trends", "Logging Overview", "Data File Viewer",
             "Audit Trail Viewer", "Thumbnails"] + [f"Devices {g * 16 + 1} to {g * 16 + 16}" for g in range(8)] + [
             "Setup Menu", "Device Setup", "System Security", "System Data Logging",
             "Software Device Alarms", "Relay Card Settings", "Email Client Settings", "Web Server Settings",
             "Users Menu", "Log On and Log Off", "Current User", "Change Password",
             "System Operator Message", "Mode Menu"]
    assert len(names) == 36
    write("screens.cfg", [f"{n},True" for n in names])


if __name__ == "__main__":
    main()
