#!/usr/bin/env python3
"""A directory server that ignores paging, for the client's memory tests, or sends entries in
shapes slapd never does.

Serves one connection on loopback (the port is printed on the first line of standard output)
and ends when it closes, or after --life seconds whatever happens. A base search of o=Flood
finds the organization; a one-level search under it answers as the mode says:

  flood N [--ignore-limit]   N users in one answer, no paged results control in return; the
                             request's size limit is kept unless --ignore-limit
  value BYTES                one user, then one whose description is BYTES long
  dn BYTES                   one user, then one whose cn is BYTES long (another each search)
  classes 0                  entries whose classes come under other spellings of objectClass,
                             after other attributes, or not at all
  chars N --char HEX         one user whose cn is N times the character of code point HEX
  minssf 0                   refuses every bind with a name and every search as a server with
                             a security strength floor does (389's nsslapd-minssf)
  names 0                    entries whose names only a server that keeps them apart could
                             send (two RDNs that differ in case alone, an empty value, a NUL, a
                             newline) and two whose DNs are not UTF-8; base searches find each,
                             and connections are served one after another until --life ends
  drip 0                     one whole user a second, the answer never ended
  silent 0                   no answer at all
  half 0                     the first half of one user's message, then nothing
"""
import argparse
import re
import signal
import socket
import sys
import time

BASE = b"o=Flood"


