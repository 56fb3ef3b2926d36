#!/usr/bin/python3
"""Controller simulator: Modbus RTU holding registers behind a socat pty pair.

The station opens <dir>/ttyStation; this process serves the other end
(<dir>/ttySim) for every configured node, logs each request it receives and
lets a test change registers and inject faults while it runs.

Addresses in the control commands, the values file and the log are protocol
addresses (0-based, register r is address r-1) unless written as r<N>,
which is register N counted from 1.

Run with /usr/bin/python3: it carries Debian's pymodbus 3.0.
"""

import argparse
import asyncio
import ctypes
import json
import logging
import math
import os
import signal
import sys
import time

from pymodbus.datastore import (
    ModbusSequentialDataBlock,
    ModbusServerContext,
    ModbusSlaveContext,
)
from pymodbus.pdu import ExceptionResponse
from pymodbus.register_read_message import ReadHoldingRegistersResponse
from pymodbus.server import StartAsyncSerialServer
from pymodbus.server.async_io import ModbusSingleRequestHandler
from pymodbus.transaction import ModbusRtuFramer

# Every polling group, the profile tables and the schedule blocks
# (up to about register 4800) fit in this.
REGISTER_COUNT = 10000
MAX_NODE = 247
FC_READ_HOLDING = 3
FC_WRITE_SINGLE = 6
FC_WRITE_MULTIPLE = 16

# Optional starting contents so a demo shows live-looking values.
# register (1-based) -> raw word; loops read PV 25.0, SP 30.0, OUT 45.50 %
# with one decimal on the temperature rows (offset families add 19999).
_PRESETS = {
    "astrel": {61: 250, 62: 300, 63: 455, 64: 180, 65: 200, 66: 120},
    "offset129": {129: 20249, 130: 20299, 131: 4550},
    "offset65": {65: 20249, 66: 20299, 67: 4550},
    "tseries": {129: 250, 130: 300, 131: 4550, 133: 4},  # profile stopped: its setpoint is free
    "j72": {129: 20249, 130: 20299, 131: 20454},
    "analog": {r: 1024 + 256 * (r - 2) for r in range(2, 10)},
    "tc": {r: 200 + 10 * (r - 2) for r in range(2, 10)},
    "rtd": {r: 200 + 10 * (r - 2) for r in range(2, 8)},
    "quillon": {36: 250, 37: 300, 38: 4550, 41: 180, 42: 200, 43: 1200},
}
_PRESET_OF_TYPE = {
    0: "astrel", 19: "astrel",
    2: "offset129", 3: "offset129",
    4: "offset65", 5: "offset65", 6: "offset65", 7: "offset65",
    8: "tseries", 9: "tseries",
    10: "j72", 11: "j72",
    12: "analog", 13: "analog",
    14: "tc", 15: "tc",
    16: "rtd", 17: "rtd",
    18: "quillon",
}

# Tuning blocks of the single-loop families (--preset): PB 12.3, reset 240, rate 3.5,
# cool PB 5, dead band 2.0 (the offset families add 19999 to the dead band).
_TUNING_PRESETS = {
    "offset129": {11: 123, 12: 240, 13: 35, 14: 5, 15: 20019},
    "offset65": {15: 123, 16: 240, 17: 35, 32: 5, 33: 20019},
    "tseries": {25: 123, 26: 240, 27: 35, 37: 5, 38: 20},
}

# Autotune of the single-loop families: a start or stop word written to the command
# register shows in the status word the station polls.
AUTOTUNE_START, AUTOTUNE_STOP = 26664, 26661
# preset name -> (command register, status register, status when running)
_AUTOTUNE = {
    "offset129": (143, 142, None),   # status 2 while running, 0 otherwise
    "offset65": (73, 71, None),      # status 512 while running, 0 otherwise
    "tseries": (143, 133, 0x8),      # bit 3 of the run status
}
_AUTOTUNE_RUNNING = {"offset129": 2, "offset65": 512}

