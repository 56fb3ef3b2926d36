#!/usr/bin/python3
"""Self-test of the controller simulator: talks to it over its pseudo-terminal
with mbpoll and with raw RTU frames, so the bytes on the wire are checked
without trusting pymodbus on both ends. Exits non-zero on the first failure."""

import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
SIM = os.path.join(HERE, "controller_sim.py")


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return struct.pack("<H", crc)


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print(f"ok   {what}")


class RtuPort:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        termios.tcflush(self.fd, termios.TCIOFLUSH)

    def transact(self, node, pdu, timeout=1.0):
        """Sends one request; returns the reply frame (b'' on silence)."""
        frame = bytes([node]) + pdu
        os.write(self.fd, frame + crc16(frame))
        reply, deadline = b"", time.monotonic() + timeout
        while True:
            # after the first byte a 50 ms gap ends the frame
            wait = deadline - time.monotonic() if not reply else 0.05
            if wait <= 0 or not select.select([self.fd], [], [], wait)[0]:
                return reply
            reply += os.read(self.fd, 256)

    def read(self, node, addr, count, timeout=1.0):
        return self.transact(node, struct.pack(">BHH", 3, addr, count), timeout)


def crc_ok(frame):
    return len(frame) >= 4 and crc16(frame[:-2]) == frame[-2:]


def words(frame):
    n = frame[2] // 2
    return list(struct.unpack(f">{n}H", frame[3:3 + 2 * n]))


def control(sock_path, line):
    with socket.socket(socket.AF_UNIX) as s:
        s.settimeout(5)
        s.connect(sock_path)
        s.sendall(line.encode() + b"\n")
        answer = s.makefile().readline().strip()
    if not answer.startswith("ok"):
        raise AssertionError(f"control '{line}' -> {answer}")
    return answer


def plant_checks():
    """A demo's controllers: setpoints written where the station writes them come back where it
    reads them, and process values drift by a few tenths around their loop."""
    tmp = tempfile.mkdtemp(prefix="ctlsim-plant-")
    sim = subprocess.Popen(
        [SIM, "--dir", tmp, "--nodes", "1:2,2:8,3:4,4:18", "--preset", "--drift"],
        stdout=subprocess.PIPE, text=True)
    try:
        station = sim.stdout.readline().strip()
        check(os.path.exists(station), "plant simulator ready")
        port = RtuPort(station)

        # 530 Series: PV 25.0 and SP 30.0 at one decimal, each + 19999.
        samples = []
        for _ in range(7):
            samples.append(words(port.read(1, 128, 1))[0] - 19999)
            time.sleep(0.5)
        check(all(250 - DRIFT <= v <= 300 + DRIFT for v in samples) and len(set(samples)) > 1,
              f"530 PV drifts by tenths between its PV and SP: {samples}")

        for node, written, shown, raw in ((1, 0, 129, 20349), (2, 0, 129, 455), (3, 0, 65, 20100)):
            reply = port.transact(node, struct.pack(">BHH", 6, written, raw))
            check(crc_ok(reply) and reply[1] == 6, f"node {node}: setpoint written to register 1")
            check(words(port.read(node, shown, 1)) == [raw],
                  f"node {node}: the controller reports it in register {shown + 1}")
        reply = port.transact(4, struct.pack(">BHH", 6, 36, 455))
        check(words(port.read(4, 36, 1)) == [455], "Quillon SV: loop 1 setpoint read back")

        # The PV settles towards the new setpoint, 35.0.
        time.sleep(3.2)
        pv = words(port.read(1, 128, 1))[0] - 19999
        check(max(samples) < pv <= 350 + DRIFT, f"530 PV moves towards its new setpoint: {pv}")
        sim.send_signal(signal.SIGTERM)
        sim.wait(timeout=5)
    finally:
        if sim.poll() is None:
            sim.kill()
            sim.wait()
    shutil.rmtree(tmp)


# The drift's reach in steps of the last digit, with a step of rounding.
DRIFT = 4