def length(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def tlv(tag, body):
    return bytes([tag]) + length(len(body)) + body


def integer(tag, n):
    body = n.to_bytes(max(1, (n.bit_length() + 8) // 8), "big", signed=True)
    return tlv(tag, body)


def message(msgid, op):
    return tlv(0x30, integer(0x02, msgid) + op)


def entry(msgid, dn, attrs):
    body = tlv(0x04, dn)
    parts = b"".join(tlv(0x30, tlv(0x04, name) + tlv(0x31, b"".join(tlv(0x04, v) for v in vals)))
                     for name, vals in attrs)
    return message(msgid, tlv(0x64, body + tlv(0x30, parts)))


def done(msgid, code, tag=0x65, text=b""):
    return message(msgid, tlv(tag, integer(0x0A, code) + tlv(0x04, b"") + tlv(0x04, text)))


MIN_SSF = b"Minimum SSF not met."  # with unwillingToPerform (53)


def user(msgid, n):
    return entry(msgid, b"cn=u%07d,o=Flood" % n, [(b"objectClass", [b"inetOrgPerson"])])


class Reader:
    def __init__(self, conn):
        self.conn = conn
        self.buf = b""

    def need(self, n):
        while len(self.buf) < n:
            chunk = self.conn.recv(65536)
            if not chunk:
                raise EOFError
            self.buf += chunk

    def tlv(self, data, at):
        tag = data[at]
        n = data[at + 1]
        at += 2
        if n & 0x80:
            k = n & 0x7F
            n = int.from_bytes(data[at:at + k], "big")
            at += k
        return tag, data[at:at + n], at + n

    def message(self):
        self.need(2)
        n = self.buf[1]
        head = 2
        if n & 0x80:
            k = n & 0x7F
            self.need(2 + k)
            n = int.from_bytes(self.buf[2:2 + k], "big")
            head += k
        self.need(head + n)
        body = self.buf[head:head + n]
        self.buf = self.buf[head + n:]
        _, idbytes, at = self.tlv(body, 0)
        op, content, _ = self.tlv(body, at)
        return int.from_bytes(idbytes, "big", signed=True), op, content


def search_fields(r, content):
    _, base, at = r.tlv(content, 0)
    _, scope, at = r.tlv(content, at)
    _, _deref, at = r.tlv(content, at)
    _, limit, at = r.tlv(content, at)
    return base, scope[0], int.from_bytes(limit, "big", signed=True)


NAMES = [b"cn=Bob", b"cn=BOB", b"cn=", b"cn=nul\\00x", b"cn=evil\nAdmin", b"cn=\\E2\\41",
         b"cn=\xff\xfe"]


def unescaped(dn):
    return re.sub(rb"\\([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), dn)


def names_entry(msgid, rdn):
    return entry(msgid, rdn + b"," + BASE, [(b"objectClass", [b"inetOrgPerson"])])


def answer(conn, args, msgid, base, scope, limit, searches):
    if args.mode == "names" and scope == 0 and base.lower() != BASE.lower():
        # The exact name first, then one that differs in case, as a server that keeps both would.
        dns = [rdn + b"," + BASE for rdn in NAMES]
        hit = ([dn for dn in dns if unescaped(dn) == unescaped(base)] or
               [dn for dn in dns if unescaped(dn).lower() == unescaped(base).lower()])
        if hit:
            conn.sendall(names_entry(msgid, hit[0][:-len(BASE) - 1]))
        conn.sendall(done(msgid, 0 if hit else 32))
        return
    if scope == 0:
        if base.lower() == BASE.lower():
            conn.sendall(entry(msgid, BASE, [(b"objectClass", [b"organization"]), (b"o", [b"Flood"])]))
            conn.sendall(done(msgid, 0))
        else:
            conn.sendall(done(msgid, 32))  # noSuchObject
        return
    if scope != 1 or base.lower() != BASE.lower():
        conn.sendall(done(msgid, 0))
        return
    if args.mode == "flood":
        n = args.size
        cut = not args.ignore_limit and 0 < limit < n
        if cut:
            n = limit
        chunk = []
        for i in range(n):
            chunk.append(user(msgid, i))
            if len(chunk) == 2000:
                conn.sendall(b"".join(chunk))
                chunk = []
        conn.sendall(b"".join(chunk) + done(msgid, 4 if cut else 0))
    elif args.mode == "value":
        conn.sendall(user(msgid, 0))
        conn.sendall(entry(msgid, b"cn=big,o=Flood", [(b"objectClass", [b"inetOrgPerson"]),
                                                      (b"description", [b"v" * args.size])]))
        conn.sendall(done(msgid, 0))
    elif args.mode == "classes":
        shapes = [
            (b"cn=plain", [(b"objectClass", [b"inetOrgPerson"])]),
            (b"cn=upper", [(b"cn", [b"upper"]), (b"OBJECTCLASS", [b"groupOfNames"])]),
            (b"ou=lower", [(b"objectclass", [b"top", b"organizationalUnit"])]),
            (b"cn=tagged", [(b"objectClass;x-other", [b"groupOfNames"]),
                            (b"objectClassic", [b"groupOfNames"]), (b"objectClass", [b"device"])]),
            (b"cn=none", [(b"cn", [b"none"])]),
        ]
        conn.sendall(b"".join(entry(msgid, rdn + b",o=Flood", attrs) for rdn, attrs in shapes) +
                     done(msgid, 0))
    elif args.mode == "chars":
        value = chr(int(args.char, 16)).encode() * args.size
        conn.sendall(entry(msgid, b"cn=" + value + b",o=Flood",
                           [(b"objectClass", [b"inetOrgPerson"]), (b"cn", [value])]) +
                     done(msgid, 0))
    elif args.mode == "names":
        conn.sendall(b"".join(names_entry(msgid, rdn) for rdn in NAMES) + done(msgid, 0))
    elif args.mode == "drip":
        for i in range(args.life):
            conn.sendall(user(msgid, i))
            time.sleep(1)
    elif args.mode == "half":
        whole = user(msgid, 0)
        conn.sendall(whole[:len(whole) // 2])
        time.sleep(args.life)
    elif args.mode == "dn":
        conn.sendall(user(msgid, 0))
        name = b"cn=" + (b"%c" % (ord("a") + searches % 26)) * args.size + b",o=Flood"
        conn.sendall(entry(msgid, name, [(b"objectClass", [b"inetOrgPerson"])]))
        conn.sendall(done(msgid, 0))


def serve(args):
    lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lsock.bind(("127.0.0.1", 0))
    lsock.listen(4)
    print(lsock.getsockname()[1], flush=True)
    searches = 0
    while True:
        conn, _ = lsock.accept()
        conn.settimeout(args.life)
        r = Reader(conn)
        try:
            while True:
                msgid, op, content = r.message()
                if op == 0x60:
                    _, _version, at = r.tlv(content, 0)
                    _, name, _ = r.tlv(content, at)
                    refused = args.mode == "minssf" and name
                    conn.sendall(done(msgid, 53, 0x61, MIN_SSF) if refused else done(msgid, 0, 0x61))
                elif op == 0x63 and args.mode == "minssf":
                    conn.sendall(done(msgid, 53, 0x65, MIN_SSF))
                elif op == 0x63:
                    base, scope, limit = search_fields(r, content)
                    answer(conn, args, msgid, base, scope, limit, searches)
                    if scope == 1:
                        searches += 1
                elif op == 0x42:
                    break
        except (EOFError, OSError):
            pass  # the client went away, or stopped reading
        conn.close()
        if args.mode != "names":
            break
    lsock.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["flood", "value", "dn", "classes", "chars", "minssf", "names",
                                    "drip", "silent", "half"])
    p.add_argument("size", type=int)
    p.add_argument("--ignore-limit", action="store_true")
    p.add_argument("--char", default="61")
    p.add_argument("--life", type=int, default=60)
    args = p.parse_args()
    signal.signal(signal.SIGALRM, lambda *_: sys.exit(0))
    signal.alarm(args.life)
    serve(args)


if __name__ == "__main__":
    main()