# The process values that --drift moves, per preset: (PV register, the register the controller
# reports its setpoint in or None, the offset of the family's encoding). The drift works on the
# value the word stands for, not on the word: the single-loop families of types 2 to 7 and the
# J72/J35 add 19999 to it.
_PROCESS = {
    "astrel": ((61, 62, 0), (64, 65, 0)),
    "offset129": ((129, 130, 19999),),
    "offset65": ((65, 66, 19999),),
    "tseries": ((129, 130, 0),),
    "j72": ((129, 130, 19999),),
    "analog": tuple((r, None, 0) for r in range(2, 10)),
    "tc": tuple((r, None, 0) for r in range(2, 10)),
    "rtd": tuple((r, None, 0) for r in range(2, 8)),
    "quillon": ((36, 37, 0), (41, 42, 0)),
}
# How far the wave reaches, in steps of the value's last digit: 0.3 at one decimal.
DRIFT_STEPS = 3
# The share of the way to its setpoint a process value goes each second, as a controlled
# loop settles.
SETTLE = 0.1

# Where a single-loop controller takes a written setpoint (register written -> register the
# controller reports it in): the station writes the setpoint to register 1 and polls it back in
# the family's read block.
_SETPOINT_WRITES = {
    "offset129": {1: 130},
    "offset65": {1: 66},
    "tseries": {1: 130},
}


def engineering(word, offset):
    """What a register word stands for, in steps of its last digit."""
    if offset:
        return word - offset  # offset families count the word from 0 to 65535
    return word - 0x10000 if word & 0x8000 else word


# One controller alarm per family that reports alarms (register -> word), for the demo:
# process alarm 1 of the Astrel family, alarm 1 of the 530 and T series, alarm 1 of the Quillon SV.
_ALARM_PRESETS = {
    0: {142: 0x0001}, 19: {142: 0x0001},
    2: {133: 0x0001}, 3: {133: 0x0001},
    8: {133: 0x0400}, 9: {133: 0x0400},
    18: {6: 0x0001},
}

_VERBS = ("set", "get", "silent", "exception", "wrongcount", "badcrc", "delay",
          "clear", "quit", "exceptionat", "clock", "wrongshape")
_SHAPES = ("fc", "size", "node")

log = logging.getLogger("controller_sim")

# "failat <node> <addr>|off": requests starting at that address get exception 4 (a block
# transfer failing part way).
_VERBS += ("failat",)


def astrel_fail_at(sim, args):
    if len(args) != 2:
        raise CommandError("wrong number of arguments for failat")
    addr = None if args[1].lower() == "off" else parse_address(args[1])
    for node in sim.targets(args[0]):
        node.fail_at = addr
    return "ok"


def astrel_fault(node, request):
    """The exception a request meets at a failing address, or None."""
    if getattr(node, "fail_at", None) is not None and getattr(request, "address", None) == node.fail_at:
        return "exception 4", ExceptionResponse(request.function_code, 4)
    return None


class CommandError(Exception):
    pass


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def misshape(frame, shape, request):
    """An FC03 reply frame made another shape, its CRC still good: the acknowledgement of an FC16
    write of the read's address and count (fc), one register more than asked with the byte count
    to match (size), or another node's address (node)."""
    body = bytearray(frame[:-2])
    if shape == "fc":
        body = bytearray([body[0], FC_WRITE_MULTIPLE, request.address >> 8, request.address & 0xFF,
                          request.count >> 8, request.count & 0xFF])
    elif shape == "size":
        body[2] += 2
        body += b"\x00\x00"
    else:
        body[0] = body[0] % 247 + 1
    return bytes(body) + crc16(body)


def parse_int(text):
    try:
        return int(text, 0) if text.lower().startswith(("0x", "-0x")) else int(text)
    except ValueError:
        raise CommandError(f"not a number: {text}") from None


def parse_address(text):
    """Protocol address; 'r<N>' is register N counted from 1."""
    if text[:1] in ("r", "R"):
        addr = parse_int(text[1:]) - 1
    else:
        addr = parse_int(text)
    if not 0 <= addr < REGISTER_COUNT:
        raise CommandError(f"address out of range 0..{REGISTER_COUNT - 1}: {text}")
    return addr


