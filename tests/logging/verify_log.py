#!/usr/bin/python3
"""Reads a data file and its signature file on its own, without the station's code.

usage: verify_log.py DATA.csv SIGNATURES.sif PASS_PHRASE PUBLIC_KEY.pem
Prints one JSON object: the header width, the width of every row, the SHA-256 of the data
file and, for every signature line, whether it deciphers and carries a good signature by the
given public key in the chain, and its text.
"""
import csv
import hashlib
import json
import os
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC


def main():
    data, sif, phrase = sys.argv[1], sys.argv[2], sys.argv[3]
    out = {}
    with open(data, newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f))
    out["header"] = len(rows[0]) if rows else 0
    out["widths"] = [len(r) for r in rows[1:]]
    out["operator"] = [r[2] for r in rows[1:]]
    with open(data, "rb") as f:
        raw = f.read()
    out["sha256"] = hashlib.sha256(raw).hexdigest()
    out["endsWithCrLf"] = raw.endswith(b"\r\n")

    key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=16, salt=b"BRK Kestova line cipher",
                     iterations=100000).derive(phrase.encode("latin-1"))
    aes = AESGCM(key)
    raw_trusted = None  # no key file: no record counts
    if os.path.exists(sys.argv[4]):
        with open(sys.argv[4], "rb") as f:
            trusted = serialization.load_pem_public_key(f.read())
        raw_trusted = trusted.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    name = os.path.basename(data).encode("latin-1")
    previous = b"\0" * 64
    records = []
    with open(sif, "rb") as f:
        lines = [l for l in f.read().split(b"\r\n") if l]
    for line in lines:
        record = {"ok": False, "text": ""}
        try:
            raw = bytes.fromhex(line.decode("ascii"))
        except ValueError:
            records.append(record)
            previous = b"\0" * 64
            continue
        sealed, pub, sig = raw[:-96], raw[-96:-64], raw[-64:]
        try:
            plain = aes.decrypt(sealed[:12], sealed[12:], None)
            signed = b"BRK Kestova signature record\0" + name + b"\0" + previous + plain
            Ed25519PublicKey.from_public_bytes(pub).verify(sig, signed)
            if pub == raw_trusted:
                record = {"ok": True, "text": plain.decode("latin-1")}
        except Exception:  # a tag or signature that does not check, a key that is no key
            pass
        records.append(record)
        # A line too short to hold a record continues the chain as its start would.
        previous = sig if len(raw) >= 12 + 16 + 96 else b"\0" * 64
    out["records"] = records
    print(json.dumps(out))


if __name__ == "__main__":
    main()
