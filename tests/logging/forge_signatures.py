#!/usr/bin/python3
"""A forger of signature files who knows the file format and the shared pass phrase but holds
no station's private key. Uses no station code.

usage: forge_signatures.py MODE DATA.csv SIGNATURES.sif PASS_PHRASE [NAME] [PUBLIC_KEY_OUT.pem]

MODE
  old-chain   rewrite the whole signature file the old way (records sealed by the line cipher,
              the data file's name and the previous record's tag as associated data), with a
              header and a stop record carrying the data file's present hash
  old-append  append a "File Signed" record for NAME, sealed the old way onto the last line
  key-append  append a "File Signed" record for NAME in the present layout, signed with a key
              of the forger's own and chained to the last line's signature
  key-chain   make the whole chain anew in the present layout with a key of the forger's own;
              the forger's public key goes to PUBLIC_KEY_OUT.pem
"""
import hashlib
import os
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

HEADER = "Date,Time,User Full Name,User Action,User Comment,Hash Value"


def line_key(phrase):
    return AESGCM(PBKDF2HMAC(algorithm=hashes.SHA256(), length=16, salt=b"BRK Kestova line cipher",
                             iterations=100000).derive(phrase.encode("latin-1")))


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest().upper()


def read_lines(path):
    with open(path, "rb") as f:
        return [l.decode("ascii") for l in f.read().split(b"\r\n") if l]


def old_seal(aes, text, name, previous_tag):
    nonce = os.urandom(12)
    sealed = nonce + aes.encrypt(nonce, text.encode("latin-1"), name + b"\0" + previous_tag)
    return sealed.hex().upper(), sealed[-16:]


def new_seal(aes, key, text, name, previous_sig):
    nonce = os.urandom(12)
    sealed = nonce + aes.encrypt(nonce, text.encode("latin-1"), None)
    signed = b"BRK Kestova signature record\0" + name + b"\0" + previous_sig + text.encode("latin-1")
    sig = key.sign(signed)
    pub = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    return (sealed + pub + sig).hex().upper(), sig


def main():
    mode, data, sif, phrase = sys.argv[1:5]
    who = sys.argv[5] if len(sys.argv) > 5 else "Kestova System"
    aes = line_key(phrase)
    name = os.path.basename(data).encode("latin-1")
    stop = "1/2/2026,9:00:00 AM,%s,File Signed,File Stopped,%s" % (who, sha(data))
    signed = "1/2/2026,9:30:00 AM,%s,File Signed,Approved,%s" % (who, sha(data))
    out = []
    if mode == "old-chain":
        tag = b"\0" * 16
        for text in (HEADER, stop):
            line, tag = old_seal(aes, text, name, tag)
            out.append(line)
        lines = out
    elif mode == "old-append":
        lines = read_lines(sif)
        line, _ = old_seal(aes, signed, name, bytes.fromhex(lines[-1])[-16:])
        lines.append(line)
    elif mode == "key-append":
        key = Ed25519PrivateKey.generate()
        lines = read_lines(sif)
        line, _ = new_seal(aes, key, signed, name, bytes.fromhex(lines[-1])[-64:])
        lines.append(line)
    elif mode == "key-chain":
        key = Ed25519PrivateKey.generate()
        sig = b"\0" * 64
        for text in (HEADER, stop, signed):
            line, sig = new_seal(aes, key, text, name, sig)
            out.append(line)
        lines = out
        with open(sys.argv[6], "wb") as f:
            f.write(key.public_key().public_bytes(serialization.Encoding.PEM,
                                                  serialization.PublicFormat.SubjectPublicKeyInfo))
    else:
        sys.exit("unknown mode " + mode)
    with open(sif, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("ascii"))


if __name__ == "__main__":
    main()