def parse_word(text):
    value = parse_int(text)
    if not -32768 <= value <= 65535:
        raise CommandError(f"not a 16-bit value: {text}")
    return value & 0xFFFF  # negatives as two's complement


def parse_switch(text):
    if text in ("on", "1", "true"):
        return True
    if text in ("off", "0", "false"):
        return False
    raise CommandError(f"expected on or off: {text}")


def parse_nodes(spec):
    """'1:0,2:2,10-20:8' -> {node: controller type}."""
    nodes = {}
    for item in spec.split(","):
        item = item.strip()
        if not item:
            continue
        try:
            where, ctype = item.split(":")
            first, _, last = where.partition("-")
            first, last = int(first), int(last or first)
            ctype = int(ctype)
        except ValueError:
            raise CommandError(f"bad node spec: {item}") from None
        if not 1 <= first <= last <= MAX_NODE or not 0 <= ctype <= 255:
            raise CommandError(f"bad node spec: {item}")
        for node in range(first, last + 1):
            nodes[node] = ctype
    if not nodes:
        raise CommandError("no nodes")
    return nodes


class Node:
    def __init__(self, address, ctype):
        self.address = address
        self.ctype = ctype
        self.block = ModbusSequentialDataBlock(0, [0] * REGISTER_COUNT)
        self.context = ModbusSlaveContext(hr=self.block, zero_mode=True)
        # A controller answers its requests in order: no reply leaves before one still held back.
        self.reply_free_at = 0.0
        self.clock_at = None  # protocol address whose word holds the arrival time of each request
        self.clock_zero = 0.0
        self.clear_faults()

    def clear_faults(self):
        self.silent = False
        self.exception = None
        self.wrong_count = False
        self.wrong_shape = None  # one of _SHAPES: FC03 replies intact but of another shape
        self.bad_crc = False
        self.delay = 0.0
        self.exception_at = {}  # protocol address -> exception code

    def preset(self):
        family = _PRESET_OF_TYPE.get(self.ctype)
        for table in (_PRESETS, _TUNING_PRESETS):
            for reg, value in table.get(family, {}).items():
                self.block.values[reg - 1] = value & 0xFFFF
        if self.ctype in ASTREL_TYPES:
            astrel_preset(self)

    def drift(self, seconds):
        """Moves each process value of the preset a little, once a second: a slow wave of a
        few steps of its last digit around a level that settles towards the loop's setpoint.
        A value set from outside is taken as the new level."""
        values = self.block.values
        state = self.__dict__.setdefault("process", {})
        for i, (pv, sp, offset) in enumerate(_PROCESS.get(_PRESET_OF_TYPE.get(self.ctype), ())):
            word = values[pv - 1]
            level, written = state.get(pv, (None, None))
            if written != word:
                level = engineering(word, offset)
            if sp is not None:
                level += SETTLE * (engineering(values[sp - 1], offset) - level)
            wave = math.sin(seconds / 40.0 + self.address + i) + 0.3 * math.sin(seconds / 7.0 + i)
            word = (int(round(level + DRIFT_STEPS * wave / 1.3)) + offset) & 0xFFFF
            values[pv - 1] = word
            state[pv] = (level, word)

    def follow_setpoint(self, request):
        """A setpoint written to a single-loop controller shows where the controller reports it."""
        table = _SETPOINT_WRITES.get(_PRESET_OF_TYPE.get(self.ctype), {})
        first = getattr(request, "address", None)
        if request.function_code == FC_WRITE_SINGLE:
            written = {first: request.value}
        elif request.function_code == FC_WRITE_MULTIPLE:
            written = {first + k: v for k, v in enumerate(request.values)}
        else:
            return
        for reg, shown in table.items():
            if reg - 1 in written:
                self.block.values[shown - 1] = written[reg - 1] & 0xFFFF

    def raise_alarm(self):
        for reg, value in _ALARM_PRESETS.get(self.ctype, {}).items():
            self.block.values[reg - 1] |= value

    def after_write(self, addr, value):
        """A controller's own reaction to a written word (autotune start and stop)."""
        family = _PRESET_OF_TYPE.get(self.ctype)
        if family not in _AUTOTUNE or value not in (AUTOTUNE_START, AUTOTUNE_STOP):
            return
        command, status, bit = _AUTOTUNE[family]
        if addr != command - 1:
            return
        running = value == AUTOTUNE_START
        word = self.block.values[status - 1]
        if bit is None:
            word = _AUTOTUNE_RUNNING[family] if running else 0
        else:
            word = word | bit if running else word & ~bit & 0xFFFF
        self.block.values[status - 1] = word

    def set(self, addr, values):
        if addr + len(values) > REGISTER_COUNT:
            raise CommandError("values run past the last address")
        self.block.values[addr:addr + len(values)] = values

    def get(self, addr, count):
        if count < 1 or addr + count > REGISTER_COUNT:
            raise CommandError("bad count")
        return self.block.values[addr:addr + count]


