#!/usr/bin/env python3
"""DovranexCommand.exe under Wine, against the Linux dovranex-server and the odd server.

The same cases as the Linux end-to-end tests, with the same exit codes and, wherever a text does
not come from the HTTP layer, the same output. Texts of the HTTP layer are WinInet's own here.
What would open a dialog (certificate problems) or look up a name is left out.

    wine_e2e.py --exe DovranexCommand.exe --server dovranex-server --odd odd_server.py

The caller chooses the Wine prefix (WINEPREFIX) and keeps a wineserver running; every server is
started here on 127.0.0.1 and stopped at the end.
"""
import argparse
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest

ARGS = None
RUN_TIMEOUT = 60  # seconds for one run of the program; a hang fails the case instead of the step

USAGE = re.compile(
    rb"usage: DovranexCommand\.exe \[url\] <command>\r\n"
    rb"\r\n"
    rb"<command> is the faderstart command to pass to Dovranex\.\r\n"
    rb"\r\n"
    rb"\[url\] is the location of the Dovranex Remote BIN Service, consisting of\r\n"
    rb"      host name, port and path\. The URL must begin with \"http\"\.\r\n"
    rb"      The default URL is http://[^\r\n]+:9300/BIN\r\n"
    rb"\r\n"
    rb"([^\r\n]+\r\n){3}\Z")
ONE_ERROR_LINE = re.compile(rb"Error: [^\r\n]*[^ \r\n][^\r\n]*\r\n\Z")


def environment():
    env = dict(os.environ)
    # WinInet takes the system's proxy settings from these, even for 127.0.0.1.
    for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                 "no_proxy", "NO_PROXY"):
        env.pop(name, None)
    env.setdefault("WINEDEBUG", "-all")
    # Arguments reach the program in the ANSI code page that Wine derives from this locale.
    env["LC_ALL"] = "C.UTF-8"
    return env


