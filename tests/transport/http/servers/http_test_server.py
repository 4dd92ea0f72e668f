#!/usr/bin/env python3
"""HTTP test server for the internet-client layer tests, standard library only.

Binds 127.0.0.1 on a free port and prints "listening on http://127.0.0.1:PORT/" first.

Without --reply it echoes: each request (keep-alive honoured) is answered with 200 and a body
holding the raw request bytes as received; the status text "Connection N" numbers the connection.
--user NAME:PASSWORD makes it ask for Basic authentication first (401 without the right header).
--tls CERT KEY serves https with the given PEM files.

With --reply TEXT (Python escapes allowed, e.g. "HTTP/1.1 404 Not Found\\r\\n...") it reads each
request and sends TEXT, then, after --then:
  keep   wait for the next request on the same connection
  close  close the connection (the default)
  reset  close with a TCP reset
  hang   send nothing more and keep the connection open
--pieces N --delay S sends TEXT in N pieces with S seconds between them.
"""
import argparse
import base64
import socket
import ssl
import struct
import sys
import threading
import time


def read_request(conn, pending):
    """Returns (raw request bytes, rest) or (None, rest) when the peer closed first."""
    data = pending
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None, data
        data += chunk
    head_end = data.index(b"\r\n\r\n") + 4
    length = 0
    for line in data[:head_end].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(data) < head_end + length:
        chunk = conn.recv(65536)
        if not chunk:
            return None, data
        data += chunk
    return data[:head_end + length], data[head_end + length:]


def header_value(request, wanted):
    for line in request.split(b"\r\n\r\n")[0].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == wanted:
            return value.strip()
    return None


def serve_echo(conn, number, args):
    pending = b""
    expected = None
    if args.user:
        expected = b"Basic " + base64.b64encode(args.user.encode())
    while True:
        request, pending = read_request(conn, pending)
        if request is None:
            return
        if expected is not None and header_value(request, b"authorization") != expected:
            conn.sendall(b"HTTP/1.1 401 Unauthorized\r\n"
                         b"WWW-Authenticate: Basic realm=\"test\"\r\n"
                         b"Content-Length: 0\r\n\r\n")
            continue
        conn.sendall(b"HTTP/1.1 200 Connection %d\r\nContent-Length: %d\r\n\r\n"
                     % (number, len(request)) + request)


def serve_reply(conn, args, reply):
    pending = b""
    while True:
        request, pending = read_request(conn, pending)
        if request is None:
            return
        pieces = max(1, args.pieces)
        step = max(1, -(-len(reply) // pieces)) if reply else 1
        for start in range(0, len(reply), step):
            if start:
                time.sleep(args.delay)
            conn.sendall(reply[start:start + step])
        if args.then == "keep":
            continue
        if args.then == "reset":
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif args.then == "hang":
            while conn.recv(65536):
                pass
        return


def handle(conn, number, args, reply, context):
    try:
        if context is not None:
            conn = context.wrap_socket(conn, server_side=True)
        if reply is None:
            serve_echo(conn, number, args)
        else:
            serve_reply(conn, args, reply)
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reply")
    parser.add_argument("--then", choices=["keep", "close", "reset", "hang"], default="close")
    parser.add_argument("--pieces", type=int, default=1)
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--user")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()
    reply = None
    if args.reply is not None:
        reply = args.reply.encode("latin-1").decode("unicode_escape").encode("latin-1")
    context = None
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    scheme = "https" if context else "http"
    print("listening on %s://127.0.0.1:%d/" % (scheme, listener.getsockname()[1]), flush=True)
    number = 0
    while True:
        conn, _ = listener.accept()
        number += 1
        threading.Thread(target=handle, args=(conn, number, args, reply, context),
                         daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
