#!/usr/bin/python3
"""Poll cost of the whole station against a libmodbus master, process against process.

The station (build/kestova) runs on a copy of the demo project with the shortest polling interval
(1 ms) against the controller simulator on a pty pair; a window of its steady state gives its CPU
(user + system of the whole process, every thread) per completed request. The reference
(build/bench/kestova_libmodbus_master) asks the same requests in the same order on the same pty and
simulator, running free as fast as the line allows while keeping t3.5 after each reply; its CPU per
completed request is taken over the same length of time. That ratio is the figure. Beside it, named
as such, the same reference paced to the station's request rate (a slower loop costs more per
request: more wake-ups find nothing to do). The sides run in turns, their order swapped each round
(a round that starts with the reference uses the station's requests of the round before); the
ratios' median and range over the rounds are printed.

    xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 bench/poll_cost.py [--rounds 7] [--window 10]

Start-up is outside the window on both sides (it is no poll cost): the station is measured from
WARMUP seconds after its first request, the reference over its whole run. With --offscreen the
station runs without a display (QT_QPA_PLATFORM=offscreen).
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid, part=None):
    """User + system seconds of a whole process (all its threads), from /proc; part "user" or
    "system" for one of them."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    user, system = int(fields[11]) / TICK, int(fields[12]) / TICK
    return user if part == "user" else system if part == "system" else user + system