def main():
    plant_checks()
    tmp = tempfile.mkdtemp(prefix="ctlsim-")
    values = os.path.join(tmp, "values.txt")
    with open(values, "w") as f:
        f.write("# node addr values\n1 128 20249 20299 4550\n2 r61 -50 7\n")
    ctl_file = os.path.join(tmp, "control.txt")
    sim = subprocess.Popen(
        [SIM, "--dir", tmp, "--nodes", "1:2,2:0,3:18", "--values", values,
         "--control-file", ctl_file], stdout=subprocess.PIPE, text=True)
    try:
        station = sim.stdout.readline().strip()  # printed once listening
        check(station == os.path.join(tmp, "ttyStation") and os.path.exists(station),
              "simulator ready, station pty " + station)
        sock = os.path.join(tmp, "control.sock")

        out = subprocess.run(
            ["mbpoll", "-m", "rtu", "-a", "1", "-r", "129", "-c", "3", "-t", "4",
             "-b", "19200", "-P", "none", "-1", "-o", "2", station],
            capture_output=True, text=True, timeout=10).stdout
        check("[129]: \t20249" in out and "[131]: \t4550" in out,
              "mbpoll reads the values file (register 129 = address 128)")

        port = RtuPort(station)
        reply = port.read(2, 60, 2)
        check(crc_ok(reply) and words(reply) == [65486, 7],
              "negative value stored as two's complement")

        control(sock, "set 1 r130 -2 300")
        reply = port.read(1, 128, 3)
        check(words(reply) == [20249, 65534, 300], "set over the socket is read back")

        reply = port.transact(3, struct.pack(">BHH", 6, 100, 1234))
        check(reply[1:6] == b"\x06\x00\x64\x04\xd2", "FC06 echoed")
        reply = port.transact(3, struct.pack(">BHHB3H", 16, 2000, 3, 6, 1, 2, 3))
        check(crc_ok(reply) and reply[1:6] == b"\x10\x07\xd0\x00\x03", "FC16 acknowledged")
        check(control(sock, "get 3 100") == "ok 1234" and
              words(port.read(3, 2000, 3)) == [1, 2, 3], "writes change the registers")

        control(sock, "silent 3 on")
        check(port.read(3, 0, 57, timeout=0.6) == b"", "silent node does not answer")
        control(sock, "silent 3 off")

        control(sock, "exception 1 6")
        reply = port.read(1, 128, 14)
        check(reply == b"\x01\x83\x06" + crc16(b"\x01\x83\x06"), "exception 6 reply")
        control(sock, "exception 1 off")

        control(sock, "wrongcount 1 on")
        reply = port.read(1, 128, 14)
        check(crc_ok(reply) and reply[2] == 26 and len(reply) == 31,
              "wrong count: 13 registers for 14, valid CRC")
        control(sock, "clear 1")

        for shape, good in (("fc", lambda r: r[:6] == b"\x01\x10\x00\x80\x00\x0e" and len(r) == 8),
                            ("size", lambda r: r[:3] == b"\x01\x03\x1e" and len(r) == 35),
                            ("node", lambda r: r[:3] == b"\x02\x03\x1c" and len(r) == 33)):
            control(sock, f"wrongshape 1 {shape}")
            reply = port.read(1, 128, 14)
            check(crc_ok(reply) and good(reply), f"wrong shape {shape}: intact reply, valid CRC")
        control(sock, "clear 1")
        check(crc_ok(port.read(1, 128, 14)) and port.read(1, 128, 14)[:3] == b"\x01\x03\x1c", "clear ends the wrong shape")

        control(sock, "badcrc 2 on")
        reply = port.read(2, 60, 2)
        check(len(reply) == 9 and not crc_ok(reply), "bad CRC reply")
        control(sock, "clear 2")

        control(sock, "clock 1 r129")
        first = words(port.read(1, 128, 1))[0]
        time.sleep(0.3)
        control(sock, "delay 1 400")
        late = words(port.read(1, 128, 1, timeout=1.0))[0]
        control(sock, "clock 1 off")
        control(sock, "delay 1 off")
        check(0 <= first < 200 and 250 <= late - first < 450,
              f"clock: a reply carries the millisecond at which its request arrived: {first}, {late}")
        check(words(port.read(1, 128, 1)) == [late], "clock off: the word keeps its last time")

        check(port.read(9, 0, 1, timeout=0.4) == b"", "unserved node does not answer")
        reply = port.read(1, 9999, 2)
        check(reply[1:3] == b"\x83\x02", "read past the served block: exception 2")

        with open(ctl_file, "a") as f:
            f.write("set 1 r129 555\n")
        deadline = time.monotonic() + 5
        while words(port.read(1, 128, 1)) != [555] and time.monotonic() < deadline:
            time.sleep(0.05)
        check(words(port.read(1, 128, 1)) == [555], "control file applied")

        with open(os.path.join(tmp, "requests.jsonl")) as f:
            log = [json.loads(line) for line in f]
        fc06 = {"node": 3, "fc": 6, "addr": 100, "value": 1234, "reply": "ok"}
        check(any(fc06.items() <= e.items() for e in log), "FC06 in the request log")
        check(any(e["node"] == 3 and e["reply"] == "silent" for e in log) and
              any(e["node"] == 9 and e["reply"] == "absent" for e in log) and
              any(e.get("values") == [1, 2, 3] for e in log),
              "silent, absent and FC16 requests logged")

        sim.send_signal(signal.SIGTERM)
        check(sim.wait(timeout=5) == 0 and not os.path.lexists(station),
              "SIGTERM: clean exit, pty pair gone")
    finally:
        if sim.poll() is None:
            sim.kill()
            sim.wait()
    shutil.rmtree(tmp)  # kept after a failure for a look at the log
    print("PASS")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (AssertionError, subprocess.TimeoutExpired, OSError) as exc:
        print(f"FAIL {exc}", file=sys.stderr)
        sys.exit(1)
