#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""An HTTP server that misbehaves on purpose, for the Fleet window's client tests.

hostile_http.py MODE: listens on 127.0.0.1, port chosen by the system, prints the port on its
first line of output and serves every connection in MODE:

  silent     accepts and never answers
  drip       a valid Prometheus reply, one byte every 50 ms
  huge       200 and a JSON array that never ends, as fast as it goes
  notjson    200 with an HTML page
  redirect   302 to itself, for ever
  http404    what the name says
"""
import socket
import sys
import threading
import time

MODE = sys.argv[1]
REPLY = b'{"status":"success","data":{"resultType":"vector","result":[]}}'


def head(status, length=None, extra=b""):
    h = b"HTTP/1.1 " + status + b"\r\nContent-Type: application/json\r\nConnection: close\r\n"
    if length is not None:
        h += b"Content-Length: " + str(length).encode() + b"\r\n"
    return h + extra + b"\r\n"


def serve(conn, port):
    try:
        conn.recv(65536)
        if MODE == "silent":
            time.sleep(3600)
        elif MODE == "drip":
            for b in head(b"200 OK", len(REPLY)) + REPLY:
                conn.sendall(bytes([b]))
                time.sleep(0.05)
        elif MODE == "huge":
            conn.sendall(head(b"200 OK") + b'{"status":"success","data":{"resultType":"vector","result":[')
            chunk = b'{"metric":{"host":"x"},"value":[1,"1"]},' * 1000
            while True:
                conn.sendall(chunk)
        elif MODE == "notjson":
            body = b"<html><body>It works!</body></html>"
            conn.sendall(head(b"200 OK", len(body)) + body)
        elif MODE == "redirect":
            loc = b"Location: http://127.0.0.1:" + str(port).encode() + b"/again\r\n"
            conn.sendall(head(b"302 Found", 0, loc))
        elif MODE == "http404":
            conn.sendall(head(b"404 Not Found", 0))
    except OSError:
        pass
    finally:
        conn.close()


def main():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    port = s.getsockname()[1]
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()
    while True:
        conn, _ = s.accept()
        threading.Thread(target=serve, args=(conn, port), daemon=True).start()


main()
