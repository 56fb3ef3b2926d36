#!/usr/bin/python3
"""A mail server on loopback for the station's tests (aiosmtpd).

    smtp_sink.py --dir DIR [--port N] [--user NAME --password PW] [--tls CERT KEY] [--hang | --hang-data]
                 [--refuse ADDR]... [--defer ADDR]... [--refuse-data]

Listens on 127.0.0.1 at a free port (or at --port, so a server can stop and come back where it
was) and writes the port to DIR/port once it listens (renamed into place). Every event is one
JSON line appended to DIR/events.jsonl:
  {"event": "connect"}
  {"event": "auth", "user": "...", "ok": true|false}        (never the password)
  {"event": "message", "from": "...", "rcpt": [...], "data": "...", "tls": bool}
--user/--password: AUTH is required and only that pair is accepted.
--tls: STARTTLS is offered and required before AUTH and MAIL.
--hang: connections are accepted and never answered (not even the greeting).
--hang-data: everything is answered up to the message's end, which never gets its reply.
--refuse ADDR: RCPT TO that address is answered 550 (refused for good), every time.
--defer ADDR: RCPT TO that address is answered 450 (try later) the first time only.
--refuse-data: every message's end is answered 554 (the text refused for good).
  {"event": "rcpt-refused", "rcpt": "...", "code": 550|450}
  {"event": "data-refused", "data": "..."}
SIGTERM ends it.
"""
import argparse
import asyncio
import json
import logging
import os
import signal
import ssl
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    logging.getLogger("asyncio").setLevel(logging.CRITICAL)
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--user")
    ap.add_argument("--password")
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    ap.add_argument("--hang", action="store_true")
    ap.add_argument("--hang-data", action="store_true")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--refuse", action="append", default=[])
    ap.add_argument("--defer", action="append", default=[])
    ap.add_argument("--refuse-data", action="store_true")
    a = ap.parse_args()
    deferred = set()

    log_path = os.path.join(a.dir, "events.jsonl")

    def log(obj):
        with open(log_path, "a") as f:
            f.write(json.dumps(obj) + "\n")
            f.flush()

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in a.refuse:
                log({"event": "rcpt-refused", "rcpt": address, "code": 550})
                return "550 5.1.1 No such mailbox"
            if address in a.defer and address not in deferred:
                deferred.add(address)
                log({"event": "rcpt-refused", "rcpt": address, "code": 450})
                return "450 4.2.0 Mailbox busy, try later"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if a.refuse_data:
                log({"event": "data-refused", "data": envelope.content.decode("utf-8", "replace")})
                return "554 5.6.0 Message refused"
            if a.hang_data:
                log({"event": "data-held", "data": envelope.content.decode("utf-8", "replace")})
                await asyncio.sleep(3600)
            log({"event": "message", "from": envelope.mail_from, "rcpt": list(envelope.rcpt_tos),
                 "data": envelope.content.decode("utf-8", "replace"),
                 "tls": session.ssl is not None})
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        user = auth_data.login.decode("utf-8", "replace")
        ok = a.user is not None and user == a.user and auth_data.password.decode("utf-8", "replace") == a.password
        log({"event": "auth", "user": user, "ok": ok})
        return AuthResult(success=ok)

    tls = None
    if a.tls:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(a.tls[0], a.tls[1])

    class Hanging(asyncio.Protocol):
        def connection_made(self, transport):
            log({"event": "connect"})
            self.transport = transport

    def factory():
        if a.hang:
            return Hanging()
        log({"event": "connect"})
        kw = dict(hostname="sink.test", authenticator=authenticator,
                  auth_required=a.user is not None, auth_require_tls=tls is not None)
        if tls:
            kw.update(tls_context=tls, require_starttls=True)
        return SMTP(Handler(), **kw)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", a.port))
    port = server.sockets[0].getsockname()[1]
    tmp = os.path.join(a.dir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, os.path.join(a.dir, "port"))
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_signal_handler(signal.SIGINT, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
