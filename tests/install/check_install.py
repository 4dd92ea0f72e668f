#!/usr/bin/env python3
"""Installs the build tree into a temporary prefix and uses it as an outsider would.

  headers   every installed header compiles on its own, from the installed folder alone, and
            only the framework's headers are there
  consumer  a program of another project finds the package (CMake, then pkg-config), builds,
            and calls the installed emulator; the installed programs answer as documented
  examples  the projects of examples/ build against the package; the command client calls the
            installed emulator, the clip archive's client its own server, sealed both ways
"""
import argparse
import concurrent.futures
import os
import pathlib
import shlex
import socket
import tempfile

from install_support import Emulator, Server, check, main, run

FRAMEWORK_LAYERS = {"runtime", "core", "serialization", "compression", "messages", "crypto", "transport",
                    "client", "server"}
MODEL_FILES = ("dovranex_intf.h", "dovranex_intf.cpp", "command_service.h", "command_service.cpp")
PROGRAMS = ("DovranexCommand", "dovranex-server", "dovranex-crypt")

arguments = argparse.ArgumentParser()
arguments.add_argument("mode", choices=("headers", "consumer", "examples"))
arguments.add_argument("--build", required=True)
arguments.add_argument("--source", required=True)
arguments.add_argument("--cmake", required=True)
arguments.add_argument("--cxx", required=True)
arguments.add_argument("--cxx-flags", default="")  # what the framework was built with (sanitizers)
arguments.add_argument("--libdir", required=True)
arguments.add_argument("--includedir", required=True)
arguments.add_argument("--version", required=True)
options = arguments.parse_args()
cxx_flags = shlex.split(options.cxx_flags)


def install(prefix):
    run([options.cmake, "--install", options.build, "--prefix", prefix])
    return pathlib.Path(prefix)


def check_headers(prefix):
    include = prefix / options.includedir / "vantrpc"
    headers = sorted(p.relative_to(include) for p in include.rglob("*") if p.is_file())
    check(headers, f"no headers under {include}")
    strays = [str(h) for h in headers if h.suffix != ".h" or h.parts[0] not in FRAMEWORK_LAYERS]
    check(not strays, f"installed beside the framework's headers: {strays}")
    for needed in ("client/dovranex_intf.h", "transport/http_channel.h", "messages/bin_message.h",
                   "server/service_http_server.h"):
        check(pathlib.Path(needed) in headers, f"{needed} is not installed")
    check(pathlib.Path("server/emulator.h") not in headers, "dovranex-server's own headers are installed")
    model = prefix / "share/vantrpc/model"
    check(sorted(p.name for p in model.iterdir()) == sorted(MODEL_FILES), f"{model} holds {list(model.iterdir())}")

    def compile_alone(header):
        # Included the way users write it, from the installed folder only: a header that leans
        # on a private one, or on something included before it, fails here.
        source = f'#include "{header}"\n#include "{header}"\n'
        return run([options.cxx, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                    f"-I{include}", "-x", "c++", "-"], stdin_text=source, expect=None), header

    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for result, header in pool.map(compile_alone, headers):
            if result.returncode != 0:
                failures.append(f"{header}:\n{result.stderr}")
    check(not failures, "headers that do not compile on their own:\n" + "\n".join(failures))
    print(f"{len(headers)} headers compile on their own")


def check_programs(bin_dir, emulator):
    """The installed programs: versions, a call, a failed call, a digest."""
    for program in ("dovranex-server", "dovranex-crypt"):
        out = run([bin_dir / program, "--version"]).stdout
        check(out == f"{program} {options.version}\n", f"{program} --version printed {out!r}")
        check(run([bin_dir / program, "--help"]).stdout.startswith(("usage:", "Usage:")),
              f"{program} --help prints no usage")

    client = bin_dir / "DovranexCommand"
    result = run([client, emulator.url, "faderstart", "2"])
    check(result.stdout == "", f"DovranexCommand printed {result.stdout!r} on success")
    check(emulator.read_line() == "faderstart 2", "the emulator did not receive DovranexCommand's command")
    wrong_path = emulator.url.rsplit("/", 1)[0] + "/NOPE"
    result = run([client, wrong_path, "faderstart", "3"], expect=1)
    check(result.stdout.startswith("Error: ") and result.stdout.count("\n") == 1,
          f"a failed call printed {result.stdout!r}")

    digest = run([bin_dir / "dovranex-crypt", "hash", "TROHash_MD5"], stdin_text="abc").stdout
    check(digest == "900150983cd24fb0d6963f7d28e17f72\n", f"MD5 of abc: {digest!r}")


