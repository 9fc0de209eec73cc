#!/usr/bin/env python3
"""A loopback stand-in for a SQL Server, speaking enough of the TDS protocol (7.x) for the
FreeTDS ODBC driver: pre-login, LOGIN7, SQL batches, RPC calls with parameters,
transaction-manager requests and attention.

Every request is recorded as one JSON line in the log file (login fields, statement
texts, parameter types and values). Answers come from a script file (JSON) whose rules
are tried in order; the first whose regular expression matches the statement text
(case-insensitive, anywhere) answers:

  {"match": "SELECT .* FROM PRICES", "reply": <reply> or [<reply>, ...]}

  reply: {"columns": [{"name": "A", "type": "int"|"bigint"|"float"|"decimal"|"datetime"|
                        "nvarchar"|"varchar"|"bit", "precision": 18, "scale": 2, "size": 40}, ...],
          "rows": [[value, ...], ...]}     a result set (decimal values as text: "12.50";
                                           datetime values as "yyyy-mm-dd hh:mm:ss")
         {"count": N}                      rows affected, no result set
         {"error": {"number": N, "message": "..."}}
         {"silent": true}                  no answer at all (until the client's attention)
         {"drop": "mid-result"}            the first packet of a result set (no end), then the
                                           connection is closed; the reply's "columns" and "rows"
                                           give the result (one int column by default)
         {"drop": "after"}                 the statement is answered (the reply's "columns"/
                                           "rows" or "count", else no rows), then the connection
                                           is closed, as a server that restarts between statements

A rule with "once": true answers one statement only; later statements go on to the rules
after it.

With {"login_error": {"number": N, "message": "..."}} beside the rules every login is
refused with that error. With {"silence": "prelogin"} every new connection is accepted
and never answered (its pre-login gets no reply); with {"silence": "after-login"} the
login is accepted and nothing after it is answered, the client's attention included.

The script file is read again for every request, so a test may change it between
statements. Unmatched statements get "no rows": a batch or a call that ends without a
result set. The chosen port is printed as "PORT n" once the socket listens; the server
ends when its standard input closes.
"""
import datetime
import decimal
import json
import os
import re
import socket
import struct
import sys
import threading
import traceback

SCRIPT = sys.argv[1]
LOG = sys.argv[2]
LOG_LOCK = threading.Lock()

# Turkish_CI_AS: code page 1254 for VARCHAR columns and parameters.
COLLATION = bytes([0x1F, 0x04, 0xD0, 0x00, 0x00])

# Procedure ids of the RPC calls that the driver uses.
PROC_NAMES = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
              5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch", 8: "sp_cursoroption",
              9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute",
              13: "sp_prepexec", 14: "sp_prepexecrpc", 15: "sp_unprepare"}