# --- Astrel family (types 0 and 19) -------------------------------------
# The device shows one process alarm at a time: register 121 selects it and
# registers 122..133 hold its settings; a block written to 122..134 stores
# them for the alarm selected.

ASTREL_TYPES = (0, 19)
ASTREL_ALARM_SELECTOR = 121
ASTREL_ALARM_FIRST, ASTREL_ALARM_LAST = 122, 133


def astrel_name_words(name):
    """Ten characters, two per register, low byte first (registers 19..23)."""
    raw = name.encode("latin-1")[:10].ljust(10, b"\0")
    return [raw[i] | raw[i + 1] << 8 for i in range(0, 10, 2)]


def astrel_preset(node):
    """A device that is on line with a schedule loaded and some I/O on."""
    values = node.block.values
    values[0] = 1                                # on line
    values[18:23] = astrel_name_words("DEMO RAMP")
    values[29] = 1                               # stage
    values[176], values[178] = 0b101, 0b11       # inputs 1, 3; outputs 1, 2
    values[120:133] = [0, 0, 2, 0, 5, 0, 1000, 100, 10, 0, 1, 0, 0]


def astrel_after_write(node, request):
    """Alarm-window behaviour after a write the node has applied."""
    if node.ctype not in ASTREL_TYPES:
        return
    alarms = node.__dict__.setdefault("astrel_alarms", {})
    values = node.block.values
    first, last = ASTREL_ALARM_FIRST - 1, ASTREL_ALARM_LAST
    addr = getattr(request, "address", None)
    if request.function_code == FC_WRITE_SINGLE and addr == ASTREL_ALARM_SELECTOR - 1:
        previous = node.__dict__.get("astrel_selected", 0)
        alarms[previous] = list(values[first:last])
        node.astrel_selected = values[addr]
        values[first:last] = alarms.get(node.astrel_selected, [0] * (last - first))
    elif request.function_code == FC_WRITE_MULTIPLE and addr == first:
        alarms[node.__dict__.get("astrel_selected", 0)] = list(values[first:last])


class AllUnitsContext(ModbusServerContext):
    """Lets every unit id through the framer so requests to nodes nobody
    serves still reach the log (pymodbus drops them silently otherwise)."""

    def slaves(self):
        return list(range(1, MAX_NODE + 1))