def switches(pid):
    """Context switches of all threads of a process: the wake-ups it cost."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def requests(log):
    try:
        with open(log) as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def wait_for(test, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.05)
    return False


def station_round(args, work, sim_dir, env):
    log = os.path.join(sim_dir, "requests.jsonl")
    proc = subprocess.Popen([os.path.join(args.build, "kestova")], cwd=work, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        start = len(requests(log))
        if not wait_for(lambda: len(requests(log)) > start, 30):
            raise RuntimeError("the station sent no request")
        time.sleep(args.warmup)
        n0, c0, t0 = len(requests(log)), cpu_seconds(proc.pid), time.monotonic()
        w0, u0 = switches(proc.pid), cpu_seconds(proc.pid, "user")
        if args.perfstat:  # hardware counters of the window (user and kernel apart)
            subprocess.run(["perf", "stat", "-o", args.perfstat, "--append", "-e",
                            "task-clock,cycles:u,instructions:u,cycles:k,instructions:k", "-p", str(proc.pid), "--",
                            "sleep", str(args.window)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elif args.strace:  # the system calls of the window, counted (all threads)
            subprocess.run(["timeout", "-s", "INT", str(args.window), "strace", "-f", "-c", "-o", args.strace, "-p", str(proc.pid)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elif args.perf:  # a call-graph profile of the window (perf report -i FILE)
            subprocess.run(["perf", "record", "-q", "-g", "-o", args.perf, "-p", str(proc.pid), "--",
                            "sleep", str(args.window)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            time.sleep(args.window)
        all_requests = requests(log)
        n1, c1, t1 = len(all_requests), cpu_seconds(proc.pid), time.monotonic()
        # The whole run so far, start-up included: every completed request since the process began.
        whole_ok = sum(1 for r in all_requests[start:n1] if r.get("reply") == "ok")
        w1, u1 = switches(proc.pid), cpu_seconds(proc.pid, "user")
        window = all_requests[n0:n1]
        ok = sum(1 for r in window if r.get("reply") == "ok")
    finally:
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        time.sleep(1.5)  # the station's last request answered or timed out before the reference starts
    mix = [(r["node"], r["addr"], r["count"]) for r in window if r.get("fc") == 3 and r.get("reply") == "ok"]
    return {"requests": ok, "cpu": c1 - c0, "wall": t1 - t0, "mix": mix, "switches": w1 - w0, "user": u1 - u0,
            "whole_cpu": c1, "whole_requests": whole_ok}


def reference_round(args, sim_dir, rate, mix):
    """rate 0: free-running; else paced to that many requests a second."""
    # The station's requests of the window in their order (at most a few hundred, repeated).
    asks = [f"{n}:{a}:{c}" for n, a, c in mix[:300]]
    out = subprocess.run([os.path.join(args.build, "bench", "kestova_libmodbus_master"),
                          os.path.join(sim_dir, "ttyStation"), "19200", str(args.window), f"{rate:.3f}"] + asks,
                         capture_output=True, text=True, check=True).stdout.split()
    figures = dict(zip(out[0::2], out[1::2]))
    return {"requests": int(figures["requests"]), "failed": int(figures["failed"]),
            "cpu": float(figures["cpu"]), "wall": float(figures["wall"]), "switches": int(figures["switches"]),
            "user": float(figures["user"])}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--window", type=float, default=10.0, help="seconds measured per side and round")
    parser.add_argument("--warmup", type=float, default=4.0, help="seconds of the station before its window")
    parser.add_argument("--nodes", default="1:0,2:2,3:8,4:18,5:14", help="the demo's devices")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--offscreen", action="store_true")
    parser.add_argument("--perf", help="record a perf profile of the station's windows into this file")
    parser.add_argument("--strace", help="count the station's system calls of its windows into this file")
    parser.add_argument("--perfstat", help="append perf stat counters of the station's windows to this file")
    args = parser.parse_args()

    tmp = tempfile.mkdtemp(prefix="kestova-pollcost-")
    sim_dir = os.path.join(tmp, "sim")
    work = os.path.join(tmp, "project")
    shutil.copytree(os.path.join(ROOT, "demo"), work)
    settings = os.path.join(work, "Defaults", "commAlmSettings.cfg")
    with open(settings, newline="") as f:
        lines = f.read().split("\r\n")
    lines[0] = "1" + lines[0][lines[0].index(","):]  # the shortest polling interval
    with open(settings, "w", newline="") as f:
        f.write("\r\n".join(lines))
    sim = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tests", "peers", "controller_sim.py"),
                            "--dir", sim_dir, "--preset", "--nodes", args.nodes],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: os.path.exists(os.path.join(sim_dir, "ready")), 20):
            sys.exit("the simulator did not start")
        with open(os.path.join(ROOT, "demo", "Modserv.ini"), newline="") as f:
            ini = f.read()
        with open(os.path.join(work, "Modserv.ini"), "w", newline="") as f:
            f.write("".join(f"PORT:={sim_dir}/ttyStation\r\n" if l.startswith("PORT:=") else l
                            for l in ini.splitlines(keepends=True)))
        env = dict(os.environ)
        env.update({"KESTOVA_MODSERV_INI": os.path.join(work, "Modserv.ini"),
                    "XDG_RUNTIME_DIR": os.path.join(tmp, "runtime"), "XDG_CONFIG_HOME": os.path.join(tmp, "config"),
                    "XDG_DATA_HOME": os.path.join(tmp, "data"),
                    "KESTOVA_MSGBOX_LOG": os.path.join(tmp, "boxes.log")})
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        if args.offscreen or "DISPLAY" not in env:
            env["QT_QPA_PLATFORM"] = "offscreen"
        free, paced, whole = [], [], []
        print("round  station: req/s  cpu ms/req (user)  switches/req   free reference: req/s  cpu ms/req (user)  switches/req"
              "   ratio   paced reference: cpu ms/req  ratio")
        st = None
        for r in range(args.rounds):
            # Even rounds: the station first; odd rounds: the references first, on the station's
            # requests and rate of the round before.
            refs = []
            if r % 2 == 1:
                refs = [reference_round(args, sim_dir, 0, st["mix"]), reference_round(args, sim_dir, rate, st["mix"])]
            st = station_round(args, work, sim_dir, env)
            if st["requests"] == 0:
                sys.exit("the station completed no request")
            rate = st["requests"] / st["wall"]
            if r % 2 == 0:
                refs = [reference_round(args, sim_dir, 0, st["mix"]), reference_round(args, sim_dir, rate, st["mix"])]
            for ref in refs:
                if ref["requests"] == 0 or ref["failed"]:
                    sys.exit(f"the reference failed: {ref}")
            ref, ref_paced = refs
            s_cost = 1000 * st["cpu"] / st["requests"]
            r_cost = 1000 * ref["cpu"] / ref["requests"]
            p_cost = 1000 * ref_paced["cpu"] / ref_paced["requests"]
            free.append(s_cost / r_cost)
            paced.append(s_cost / p_cost)
            # Start-up included on the station's side (the reference's run is whole by itself).
            whole.append((1000 * st["whole_cpu"] / st["whole_requests"]) / r_cost)
            s_user = 1000 * st["user"] / st["requests"]
            r_user = 1000 * ref["user"] / ref["requests"]
            print(f"{r + 1:5d}  {rate:15.1f}  {s_cost:10.4f} ({s_user:.4f})  {st['switches'] / st['requests']:12.2f}"
                  f"   {ref['requests'] / ref['wall']:22.1f}  {r_cost:10.4f} ({r_user:.4f})  {ref['switches'] / ref['requests']:12.2f}"
                  f"   {free[-1]:.3f}   {p_cost:27.4f}  {paced[-1]:.3f}", flush=True)
        print(f"ratio to the free-running reference keeping t3.5: median {statistics.median(free):.3f}"
              f"  range {min(free):.3f} .. {max(free):.3f}  over {len(free)} rounds")
        print(f"ratio to the reference paced to the station's rate: median {statistics.median(paced):.3f}"
              f"  range {min(paced):.3f} .. {max(paced):.3f}")
        print(f"free-running ratio with the station's start-up ({args.warmup:.0f} s before the window) counted in: median "
              f"{statistics.median(whole):.3f}  range {min(whole):.3f} .. {max(whole):.3f}")
        if os.path.exists(env["KESTOVA_MSGBOX_LOG"]):
            with open(env["KESTOVA_MSGBOX_LOG"]) as f:
                boxes = f.read().strip()
            if boxes:
                print("message boxes the station showed:\n" + boxes)
    finally:
        sim.send_signal(signal.SIGTERM)
        sim.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