def log(entry):
    with LOG_LOCK:
        with open(LOG, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def load_script():
    try:
        with open(SCRIPT, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def load_rules():
    return load_script().get("rules", [])


USED_ONCE = set()
USED_LOCK = threading.Lock()


def find_reply(text):
    for rule in load_rules():
        if re.search(rule["match"], text, re.IGNORECASE | re.DOTALL):
            if rule.get("once"):
                key = json.dumps(rule, sort_keys=True)
                with USED_LOCK:
                    if key in USED_ONCE:
                        continue
                    USED_ONCE.add(key)
            reply = rule["reply"]
            return reply if isinstance(reply, list) else [reply]
    return []


# --- writing tokens -----------------------------------------------------------------

def b_varchar(s):
    data = s.encode("utf-16-le")
    return bytes([len(data) // 2]) + data


def us_varchar(s):
    data = s.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def envchange(kind, new, old=b""):
    body = bytes([kind]) + new + old
    return b"\xE3" + struct.pack("<H", len(body)) + body


def done(status=0, count=0, token=0xFD, cmd=0xC1):
    if count is not None and status & 0x02 == 0:
        status |= 0x10
    return bytes([token]) + struct.pack("<HHQ", status, cmd, count or 0)


def error_token(number, message, state=1, severity=16):
    body = struct.pack("<iBB", number, state, severity) + us_varchar(message) + b_varchar("TDSFIXTURE") \
        + b_varchar("") + struct.pack("<i", 1)
    return b"\xAA" + struct.pack("<H", len(body)) + body


def column_info(col):
    kind = col.get("type", "nvarchar").lower()
    if kind == "int":
        return b"\x26\x04"
    if kind == "bigint":
        return b"\x26\x08"
    if kind == "bit":
        return b"\x68\x01"
    if kind == "float":
        return b"\x6D\x08"
    if kind == "decimal":
        return b"\x6A\x11" + bytes([col.get("precision", 18), col.get("scale", 2)])
    if kind == "datetime":
        return b"\x6F\x08"
    if kind == "varchar":
        return b"\xA7" + struct.pack("<H", col.get("size", 8000)) + COLLATION
    return b"\xE7" + struct.pack("<H", 2 * col.get("size", 4000)) + COLLATION


def column_value(col, value):
    kind = col.get("type", "nvarchar").lower()
    if kind in ("int", "bigint", "bit", "float", "decimal", "datetime") and value is None:
        return b"\x00"
    if kind == "int":
        return b"\x04" + struct.pack("<i", int(value))
    if kind == "bigint":
        return b"\x08" + struct.pack("<q", int(value))
    if kind == "bit":
        return b"\x01" + bytes([1 if value else 0])
    if kind == "float":
        return b"\x08" + struct.pack("<d", float(value))
    if kind == "decimal":
        scale = col.get("scale", 2)
        d = decimal.Decimal(str(value))
        n = int((abs(d) * (10 ** scale)).to_integral_value())
        return b"\x11" + bytes([0 if d < 0 else 1]) + n.to_bytes(16, "little")
    if kind == "datetime":
        t = datetime.datetime.strptime(value, "%Y-%m-%d %H:%M:%S")
        days = (t.date() - datetime.date(1900, 1, 1)).days
        ticks = (t.hour * 3600 + t.minute * 60 + t.second) * 300
        return b"\x08" + struct.pack("<iI", days, ticks)
    if value is None:
        return b"\xFF\xFF"
    data = str(value).encode("cp1254" if kind == "varchar" else "utf-16-le")
    return struct.pack("<H", len(data)) + data


def result_set(reply):
    cols = reply["columns"]
    out = b"\x81" + struct.pack("<H", len(cols))
    for c in cols:
        out += struct.pack("<IH", 0, 0x09) + column_info(c) + b_varchar(c["name"])
    for row in reply.get("rows", []):
        out += b"\xD1" + b"".join(column_value(c, v) for c, v in zip(cols, row))
    return out, len(reply.get("rows", []))


def answer_tokens(replies, final_token=0xFD):
    """Tokens for the replies of one statement; None when the server keeps silent. Inside
    a call (DONEINPROC) every DONE says more follows: the call's own end comes after."""
    out = b""
    if any(r.get("silent") for r in replies):
        return None
    in_call = final_token == 0xFF
    if not replies:
        return done(0x01 if in_call else 0, None, final_token)
    for i, r in enumerate(replies):
        more = 0x01 if i + 1 < len(replies) or in_call else 0
        if "error" in r:
            e = r["error"]
            out += error_token(int(e.get("number", 50000)), e.get("message", "error"))
            out += done(0x02 | more, 0, final_token)
        elif "columns" in r:
            rows, n = result_set(r)
            out += rows + done(more, n, final_token)
        else:
            out += done(more, int(r.get("count", 0)), final_token)
    return out


# --- reading requests -------------------------------------------------------------

class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, n):
        v = self.data[self.pos:self.pos + n]
        if len(v) < n:
            raise ValueError("short request")
        self.pos += n
        return v

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def b_varchar(self):
        return self.take(self.u8() * 2).decode("utf-16-le")

    def at_end(self):
        return self.pos >= len(self.data)


def read_plp(r):
    total = struct.unpack("<Q", r.take(8))[0]
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    out = b""
    while True:
        n = r.u32()
        if n == 0:
            return out
        out += r.take(n)


def read_param(r):
    """One RPC parameter: (name, status, type name, value)."""
    name = r.b_varchar()
    status = r.u8()
    t = r.u8()
    fixed = {0x30: ("tinyint", 1, "<B"), 0x34: ("smallint", 2, "<h"), 0x38: ("int", 4, "<i"),
             0x7F: ("bigint", 8, "<q"), 0x3E: ("float", 8, "<d"), 0x3B: ("real", 4, "<f"), 0x32: ("bit", 1, "<B")}
    if t in fixed:
        tn, size, fmt = fixed[t]
        return name, status, tn, struct.unpack(fmt, r.take(size))[0]
    if t == 0x3D:
        days, ticks = struct.unpack("<iI", r.take(8))
        return name, status, "datetime", fmt_datetime(days, ticks)
    if t in (0x26, 0x68, 0x6D, 0x6E, 0x6F):
        r.u8()   # maximum length
        n = r.u8()
        if n == 0:
            return name, status, {0x26: "intn", 0x68: "bitn", 0x6D: "floatn", 0x6E: "moneyn", 0x6F: "datetimen"}[t], None
        raw = r.take(n)
        if t == 0x26:
            return name, status, "intn", int.from_bytes(raw, "little", signed=True)
        if t == 0x68:
            return name, status, "bitn", raw[0]
        if t == 0x6D:
            return name, status, "floatn", struct.unpack("<d" if n == 8 else "<f", raw)[0]
        if t == 0x6E:
            v = int.from_bytes(raw[4:] + raw[:4], "little", signed=True) if n == 8 else \
                int.from_bytes(raw, "little", signed=True)
            return name, status, "moneyn", v / 10000.0
        days, ticks = struct.unpack("<iI", raw) if n == 8 else (struct.unpack("<H", raw[:2])[0],
                                                                 struct.unpack("<H", raw[2:])[0] * 60 * 300)
        return name, status, "datetimen", fmt_datetime(days, ticks)
    if t in (0x6A, 0x6C):
        r.u8()
        prec, scale = r.u8(), r.u8()
        n = r.u8()
        if n == 0:
            return name, status, "decimal", None
        raw = r.take(n)
        v = decimal.Decimal(int.from_bytes(raw[1:], "little")).scaleb(-scale)
        return name, status, "decimal(%d,%d)" % (prec, scale), str(v if raw[0] else -v)
    if t in (0xE7, 0xA7, 0xEF, 0xAF):   # nvarchar, varchar, nchar, char
        maxlen = r.u16()
        r.take(5)
        tn = {0xE7: "nvarchar", 0xA7: "varchar", 0xEF: "nchar", 0xAF: "char"}[t]
        if maxlen == 0xFFFF:
            raw = read_plp(r)
            tn += "(max)"
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
        if raw is None:
            return name, status, tn, None
        return name, status, tn, raw.decode("utf-16-le" if t in (0xE7, 0xEF) else "cp1254")
    if t in (0xA5, 0xAD):   # varbinary, binary
        maxlen = r.u16()
        if maxlen == 0xFFFF:
            raw = read_plp(r)
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
        return name, status, "varbinary", None if raw is None else raw.hex()
    if t in (0x63, 0x23, 0x22):   # ntext, text, image: no text pointer in a call
        r.u32()
        if t != 0x22:
            r.take(5)
        size = r.u32()
        tn = {0x63: "ntext", 0x23: "text", 0x22: "image"}[t]
        if size == 0xFFFFFFFF:
            return name, status, tn, None
        raw = r.take(size)
        if t == 0x63:
            return name, status, tn, raw.decode("utf-16-le")
        return name, status, tn, raw.decode("cp1254") if t == 0x23 else raw.hex()
    if t == 0x24:   # uniqueidentifier
        r.u8()
        n = r.u8()
        return name, status, "uniqueidentifier", r.take(n).hex() if n else None
    if t in (0x28, 0x29, 0x2A, 0x2B):   # date, time, datetime2, datetimeoffset
        scale = 0 if t == 0x28 else r.u8()
        n = r.u8()
        tn = {0x28: "date", 0x29: "time", 0x2A: "datetime2", 0x2B: "datetimeoffset"}[t]
        if n == 0:
            return name, status, tn, None
        raw = r.take(n)
        return name, status, tn, decode_date_time(t, scale, raw)
    raise ValueError("parameter type 0x%02X not understood" % t)


def fmt_datetime(days, ticks):
    t = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, milliseconds=round(ticks * 10 / 3))
    return t.strftime("%Y-%m-%d %H:%M:%S")


def decode_date_time(t, scale, raw):
    time_len = {0: 3, 1: 3, 2: 3, 3: 4, 4: 4, 5: 5, 6: 5, 7: 5}[scale]
    out = []
    if t in (0x29, 0x2A, 0x2B):
        ticks = int.from_bytes(raw[:time_len], "little")
        seconds = ticks / (10 ** scale)
        out.append(str(datetime.timedelta(seconds=int(seconds))).zfill(8))
        raw = raw[time_len:]
    if t in (0x28, 0x2A, 0x2B):
        days = int.from_bytes(raw[:3], "little")
        out.insert(0, (datetime.date(1, 1, 1) + datetime.timedelta(days=days)).isoformat())
    return " ".join(out)


def skip_all_headers(data):
    if len(data) >= 4:
        total = struct.unpack("<I", data[:4])[0]
        if 4 <= total <= len(data) and total < 0x10000:
            return total
    return 0


# --- one client -------------------------------------------------------------------

class Session:
    def __init__(self, sock, number):
        self.sock = sock
        self.number = number
        self.packet_size = 4096
        self.prepared = {}
        self.next_handle = 1

    def recv_exact(self, n):
        buf = b""
        while len(buf) < n:
            chunk = self.sock.recv(n - len(buf))
            if not chunk:
                raise EOFError
            buf += chunk
        return buf

    def read_message(self):
        """A whole message (all its packets): (type, payload)."""
        payload = b""
        while True:
            header = self.recv_exact(8)
            ptype, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            payload += self.recv_exact(length - 8)
            if status & 0x01:
                return ptype, payload

    def send_message(self, ptype, payload):
        size = self.packet_size - 8
        chunks = [payload[i:i + size] for i in range(0, len(payload), size)] or [b""]
        packet_id = 1
        for i, chunk in enumerate(chunks):
            status = 0x01 if i == len(chunks) - 1 else 0x00
            self.sock.sendall(struct.pack(">BBHHBB", ptype, status, len(chunk) + 8, 0, packet_id & 0xFF, 0) + chunk)
            packet_id += 1

    def reply(self, tokens):
        self.send_message(0x04, tokens)

    def run(self):
        try:
            while True:
                ptype, payload = self.read_message()
                self.last = (ptype, payload)
                silence = load_script().get("silence")
                if silence == "prelogin" or (silence == "after-login" and getattr(self, "logged_in", False)):
                    log({"conn": self.number, "kind": "unanswered", "type": ptype})
                    continue
                if ptype == 0x12:
                    self.prelogin(payload)
                elif ptype == 0x10:
                    self.login(payload)
                elif ptype == 0x01:
                    self.batch(payload)
                elif ptype == 0x03:
                    self.rpc(payload)
                elif ptype == 0x0E:
                    self.transaction(payload)
                elif ptype == 0x06:
                    log({"conn": self.number, "kind": "attention"})
                    # A statement left unanswered ends with the attention's acknowledgement.
                    self.reply(done(0x20, None))
                else:
                    log({"conn": self.number, "kind": "unknown", "type": ptype})
                    self.reply(error_token(50000, "request type %d not supported" % ptype) + done(0x02, 0))
        except (EOFError, ConnectionError, OSError):
            pass
        except Exception as e:   # a request this fixture cannot read: recorded, connection dropped
            last = getattr(self, "last", (0, b""))
            log({"conn": self.number, "kind": "fixture-error", "error": traceback.format_exc(), "type": last[0],
                 "payload": last[1][:400].hex()})
        finally:
            self.sock.close()

    def prelogin(self, payload):
        log({"conn": self.number, "kind": "prelogin"})
        options = [(0, bytes([15, 0, 0x07, 0xD0, 0, 0])), (1, b"\x02"), (2, b"\x00"), (3, b""), (4, b"\x00")]
        head_len = 5 * len(options) + 1
        head, body = b"", b""
        for token, data in options:
            head += struct.pack(">BHH", token, head_len + len(body), len(data))
            body += data
        self.reply(head + b"\xFF" + body)

    def login(self, payload):
        tds_version = struct.unpack("<I", payload[4:8])[0]
        self.packet_size = max(512, min(32767, struct.unpack("<I", payload[8:12])[0] or 4096))

        def field(offset, password=False):
            off, length = struct.unpack("<HH", payload[offset:offset + 4])
            raw = bytearray(payload[off:off + length * 2])
            if password:
                for i, b in enumerate(raw):
                    b ^= 0xA5
                    raw[i] = ((b & 0x0F) << 4) | (b >> 4)
            return raw.decode("utf-16-le")

        entry = {"conn": self.number, "kind": "login", "tds_version": "%08X" % tds_version,
                 "host": field(36), "user": field(40), "password": field(44, True), "app": field(48),
                 "server": field(52), "library": field(60), "language": field(64), "database": field(68)}
        log(entry)
        refusal = load_script().get("login_error")
        if refusal:
            # A refused login: the server's error and a DONE that says so, as for a wrong password.
            self.reply(error_token(refusal["number"], refusal["message"], 1, 14) + done(0x02, None))
            return
        database = entry["database"] or "master"
        tokens = envchange(1, b_varchar(database), b_varchar("master"))
        tokens += envchange(7, bytes([5]) + COLLATION, b"\x00")
        tokens += envchange(2, b_varchar("us_english"), b_varchar(""))
        prog = b_varchar("TDS fixture")
        ack = bytes([1]) + bytes([0x74, 0x00, 0x00, 0x04]) + prog + bytes([15, 0, 0x07, 0xD0])
        tokens += b"\xAD" + struct.pack("<H", len(ack)) + ack
        tokens += envchange(4, b_varchar(str(self.packet_size)), b_varchar("4096"))
        tokens += done(0, None)
        self.reply(tokens)
        self.logged_in = True

    def statement(self, entry, text, rpc_tail=None):
        """Records a statement and answers it; rpc_tail: the tokens that end a call."""
        entry["text"] = text
        log(entry)
        replies = find_reply(text)
        drop = next((r["drop"] for r in replies if "drop" in r), None)
        if drop == "mid-result":
            log({"conn": self.number, "kind": "drop", "when": "mid-result"})
            reply = next(r for r in replies if "drop" in r)
            rows, _ = result_set(reply if "columns" in reply else {"columns": [{"name": "A", "type": "int"}],
                                                                   "rows": [[1], [2]]})
            # A packet that says more follows, then the connection ends.
            self.sock.sendall(struct.pack(">BBHHBB", 0x04, 0x00, len(rows) + 8, 0, 1, 0) + rows)
            raise EOFError
        replies = [{k: v for k, v in r.items() if k != "drop"} for r in replies]
        tokens = answer_tokens(replies, 0xFD if rpc_tail is None else 0xFF)
        if tokens is None:
            return   # silent: the client's attention gets the only answer
        self.reply(tokens + (rpc_tail or b""))
        if drop == "after":
            log({"conn": self.number, "kind": "drop", "when": "after"})
            raise EOFError

    def batch(self, payload):
        text = payload[skip_all_headers(payload):].decode("utf-16-le", errors="replace")
        self.statement({"conn": self.number, "kind": "batch"}, text)

    def rpc(self, payload):
        r = Reader(payload, skip_all_headers(payload))
        n = r.u16()
        proc = PROC_NAMES.get(r.u16(), "proc?") if n == 0xFFFF else r.take(n * 2).decode("utf-16-le")
        r.u16()   # option flags
        params = []
        while not r.at_end():
            if r.data[r.pos] in (0x80, 0xFF):
                raise ValueError("several calls in one request are not supported by this fixture")
            params.append(read_param(r))
        entry = {"conn": self.number, "kind": "rpc", "proc": proc,
                 "params": [{"name": p[0], "output": bool(p[1] & 1), "type": p[2], "value": p[3]} for p in params]}
        values = [p[3] for p in params]
        end = b"\x79" + struct.pack("<i", 0)
        end_proc = done(0, None, 0xFE, 0xE0)
        if proc == "sp_executesql":
            entry["params"] = entry["params"][2:]
            return self.statement(entry, values[0] or "", end + end_proc)
        if proc in ("sp_prepexec", "sp_prepare"):
            handle = self.next_handle
            self.next_handle += 1
            self.prepared[handle] = values[2] or ""
            entry["params"] = entry["params"][3:]
            ret = self.return_handle(handle)
            if proc == "sp_prepare":
                entry["text"] = values[2]
                log(entry)
                return self.reply(end + ret + end_proc)
            return self.statement(entry, values[2] or "", end + ret + end_proc)
        if proc == "sp_execute":
            entry["params"] = entry["params"][1:]
            return self.statement(entry, self.prepared.get(values[0], ""), end + end_proc)
        if proc == "sp_unprepare":
            log(entry)
            self.prepared.pop(values[0] if values else None, None)
            return self.reply(end + end_proc)
        # Any other procedure: "EXEC name" is the statement the rules see.
        self.statement(entry, "EXEC " + proc, end + end_proc)

    def return_handle(self, handle):
        body = struct.pack("<H", 0) + b_varchar("@handle") + b"\x01" + struct.pack("<IH", 0, 0) + b"\x26\x04" \
            + b"\x04" + struct.pack("<i", handle)
        return b"\xAC" + body

    def transaction(self, payload):
        r = Reader(payload, skip_all_headers(payload))
        request = r.u16()
        names = {5: "begin", 7: "commit", 8: "rollback", 9: "save"}
        log({"conn": self.number, "kind": "transaction", "request": names.get(request, str(request))})
        descriptor = struct.pack("<Q", 1)
        if request == 5:
            tokens = envchange(8, bytes([8]) + descriptor, b"\x00")
        elif request in (7, 8):
            tokens = envchange(9 if request == 7 else 10, b"\x00", bytes([8]) + descriptor)
        else:
            tokens = b""
        self.reply(tokens + done(0, None))


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print("PORT %d" % server.getsockname()[1], flush=True)

    def watch_parent():
        sys.stdin.buffer.read()
        os._exit(0)
    threading.Thread(target=watch_parent, daemon=True).start()

    number = 0
    while True:
        sock, _ = server.accept()
        number += 1
        threading.Thread(target=Session(sock, number).run, daemon=True).start()


if __name__ == "__main__":
    main()