class Simulator:
    def __init__(self, nodes, log_path):
        self.nodes = {a: Node(a, t) for a, t in nodes.items()}
        self.log_file = open(log_path, "a", encoding="utf-8", buffering=1)
        self.stop = None  # asyncio.Future set by main

    # --- request side -------------------------------------------------

    def log_request(self, request, reply):
        entry = {
            "t": round(time.time(), 6),
            "node": request.unit_id,
            "fc": request.function_code,
        }
        addr = getattr(request, "address", None)
        if addr is not None:
            entry["addr"] = addr
        if request.function_code == FC_WRITE_SINGLE:
            entry["value"] = request.value
        elif request.function_code == FC_WRITE_MULTIPLE:
            entry["count"] = len(request.values)
            entry["values"] = list(request.values)
        elif hasattr(request, "count"):
            entry["count"] = request.count
        entry["reply"] = reply
        self.log_file.write(json.dumps(entry, separators=(",", ":")) + "\n")
        self.log_file.flush()

    def answer(self, request):
        """Returns (what the log calls the reply, response or None)."""
        node = self.nodes.get(request.unit_id)
        if node is None:
            return "absent", None
        if node.clock_at is not None:
            # The arrival time, so a reply shows how old it is when the master takes it.
            ticks = int((time.monotonic() - node.clock_zero) * 1000)
            node.block.values[node.clock_at] = ticks & 0xFFFF
        if node.silent:
            return "silent", None
        if astrel_fault(node, request):
            return astrel_fault(node, request)
        if node.exception is not None:
            return f"exception {node.exception}", ExceptionResponse(
                request.function_code, node.exception)
        code = node.exception_at.get(getattr(request, "address", None))
        if code is not None:
            return f"exception {code}", ExceptionResponse(request.function_code, code)
        response = request.execute(node.context)
        if isinstance(response, ExceptionResponse):
            return f"exception {response.exception_code}", response
        if request.function_code == FC_WRITE_SINGLE:
            node.after_write(request.address, request.value)
        if node.wrong_count and request.function_code == FC_READ_HOLDING:
            response = ReadHoldingRegistersResponse(response.registers[:-1])
            return "wrongcount", response
        return "ok", response

    def handle(self, handler, request):
        reply, response = self.answer(request)
        node = self.nodes.get(request.unit_id)
        if response is not None and node.bad_crc:
            reply += " badcrc"
        if response is not None and node.delay:
            reply += f" delay {int(node.delay * 1000)}"
        self.log_request(request, reply)
        if response is None:
            return
        if reply.startswith("ok"):
            astrel_after_write(node, request)
        response.unit_id = request.unit_id
        response.transaction_id = request.transaction_id
        frame = handler.framer.buildPacket(response)
        if node.wrong_shape and request.function_code == FC_READ_HOLDING and reply.startswith("ok"):
            frame = misshape(frame, node.wrong_shape, request)
        if node.bad_crc:
            frame = frame[:-2] + bytes([frame[-2] ^ 0xFF, frame[-1] ^ 0xFF])
        loop = asyncio.get_running_loop()
        now = loop.time()
        at = now + node.delay
        if node.reply_free_at > now:
            at = max(at, node.reply_free_at + 0.0001)
        node.reply_free_at = at
        if at > now:
            loop.call_later(at - now, handler._send_, frame)
        else:
            handler._send_(frame)

    # --- control side -------------------------------------------------

    def targets(self, text, many=True):
        if text in ("*", "all"):
            if not many:
                raise CommandError("needs one node")
            return list(self.nodes.values())
        node = self.nodes.get(parse_int(text))
        if node is None:
            raise CommandError(f"node {text} is not served")
        return [node]

    def command(self, line):
        """Applies one control line; returns the answer text."""
        words = line.split()
        if not words or words[0].startswith("#"):
            return "ok"
        verb, args = words[0].lower(), words[1:]
        if verb not in _VERBS:
            return f"error unknown command: {verb}"
        try:
            return self._command(verb, args)
        except CommandError as exc:
            return f"error {exc}"
        except Exception as exc:  # keep serving whatever a test sends
            log.exception("control command failed")
            return f"error {exc}"

    def _command(self, verb, args):
        def need(n_min, n_max=None):
            if len(args) < n_min or (n_max is not None and len(args) > n_max):
                raise CommandError(f"wrong number of arguments for {verb}")

        if verb == "failat":
            return astrel_fail_at(self, args)
        if verb == "quit":
            if self.stop and not self.stop.done():
                self.stop.set_result(0)
            return "ok"
        if verb == "set":
            need(3)
            [node] = self.targets(args[0], many=False)
            node.set(parse_address(args[1]), [parse_word(v) for v in args[2:]])
            return "ok"
        if verb == "get":
            need(2, 3)
            [node] = self.targets(args[0], many=False)
            count = parse_int(args[2]) if len(args) == 3 else 1
            values = node.get(parse_address(args[1]), count)
            return "ok " + " ".join(str(v) for v in values)
        if verb == "exceptionat":
            need(3, 3)
            [node] = self.targets(args[0], many=False)
            addr = parse_address(args[1])
            if args[2].lower() == "off":
                node.exception_at.pop(addr, None)
            else:
                code = parse_int(args[2])
                if not 1 <= code <= 255:
                    raise CommandError(f"bad exception code: {args[2]}")
                node.exception_at[addr] = code
            return "ok"
        if verb == "clock":
            need(2, 2)
            at = None if args[1].lower() == "off" else parse_address(args[1])
            for node in self.targets(args[0]):
                node.clock_at = at
                node.clock_zero = time.monotonic()
            return "ok"
        if verb == "clear":
            need(1, 1)
            for node in self.targets(args[0]):
                node.clear_faults()
            return "ok"
        need(2, 2)
        nodes = self.targets(args[0])
        arg = args[1].lower()
        if verb == "silent":
            for node in nodes:
                node.silent = parse_switch(arg)
        elif verb == "exception":
            code = None if arg == "off" else parse_int(arg)
            if code is not None and not 1 <= code <= 255:
                raise CommandError(f"bad exception code: {arg}")
            for node in nodes:
                node.exception = code
        elif verb == "wrongcount":
            for node in nodes:
                node.wrong_count = parse_switch(arg)
        elif verb == "wrongshape":
            if arg != "off" and arg not in _SHAPES:
                raise CommandError(f"bad shape: {arg}")
            for node in nodes:
                node.wrong_shape = None if arg == "off" else arg
        elif verb == "badcrc":
            for node in nodes:
                node.bad_crc = parse_switch(arg)
        elif verb == "delay":
            ms = 0 if arg == "off" else parse_int(arg)
            if not 0 <= ms <= 60000:
                raise CommandError(f"bad delay: {arg}")
            for node in nodes:
                node.delay = ms / 1000.0
        return "ok"

    def load_values(self, path):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                words = line.split("#", 1)[0].split()
                if not words:
                    continue
                answer = self.command("set " + " ".join(words))
                if answer != "ok":
                    raise CommandError(f"{path}:{number}: {answer[6:]}")


