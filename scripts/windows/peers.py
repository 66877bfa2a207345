#!/usr/bin/env python3
"""Peers for the Windows HTTP module's check: a proxy that demands Basic credentials and answers every request
itself, and a port that never completes a connection. Prints "PROXY_PORT BLACKHOLE_PORT" and serves until
killed."""
import base64
import json
import socket
import sys
import threading

CREDENTIALS = "Basic " + base64.b64encode(b"zuser:zpass").decode()


def serve_proxy(listener):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=answer, args=(conn,), daemon=True).start()


def answer(conn):
    with conn:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
        length = int(headers.get("content-length", "0"))
        while len(body) < length:
            chunk = conn.recv(4096)
            if not chunk:
                break
            body += chunk
        if headers.get("proxy-authorization") != CREDENTIALS:
            conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"z\"\r\n"
                         b"Content-Length: 0\r\nConnection: close\r\n\r\n")
            return
        reply = json.dumps({"via": "proxy", "target": lines[0].split(" ")[1]}).encode()
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                     b"Connection: close\r\n\r\n" % len(reply) + reply)


def main():
    proxy = socket.socket()
    proxy.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    proxy.bind(("127.0.0.1", 0))
    proxy.listen(16)
    # A listening socket whose queue is full: further connection attempts get no answer at all.
    hole = socket.socket()
    hole.bind(("127.0.0.1", 0))
    hole.listen(0)
    fillers = []
    for _ in range(3):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(hole.getsockname())
        fillers.append(s)
    print(proxy.getsockname()[1], hole.getsockname()[1], flush=True)
    serve_proxy(proxy)


if __name__ == "__main__":
    sys.exit(main())
