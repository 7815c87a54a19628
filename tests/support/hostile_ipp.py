#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A print server that misbehaves on purpose, for the spooler client's tests.

hostile_ipp.py MODE [ADDRESS]: listens on ADDRESS (default 127.0.0.1), port chosen by the
system, prints the port on its first line of output and serves every connection in MODE:

  drip         a valid reply, one byte every 50 ms
  dripheaders  the status line and then header bytes, one every 50 ms, for ever
  stream       a valid reply whose printer attributes never end (chunked, as fast as it goes)
  redirect     302 to itself, for ever
  http404, http500, html, empty200   what the names say
  controls     two queues whose texts carry control characters; queue "Evil" has the device
               file:%2Fetc%2Fshadow and "Good" plain UTF-8
"""
import socket
import struct
import sys
import threading
import time

MODE = sys.argv[1]
ADDRESS = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.1"


def attr(tag, name, value):
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    name = name.encode()
    return bytes([tag]) + struct.pack(">H", len(name)) + name + struct.pack(">H", len(value)) + value


def integer(tag, name, number):
    return attr(tag, name, struct.pack(">i", number))


def head(status, request_id):
    return struct.pack(">BBHI", 2, 0, status, request_id) + b"\x01" + \
        attr(0x47, "attributes-charset", "utf-8") + attr(0x48, "attributes-natural-language", "en")


EVIL_NAME = "Evil\x1b]0;pwned\x07Q"
EVIL_INFO = "Desc \x1b[2J\xc2\x9b31m\x7f end".encode("latin-1").decode("utf-8", "surrogateescape")


def printer(name, info, uri, driver):
    return b"\x04" + attr(0x42, "printer-name", name) + attr(0x41, "printer-info", info) + \
        attr(0x45, "device-uri", uri) + attr(0x41, "printer-make-and-model", driver) + \
        integer(0x23, "printer-state", 3) + integer(0x21, "queued-job-count", 1) + \
        integer(0x21, "job-priority-default", 50)


def controls_reply(op, body, request_id):
    queues = [
        (EVIL_NAME, EVIL_INFO, "file:%2Fetc%2Fshadow", "Driver\x07\x1b[31m"),
        ("Good", "B\u00fcro \u2014 Caf\u00e9", "file:%2Fetc%2Fshadow", "Plain"),
    ]
    out = head(0, request_id)
    if op == 0x4002:  # CUPS-Get-Printers
        for q in queues:
            out += printer(*q)
    elif op == 0x000B:  # Get-Printer-Attributes: the queue the printer-uri names
        wanted = b"Good" if b"/printers/Good" in body else EVIL_NAME.encode()
        out += printer(*[q for q in queues if q[0].encode() == wanted][0])
    return out + b"\x03"


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    header, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in header.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        body += chunk
    return body


def answer(conn, port):
    while True:
        body = read_request(conn)
        if body is None or len(body) < 8:
            return
        op, request_id = struct.unpack(">HI", body[2:8])
        ok = head(0, request_id) + b"\x03"
        if MODE == "drip":
            reply = b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" \
                % len(ok) + ok
            for i in range(len(reply)):
                conn.sendall(reply[i:i + 1])
                time.sleep(0.05)
            for _ in range(2000):  # and then dribbles on
                conn.sendall(b"\x00")
                time.sleep(0.05)
            return
        if MODE == "dripheaders":
            conn.sendall(b"HTTP/1.1 200 OK\r\n")
            while True:
                conn.sendall(b"X")
                time.sleep(0.05)
        if MODE == "stream":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                         b"Transfer-Encoding: chunked\r\n\r\n")
            first = head(0, request_id) + b"\x04" + attr(0x42, "printer-name", "Q")
            more = attr(0x41, "printer-info", "x" * 200) * 300
            for piece in [first] + [more] * 1000000:
                conn.sendall(b"%x\r\n" % len(piece) + piece + b"\r\n")
            return
        if MODE == "redirect":
            conn.sendall(b"HTTP/1.1 302 Found\r\nLocation: http://%s:%d/\r\nContent-Length: 0\r\n\r\n"
                         % (ADDRESS.encode(), port))
            continue
        if MODE == "http404":
            conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot Found")
            continue
        if MODE == "http500":
            conn.sendall(b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")
            continue
        if MODE == "html":
            page = b"<html><body>Welcome</body></html>"
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n"
                         % len(page) + page)
            continue
        if MODE == "empty200":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 0\r\n\r\n")
            continue
        if MODE == "controls":
            reply = controls_reply(op, body, request_id)
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n"
                         % len(reply) + reply)
            continue
        return


def serve(conn, port):
    try:
        answer(conn, port)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    listener = socket.socket(socket.AF_INET6 if ":" in ADDRESS else socket.AF_INET)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((ADDRESS, 0))
    listener.listen(64)
    port = listener.getsockname()[1]
    print(port, flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, port), daemon=True).start()


if __name__ == "__main__":
    main()