class SimRequestHandler(ModbusSingleRequestHandler):
    """Takes over the reply so the simulator can log and mangle it."""

    def execute(self, request, *addr):
        try:
            self.server.sim.handle(self, request)
        except Exception:  # a bad request must not stop the serial handler
            log.exception("request failed")


async def serve_control_socket(sim, path):
    async def client(reader, writer):
        try:
            while line := await reader.readline():
                writer.write((sim.command(line.decode("utf-8", "replace")) + "\n").encode())
                await writer.drain()
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()

    if os.path.exists(path):
        os.unlink(path)
    return await asyncio.start_unix_server(client, path=path)


async def follow_control_file(sim, path):
    """Applies lines appended to the file; answers go to stderr only."""
    open(path, "a", encoding="utf-8").close()
    offset, pending = 0, b""
    while True:
        try:
            with open(path, "rb") as f:
                if os.fstat(f.fileno()).st_size < offset:
                    offset, pending = 0, b""  # truncated: start over
                f.seek(offset)
                chunk = f.read()
                offset += len(chunk)
        except FileNotFoundError:
            chunk = b""
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            text = line.decode("utf-8", "replace").strip()
            answer = sim.command(text)
            if answer.startswith("error"):
                print(f"controller_sim: {path}: {text}: {answer}", file=sys.stderr)
        await asyncio.sleep(0.02)


def _die_with_parent():
    # socat must not outlive a simulator that was killed outright
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


