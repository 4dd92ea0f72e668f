#!/usr/bin/env python3
"""Odd HTTP server for the end-to-end tests of DovranexCommand, standard library only.

Binds 127.0.0.1 on a free port and prints "listening on http://127.0.0.1:PORT/" first. Every
request is read whole (headers and Content-Length body); the answer depends on the path:

  /ok          200, a normal reply: the request's names, Result True
  /error       500, an error reply of class EDatabaseError ("Table not found")
  /registered  500, an error reply of class EROSessionNotFound ("Session 42 has expired")
  /compressed  200, a normal reply whose body is zlib-compressed (flag bit 0)
  /type2       200, a reply of message type 2 holding only the Result
  /text        200, an HTML page instead of a message
  /404         404 Not Found, an HTML page
  /302         302 Found, with a Location header
  /chunked     200, a normal reply sent in chunks without Content-Length
  /empty       200, an empty body
  /short       200, Content-Length larger than the part of a normal reply sent, then close
  /close       close the connection without an answer
  /hang        accept the request and never answer
  /record      write the raw request bytes to a file, then answer like /ok; the file is named by
               the query "file=PATH" or else the environment variable ODD_SERVER_RECORD

Anything else gets 404. Every answer closes the connection afterwards. --tls CERT KEY serves
https with the given PEM files instead.

Replies follow the binary message layout: a 28-byte header ("RO107", flags byte with bit 0 for a
compressed body, message type byte, 5 zero bytes, 16-byte client identifier), then the body of
4-byte little-endian length-prefixed strings and values.
"""
import argparse
import os
import socket
import socketserver
import ssl
import struct
import sys
import threading
import urllib.parse
import zlib

MAGIC = b"RO107"


def counted(text):
    data = text.encode("latin-1") if isinstance(text, str) else text
    return struct.pack("<i", len(data)) + data


def header(flags, message_type, client_id=bytes(16)):
    return MAGIC + bytes([flags, message_type]) + bytes(5) + client_id


def client_id_of(body):
    """The request's client identifier, so that replies carry it back; zeros when none."""
    if len(body) >= 28 and body.startswith(MAGIC):
        return body[12:28]
    return bytes(16)


NAMES = counted("DovranexCommandService") + counted("ExecuteCommand")
RESULT_TRUE = struct.pack("<i", 1)
TEXT_PAGE = (b"<html><head><title>Maintenance</title></head>\r\n"
             b"<body>The service is down for maintenance.</body></html>\r\n")


def response(status, reason, body, content_type="application/binary", extra=b""):
    return (b"HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n%sConnection: close\r\n\r\n"
            % (status, reason, content_type.encode(), len(body), extra) + body)


def normal_reply(client_id):
    return header(0, 0, client_id) + NAMES + RESULT_TRUE


def error_reply(client_id, class_name, text):
    return header(0, 1, client_id) + counted(class_name) + counted(text)


def read_request(conn):
    """Returns (raw bytes, request line target) or (None, None) when the peer gave up first."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None, None
        data += chunk
    head_end = data.index(b"\r\n\r\n") + 4
    lines = data[:head_end].split(b"\r\n")
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(data) < head_end + length:
        chunk = conn.recv(65536)
        if not chunk:
            return None, None
        data += chunk
    parts = lines[0].split(b" ")
    target = parts[1].decode("latin-1") if len(parts) > 1 else "/"
    return data[:head_end + length], target


def record(raw, query):
    target = query.get("file", [os.environ.get("ODD_SERVER_RECORD", "")])[0]
    if not target:
        raise RuntimeError("/record needs ?file=PATH or ODD_SERVER_RECORD")
    # Written whole under a temporary name first: a reader never sees half a request.
    temporary = target + ".part"
    with open(temporary, "wb") as f:
        f.write(raw)
    os.replace(temporary, target)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        if self.server.context is not None:
            try:
                conn = self.server.context.wrap_socket(conn, server_side=True)
            except (OSError, ssl.SSLError):
                return  # the client refused the certificate
        raw, target = read_request(conn)
        if raw is None:
            return
        url = urllib.parse.urlsplit(target)
        path, query = url.path, urllib.parse.parse_qs(url.query)
        body = raw[raw.index(b"\r\n\r\n") + 4:]
        cid = client_id_of(body)

        if path == "/close":
            return
        if path == "/hang":
            # Keeps the connection until the client gives up.
            while conn.recv(65536):
                pass
            return
        if path == "/record":
            record(raw, query)
            path = "/ok"

        if path == "/ok":
            answer = response(200, b"OK", normal_reply(cid))
        elif path == "/error":
            answer = response(500, b"Internal Server Error",
                              error_reply(cid, "EDatabaseError", "Table not found"))
        elif path == "/registered":
            answer = response(500, b"Internal Server Error",
                              error_reply(cid, "EROSessionNotFound", "Session 42 has expired"))
        elif path == "/compressed":
            answer = response(200, b"OK", header(1, 0, cid) + zlib.compress(NAMES + RESULT_TRUE))
        elif path == "/type2":
            answer = response(200, b"OK", header(0, 2, cid) + RESULT_TRUE)
        elif path == "/text":
            answer = response(200, b"OK", TEXT_PAGE, "text/html")
        elif path == "/302":
            answer = response(302, b"Found", b"<html><body>Moved</body></html>", "text/html",
                              b"Location: /elsewhere\r\n")
        elif path == "/chunked":
            reply = normal_reply(cid)
            pieces = [reply[:10], reply[10:40], reply[40:]]
            answer = (b"HTTP/1.1 200 OK\r\nContent-Type: application/binary\r\n"
                      b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
            for piece in pieces:
                answer += b"%x\r\n" % len(piece) + piece + b"\r\n"
            answer += b"0\r\n\r\n"
        elif path == "/empty":
            answer = response(200, b"OK", b"")
        elif path == "/short":
            reply = normal_reply(cid)
            answer = (b"HTTP/1.1 200 OK\r\nContent-Type: application/binary\r\n"
                      b"Content-Length: %d\r\nConnection: close\r\n\r\n" % (len(reply) + 60)
                      + reply[:40])
        else:
            answer = response(404, b"Not Found", b"<html><body>Not Found</body></html>", "text/html")
        conn.sendall(answer)
        conn.shutdown(socket.SHUT_WR)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    context = None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    scheme = "http"
    if args.tls:
        server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.context.load_cert_chain(args.tls[0], args.tls[1])
        scheme = "https"
    print("listening on %s://127.0.0.1:%d/" % (scheme, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