def run_client(arguments):
    result = subprocess.run(["wine", ARGS.exe] + arguments, capture_output=True, env=environment(),
                            timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout, result.stderr


def setUpModule():
    # Wine's services start with the first program of a prefix and inherit its output pipes: started
    # here, outside any captured run, so that no run waits for them to end.
    subprocess.run(["wineboot", "-i"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=environment(), timeout=300, check=True)


class Server:
    """A server process that prints "listening on http://HOST:PORT/..." first."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                        env=environment())
        line = self.process.stdout.readline().decode()
        match = re.match(r"listening on http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.stop()
            raise RuntimeError("server did not start: %r" % line)
        self.port = int(match.group(1))

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def read_line(self):
        return self.process.stdout.readline().rstrip(b"\n")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


def unused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def counted(data):
    return len(data).to_bytes(4, "little") + data


class WineEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.odd = Server([sys.executable, ARGS.odd])
        cls.scratch = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.odd.stop()
        cls.scratch.cleanup()

    def test_command_reaches_the_server_as_one_line(self):
        emulator = Server([ARGS.server, "--port", "0"])
        try:
            url = emulator.url("/BIN")
            cases = [
                (["faderstart", "1"], b"faderstart 1"),
                (["a  b", "c"], b"a  b c"),  # Wine quotes the word; the quotes keep the blanks
                (["", "x", ""], b"x"),  # an empty quoted word is no word
                (["https://host/BIN", "go"], b"https://host/BIN go"),
                # The command line is read in the ANSI code page; its bytes travel unchanged.
                (["\u00fcberblend", "2"], b"\xfcberblend 2"),
                (["--help"], b"--help"),  # after an address no word is an option
            ]
            for words, command in cases:
                with self.subTest(command=command):
                    code, out, err = run_client([url] + words)
                    self.assertEqual((code, out, err), (0, b"", b""))
                    self.assertEqual(emulator.read_line(), command)
            # The scheme in any letter case names the address.
            for scheme in ("HTTP", "Http"):
                with self.subTest(scheme=scheme):
                    code, out, err = run_client([scheme + url[4:], "faderstart", "3"])
                    self.assertEqual((code, out, err), (0, b"", b""))
                    self.assertEqual(emulator.read_line(), b"faderstart 3")
            code, out, err = run_client([emulator.url("/other"), "x"])
            self.assertEqual((code, out, err), (1, b"Error: Not Found (404)\r\n", b""))
        finally:
            emulator.stop()

    def test_usage_text_without_a_command(self):
        record = os.path.join(self.scratch.name, "usage_request")
        address = self.odd.url("/record?file=" + record)
        for arguments in ([], [""], [address], ["HTTPS" + address[4:]], ["--help"], ["-h"]):
            with self.subTest(arguments=arguments):
                code, out, err = run_client(arguments)
                self.assertEqual((code, err), (0, b""))
                self.assertRegex(out, USAGE)
        self.assertFalse(os.path.exists(record), "the usage path sent a request")

    def test_version_alone(self):
        code, out, err = run_client(["--version"])
        self.assertEqual((code, err), (0, b""))
        self.assertRegex(out, rb"^DovranexCommand \d+\.\d+\.\d+\r\n$")

    def test_request_on_the_wire(self):
        record = os.path.join(self.scratch.name, "request")
        target = "/record?file=" + record
        code, out, err = run_client([self.odd.url(target), "faderstart", "1"])
        self.assertEqual((code, out, err), (0, b"", b""))
        with open(record, "rb") as f:
            raw = f.read()
        head, _, body = raw.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        self.assertEqual(lines[0], b"POST " + target.encode() + b" HTTP/1.1")
        # Ours, each once, and the two WinInet adds of its own: no second content type.
        self.assertEqual(sorted(lines[1:]), [
            b"Accept: application/octet-stream",
            b"Cache-Control: no-cache",
            b"Connection: Keep-Alive",
            b"Content-Length: %d" % len(body),
            b"Content-Type: application/binary",
            b"Host: 127.0.0.1:%d" % self.odd.port,
            b"User-Agent: Vantorel SDK",
        ])
        # Header: magic, no compression, type 0, reserved zeros, then a random client identifier.
        names = counted(b"DovranexCommandService") + counted(b"ExecuteCommand")
        self.assertEqual(len(body), 28 + len(names) + 4 + 12)
        self.assertEqual(body[:12], b"RO107" + bytes(7))
        self.assertNotEqual(body[12:28], bytes(16))
        self.assertEqual(body[28:], names + counted(b"faderstart 1"))

    def test_replies_of_all_kinds(self):
        invalid_header = b"Invalid binary header. Either incompatible or not a binary message.\r\r"
        cases = [
            ("/ok", 0, b""),
            ("/error", 1, b"Error: An exception was raised on the server: Table not found\r\n"),
            ("/registered", 1, b"Error: An exception was raised on the server: Session 42 has expired\r\n"),
            ("/compressed", 0, b""),
            ("/type2", 0, b""),
            ("/chunked", 0, b""),
            ("/text", 1,
             b"Error: " + invalid_header +
             b"<html><head><title>Maintenance</title></head>\r.<body>The service is down for maintenance."
             b"</body></html>\r.\r\n"),
            ("/empty", 1, b"Error: " + invalid_header + b"\r\n"),
            ("/404", 1, b"Error: Not Found (404)\r\n"),
            # WinInet follows the redirect itself (to /elsewhere, which is not found).
            ("/302", 1, b"Error: Not Found (404)\r\n"),
            # Texts of the HTTP layer: one "Error: " line, never an empty reply.
            ("/short", 1, None),
            ("/close", 1, None),
        ]
        for path, exit_code, expected in cases:
            with self.subTest(path=path):
                code, out, err = run_client([self.odd.url(path), "faderstart", "1"])
                self.assertEqual((code, err), (exit_code, b""))
                if expected is None:
                    self.assertRegex(out, ONE_ERROR_LINE)
                    self.assertNotIn(b"Invalid binary header", out)
                else:
                    self.assertEqual(out, expected)

    def test_no_server_listening(self):
        code, out, err = run_client(["http://127.0.0.1:%d/BIN" % unused_port(), "faderstart", "1"])
        self.assertEqual((code, out, err), (1, b"Error: The attempt to connect to the server failed.\r\n", b""))

    def test_unusable_address_is_an_unhandled_error(self):
        # Refused when it is set, before the call whose failures become "Error: " lines. The
        # second would reach port 80 if the port number were cut to 16 bits.
        for url in ("http:/::bad", "http://127.0.0.1:65616/BIN"):
            with self.subTest(url=url):
                code, out, err = run_client([url, "faderstart", "1"])
                self.assertEqual((code, out, err), (1, b"", b"EROException: Invalid URL format\r\n"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--odd", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