async def start_socat(station, simside):
    for link in (station, simside):
        if os.path.islink(link):
            os.unlink(link)
    proc = await asyncio.create_subprocess_exec(
        "socat", f"pty,raw,echo=0,link={station}", f"pty,raw,echo=0,link={simside}",
        stdin=asyncio.subprocess.DEVNULL, preexec_fn=_die_with_parent)
    for _ in range(250):
        if os.path.exists(station) and os.path.exists(simside):
            return proc
        if proc.returncode is not None:
            break
        await asyncio.sleep(0.02)
    if proc.returncode is None:
        proc.terminate()
        await proc.wait()
    raise RuntimeError("socat did not create the pseudo-terminal pair")


# --- profile controllers: a write budget and the run words -----------------
# `writebudget <node> <n>|off`: the node applies and answers n more writes (FC06/FC16), then
# answers every further write with exception 4 until `writebudget <node> off` or `clear`.
# T-Series (types 8, 9) and Quillon SV (18) nodes follow their run command the way the
# controller reports it: T-Series register 12 sets the status bits of register 133 and copies
# register 2 into 135; Quillon SV register 16 sets bits 0..2 of register 39.

_VERBS = _VERBS + ("writebudget",)
_RUN_WORDS = {  # command value -> status word
    "tseries": {0: 0b001, 1: 0b011, 2: 0b100},
    "quillon": {0: 0b001, 1: 0b010, 2: 0b100},
}


def _budget_allows(node, request):
    budget = getattr(node, "write_budget", None)
    if budget is None or request.function_code not in (FC_WRITE_SINGLE, FC_WRITE_MULTIPLE):
        return True
    if budget <= 0:
        return False
    node.write_budget = budget - 1
    return True


def _follow_run_command(node, request):
    if request.function_code != FC_WRITE_SINGLE:
        return
    family = _PRESET_OF_TYPE.get(node.ctype)
    value = request.value
    if family == "tseries" and request.address == 11 and value in _RUN_WORDS[family]:
        status = _RUN_WORDS[family][value]
        if value == 0 and node.block.values[132] & 0b010:
            status = 0b001  # continue after a hold
        node.block.values[132] = status
        if value == 0:
            node.block.values[134] = node.block.values[1]
    elif family == "quillon" and request.address == 15 and value in _RUN_WORDS[family]:
        node.block.values[38] = (node.block.values[38] & ~0b111) | _RUN_WORDS[family][value]


_plain_answer = Simulator.answer
_plain_command = Simulator._command
_plain_clear_faults = Node.clear_faults


def _answer_with_profiles(self, request):
    node = self.nodes.get(request.unit_id)
    if node is not None and not node.silent and node.exception is None and not _budget_allows(node, request):
        return "exception 4", ExceptionResponse(request.function_code, 4)
    reply, response = _plain_answer(self, request)
    if node is not None and reply == "ok":
        _follow_run_command(node, request)
        node.follow_setpoint(request)
    return reply, response


def _command_with_profiles(self, verb, args):
    if verb != "writebudget":
        return _plain_command(self, verb, args)
    if len(args) != 2:
        raise CommandError("wrong number of arguments for writebudget")
    budget = None if args[1].lower() == "off" else parse_int(args[1])
    if budget is not None and budget < 0:
        raise CommandError(f"bad budget: {args[1]}")
    for node in self.targets(args[0]):
        node.write_budget = budget
    return "ok"


def _clear_faults_with_budget(self):
    _plain_clear_faults(self)
    self.write_budget = None


Simulator.answer = _answer_with_profiles
Simulator._command = _command_with_profiles
Node.clear_faults = _clear_faults_with_budget