def build_project(source, prefix, build):
    """Configures and builds the CMake project in `source` against the package in `prefix`."""
    # Only the temporary prefix may supply the package: no other installation is looked at.
    run([options.cmake, "-S", source, "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}",
         f"-DCMAKE_CXX_COMPILER={options.cxx}", f"-DCMAKE_CXX_FLAGS={options.cxx_flags}",
         "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF", "-DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF"])
    run([options.cmake, "--build", build, "-j2"])
    return build


def check_consumer(prefix, work):
    source = pathlib.Path(options.source) / "tests/install/consumer"
    consumer = build_project(source, prefix, work / "consumer") / "consumer"

    # The same program through pkg-config, with the flags the installed vantrpc.pc gives.
    env = dict(os.environ, PKG_CONFIG_PATH=str(prefix / options.libdir / "pkgconfig"))
    pc = run(["pkg-config", "--cflags", "--libs", "vantrpc"], env=env).stdout.split()
    include_flag = f"-I{(prefix / options.includedir / 'vantrpc').resolve()}"
    check(any(os.path.normpath(flag) == include_flag for flag in pc),
          f"pkg-config gives {pc}, not {include_flag}")
    pc_consumer = work / "consumer-pc"
    run([options.cxx, "-std=c++20", *cxx_flags, source / "main.cpp", "-o", pc_consumer, *pc])

    bin_dir = prefix / "bin"
    for program in PROGRAMS:
        check((bin_dir / program).is_file(), f"{program} is not installed")
    with Emulator(bin_dir / "dovranex-server", "--encryption", "tetRijndael", "--compress") as emulator:
        for program, command, sealed in ((consumer, "faderstart 1", []), (consumer, "cue next", ["sealed"]),
                                         (pc_consumer, "fader stop", [])):
            out = run([program, emulator.url, command, *sealed]).stdout
            check(out == "ExecuteCommand: True\n", f"{program.name} {command!r}: {out!r}")
            check(emulator.read_line() == command, f"the emulator did not receive {command!r}")
        check_programs(bin_dir, emulator)


def unused_url():
    """A URL of 127.0.0.1 where nothing listens."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{probe.getsockname()[1]}/BIN"


def check_examples(prefix, work):
    examples = pathlib.Path(options.source) / "examples"
    command_client = build_project(examples / "command_client", prefix, work / "command_client") / "command_client"
    clips = build_project(examples / "clip_archive", prefix, work / "clip_archive")

    with Emulator(prefix / "bin/dovranex-server") as emulator:
        out = run([command_client, emulator.url, "faderstart 4"]).stdout
        check(out == "True\n", f"command_client printed {out!r}")
        check(emulator.read_line() == "faderstart 4", "the emulator did not receive command_client's command")

    key = "00112233445566778899AABBCCDDEEFF"
    described = "Evening news on channel 2: 750 frames, markers at 0, 250, 700\n"
    with Server([clips / "clip_server", key]) as server:
        for urls in ([server.url], [unused_url(), server.url]):
            out = run([clips / "clip_client", key, "Evening news", *urls]).stdout
            check(out == described, f"clip_client {urls}: {out!r}")
        out = run([clips / "clip_client", key, "", server.url], expect=1).stdout
        check(out == "Error: EROUnregisteredServeException: An exception was raised on the server: "
                     "A clip needs a title\n", f"a clip without title: {out!r}")
        out = run([clips / "clip_client", "FFEEDDCCBBAA99887766554433221100", "Evening news", server.url],
                  expect=1).stdout
        check(out.startswith("Error: ") and out.count("\n") == 1, f"the wrong key: {out!r}")

    # The same server through pkg-config, with the flags the installed vantrpc-server.pc gives.
    env = dict(os.environ, PKG_CONFIG_PATH=str(prefix / options.libdir / "pkgconfig"))
    pc = run(["pkg-config", "--cflags", "--libs", "vantrpc-server"], env=env).stdout.split()
    pc_server = work / "clip-server-pc"
    source = examples / "clip_archive"
    run([options.cxx, "-std=c++20", *cxx_flags, source / "server.cpp", source / "clip_archive_intf.cpp",
         "-o", pc_server, *pc])
    with Server([pc_server, key]) as server:
        out = run([clips / "clip_client", key, "Evening news", server.url]).stdout
        check(out == described, f"clip_client against the pkg-config build: {out!r}")
    print("examples built and answered")


def test():
    with tempfile.TemporaryDirectory(prefix="vantrpc-install-") as temp:
        work = pathlib.Path(temp)
        prefix = install(work / "prefix")
        if options.mode == "headers":
            check_headers(prefix)
        elif options.mode == "examples":
            check_examples(prefix, work)
        else:
            check_consumer(prefix, work)


main(test)
