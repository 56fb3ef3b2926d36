#!/usr/bin/python3
"""Starts and stops the test peers (controller simulator, mail server) for test processes that
cannot start a process themselves: a test built with ThreadSanitizer, whose runtime loses track
of the test's threads when Qt forks. Listens on a Unix socket; each connection carries one JSON
request line and gets one JSON answer line:
  {"start": [program, args...]}  -> {"pid": n}       (stdout to /dev/null, stderr inherited)
  {"alive": pid}                 -> {"alive": true|false}
  {"stop": pid}                  -> {"stopped": true} (SIGTERM, SIGKILL after 5 s)
usage: peer_launcher.py SOCKET_PATH   (runs until killed; its peers end with it)
"""
import json
import os
import signal
import socketserver
import subprocess
import sys
import threading

peers = {}
lock = threading.Lock()


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            req = json.loads(self.rfile.readline())
            if "start" in req:
                proc = subprocess.Popen(req["start"], stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
                with lock:
                    peers[proc.pid] = proc
                answer = {"pid": proc.pid}
            elif "alive" in req:
                with lock:
                    proc = peers.get(req["alive"])
                answer = {"alive": proc is not None and proc.poll() is None}
            elif "stop" in req:
                with lock:
                    proc = peers.pop(req["stop"], None)
                if proc:
                    stop(proc)
                answer = {"stopped": True}
            else:
                answer = {"error": "unknown request"}
        except (ValueError, OSError, KeyError, TypeError) as e:
            answer = {"error": str(e)}
        self.wfile.write((json.dumps(answer) + "\n").encode())


class Server(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True


def main():
    path = sys.argv[1]
    if os.path.exists(path):
        os.unlink(path)
    server = Server(path, Handler)

    def end(*_):
        with lock:
            for proc in peers.values():
                stop(proc)
        os.unlink(path)
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    server.serve_forever()


if __name__ == "__main__":
    main()