async def run(args):
    os.makedirs(args.dir, exist_ok=True)
    station = os.path.join(args.dir, "ttyStation")
    simside = os.path.join(args.dir, "ttySim")
    ready = args.ready or os.path.join(args.dir, "ready")
    control = args.control or os.path.join(args.dir, "control.sock")
    if os.path.exists(ready):
        os.unlink(ready)

    sim = Simulator(parse_nodes(args.nodes), args.log or os.path.join(args.dir, "requests.jsonl"))
    if args.preset:
        for node in sim.nodes.values():
            node.preset()
    if args.alarms:
        for node in sim.nodes.values():
            node.raise_alarm()
    if args.values:
        sim.load_values(args.values)

    loop = asyncio.get_running_loop()
    sim.stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: sim.stop.done() or sim.stop.set_result(0))

    socat = await start_socat(station, simside)
    server = control_server = None
    tasks = []
    try:
        context = AllUnitsContext(slaves={a: n.context for a, n in sim.nodes.items()},
                                  single=False)
        for parity in dict.fromkeys((args.parity, "N")):
            server = await StartAsyncSerialServer(
                context=context, framer=ModbusRtuFramer, port=simside,
                baudrate=args.baud, parity=parity, bytesize=8, stopbits=args.stopbits,
                handler=SimRequestHandler, defer_start=True)
            server.sim = sim
            await server.start()
            if server.transport is not None:
                break
            # some kernels refuse parity on a pty (EINVAL); it means nothing there
            print(f"controller_sim: parity {parity} refused on {simside}", file=sys.stderr)
        else:
            raise RuntimeError(f"cannot open {simside}")
        control_server = await serve_control_socket(sim, control)
        if args.drift:
            async def drift():
                start = loop.time()
                while True:
                    await asyncio.sleep(1.0)
                    for node in sim.nodes.values():
                        node.drift(loop.time() - start)
            tasks.append(asyncio.create_task(drift()))
        if args.control_file:
            tasks.append(asyncio.create_task(follow_control_file(sim, args.control_file)))

        async def watch_socat():
            await socat.wait()
            if not sim.stop.done():
                print("controller_sim: socat ended", file=sys.stderr)
                sim.stop.set_result(1)
        tasks.append(asyncio.create_task(watch_socat()))

        with open(ready + ".tmp", "w", encoding="utf-8") as f:
            f.write(station + "\n")
        os.replace(ready + ".tmp", ready)
        print(station, flush=True)
        return await sim.stop
    finally:
        for task in tasks:
            task.cancel()
        if control_server:
            control_server.close()
            if os.path.exists(control):
                os.unlink(control)
        if server:
            await server.shutdown()
        if socat.returncode is None:
            socat.terminate()
            await socat.wait()
        if os.path.exists(ready):
            os.unlink(ready)
        sim.log_file.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True,
                        help="folder for ttyStation, ttySim, ready, control.sock, requests.jsonl")
    parser.add_argument("--nodes", required=True,
                        help="node:ControllerType list, e.g. 1:0,2:2,5:18 or 1-8:2")
    parser.add_argument("--drift", action="store_true",
                        help="move the preset process values slowly, once a second, settling "
                             "towards their setpoints (for the demo)")
    parser.add_argument("--baud", type=int, default=19200)
    parser.add_argument("--parity", choices="NEO", default="N")
    parser.add_argument("--stopbits", type=int, choices=(1, 2), default=1)
    parser.add_argument("--values", help="initial values: lines 'node addr v1 v2 ...'")
    parser.add_argument("--preset", action="store_true",
                        help="fill plausible values for each node's controller type")
    parser.add_argument("--alarms", action="store_true",
                        help="raise one controller alarm on each node whose family reports alarms")
    parser.add_argument("--control", help="control socket (default DIR/control.sock)")
    parser.add_argument("--control-file", help="also apply lines appended to this file")
    parser.add_argument("--log", help="request log (default DIR/requests.jsonl)")
    parser.add_argument("--ready", help="ready file (default DIR/ready)")
    parser.add_argument("--verbose", action="store_true", help="show pymodbus diagnostics")
    args = parser.parse_args()

    logging.basicConfig(format="controller_sim: %(name)s: %(message)s")
    # pymodbus reports every exception reply and port close as an error
    logging.getLogger("pymodbus").setLevel(logging.DEBUG if args.verbose else logging.CRITICAL)
    try:
        return asyncio.run(run(args))
    except (CommandError, RuntimeError, OSError) as exc:
        print(f"controller_sim: {exc}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
