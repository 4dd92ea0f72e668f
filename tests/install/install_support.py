"""What the installation tests share: running commands, and the emulator on a free port."""
import os
import pathlib
import select
import subprocess
import sys
import time

# Every server a test talks to is its own on 127.0.0.1: no proxy may stand in between.
for name in ("http_proxy", "https_proxy", "no_proxy", "all_proxy"):
    os.environ.pop(name, None)
    os.environ.pop(name.upper(), None)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, timeout=300, cwd=None, env=None, expect=0, stdin_text=None):
    """Runs `command` and returns its output; a different exit code is a failure that shows it."""
    result = subprocess.run(command, cwd=cwd, env=env, input=stdin_text, capture_output=True,
                            text=True, timeout=timeout)
    if expect is not None and result.returncode != expect:
        raise Failure(f"{' '.join(map(str, command))}: exit code {result.returncode}, expected {expect}\n"
                      f"--- stdout\n{result.stdout}--- stderr\n{result.stderr}")
    return result


class Server:
    """A server program that prints "listening on URL" first, stopped (SIGTERM) and reaped on
    leaving; it must stop with exit code 0."""

    def __init__(self, command):
        self.name = pathlib.Path(command[0]).name
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.read_line()
        check(first.startswith("listening on http://127.0.0.1:"), f"{self.name}'s first line: {first!r}")
        self.url = first[len("listening on "):]

    def read_line(self, timeout=20):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            raise Failure(f"{self.name} printed no line in time")
        line = self.process.stdout.readline()
        if not line:
            raise Failure(f"{self.name} ended: {self.process.wait()} {self.process.stderr.read()}")
        return line.rstrip("\n")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            code = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure(f"{self.name} did not stop on SIGTERM")
        self.process.stdout.close()
        self.process.stderr.close()
        if exc[0] is None:
            check(code == 0, f"{self.name} stopped with exit code {code}")
        return False


class Emulator(Server):
    """dovranex-server on a free port of 127.0.0.1."""

    def __init__(self, program, *options):
        super().__init__([program, "--host", "127.0.0.1", "--port", "0", *options])


def main(test):
    """Runs `test()`; prints the failure and exits 1 when it raises."""
    started = time.monotonic()
    try:
        test()
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"passed in {time.monotonic() - started:.1f} s")
