#!/usr/bin/env python3
"""Builds the Debian packages with CPack and checks what they hold and what they declare, then
unpacks them into a throwaway root and runs the programs from there against each other."""
import argparse
import os
import pathlib
import re
import tempfile

from install_support import Emulator, check, main, run

arguments = argparse.ArgumentParser()
arguments.add_argument("--build", required=True)
arguments.add_argument("--cpack", required=True)
arguments.add_argument("--cmake", required=True)
arguments.add_argument("--source", required=True)
arguments.add_argument("--version", required=True)
options = arguments.parse_args()

PROGRAMS = ("DovranexCommand", "dovranex-server", "dovranex-crypt")
FRAMEWORK_LIBRARIES = ("runtime", "core", "serialization", "compression", "messages", "crypto_formats",
                       "crypto_hashes", "crypto_ciphers", "crypto_envelope", "http", "transport",
                       "dovranex_intf", "client", "server")
# The shared libraries the programs may link, and the Debian package that brings each.
RUNTIME_PACKAGES = {"libcurl.so.4": "libcurl4", "libz.so.1": "zlib1g", "libssl.so.3": "libssl3",
                    "libcrypto.so.3": "libssl3"}


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.strip()


def depends(deb):
    """Package names of the Depends field, alternatives included, versions dropped."""
    text = field(deb, "Depends")
    return {re.sub(r"[\s(:].*", "", alternative.strip())
            for entry in text.split(",") if entry.strip() for alternative in entry.split("|")}


def contents(deb):
    listing = run(["dpkg-deb", "--contents", deb]).stdout.splitlines()
    return {line.split()[5].lstrip(".") for line in listing if not line.startswith("d")}


def needed_libraries(program):
    dynamic = run(["readelf", "--dynamic", program]).stdout
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic))


def check_programs_package(deb, root):
    files = contents(deb)
    for program in PROGRAMS:
        check(f"/usr/bin/{program}" in files, f"{deb.name} lacks /usr/bin/{program}: {sorted(files)}")
        check(f"/usr/share/man/man1/{program}.1.gz" in files, f"{deb.name} lacks the man page of {program}")
    strays = [f for f in files if f.startswith(("/usr/include", "/usr/lib"))]
    check(not strays, f"{deb.name} holds development files: {strays}")

    declared = depends(deb)
    for program in PROGRAMS:
        for library in needed_libraries(root / "usr/bin" / program):
            package = RUNTIME_PACKAGES.get(library)
            check(package is None or package in declared,
                  f"{program} links {library}, but {deb.name} does not depend on {package}: {declared}")
    for package in ("libcurl4", "zlib1g"):
        check(package in declared, f"{deb.name} does not depend on {package}: {declared}")
    # libcurl is loaded when an exchange needs it: a plain call must not pay for it at start.
    linked = needed_libraries(root / "usr/bin/DovranexCommand")
    check("libcurl.so.4" not in linked, f"DovranexCommand links libcurl: {sorted(linked)}")
    check(not any(p.endswith("-dev") for p in declared), f"{deb.name} depends on development packages: {declared}")


def check_development_package(deb):
    files = contents(deb)
    libdir = next((f.rsplit("/", 1)[0] for f in files if f.endswith("/libvantrpc_client.a")), None)
    check(libdir is not None, f"{deb.name} lacks libvantrpc_client.a: {sorted(files)}")
    expected = [f"{libdir}/libvantrpc_{name}.a" for name in FRAMEWORK_LIBRARIES] + [
        "/usr/include/vantrpc/client/dovranex_intf.h",
        "/usr/include/vantrpc/transport/http_channel.h",
        "/usr/include/vantrpc/server/service_http_server.h",
        "/usr/share/vantrpc/model/dovranex_intf.cpp",
        f"{libdir}/cmake/VantRPC/VantRPCConfig.cmake",
        f"{libdir}/cmake/VantRPC/VantRPCConfigVersion.cmake",
        f"{libdir}/cmake/VantRPC/VantRPCTargets.cmake",
        f"{libdir}/pkgconfig/vantrpc.pc",
        f"{libdir}/pkgconfig/vantrpc-server.pc",
    ]
    missing = [f for f in expected if f not in files]
    check(not missing, f"{deb.name} lacks {missing}")
    check(not any(f.startswith("/usr/bin") for f in files), f"{deb.name} holds programs")
    declared = depends(deb)
    for package in ("libcurl4-openssl-dev", "zlib1g-dev", "libssl-dev", "libcpp-httplib-dev"):
        check(package in declared, f"{deb.name} does not depend on {package}: {declared}")
    return libdir


def test():
    with tempfile.TemporaryDirectory(prefix="vantrpc-deb-") as temp:
        work = pathlib.Path(temp)
        run([options.cpack, "-G", "DEB", "--config", pathlib.Path(options.build) / "CPackConfig.cmake",
             "-B", work / "packages"], timeout=600)
        debs = {field(deb, "Package"): deb for deb in (work / "packages").glob("*.deb")}
        check(set(debs) == {"dovranex-command", "libvantrpc-dev"}, f"packages built: {sorted(debs)}")
        for name, deb in debs.items():
            check(field(deb, "Version") == options.version, f"{name}: version {field(deb, 'Version')}")
            check(field(deb, "Architecture") == run(["dpkg", "--print-architecture"]).stdout.strip(),
                  f"{name}: architecture {field(deb, 'Architecture')}")

        # A throwaway root stands in for a fresh machine's file system.
        root = work / "root"
        for deb in debs.values():
            run(["dpkg-deb", "--extract", deb, root])
        check_programs_package(debs["dovranex-command"], root)
        libdir = check_development_package(debs["libvantrpc-dev"])

        bin_dir = root / "usr/bin"
        with Emulator(bin_dir / "dovranex-server") as emulator:
            result = run([bin_dir / "DovranexCommand", emulator.url, "faderstart", "1"])
            check(result.stdout == "", f"DovranexCommand printed {result.stdout!r}")
            check(emulator.read_line() == "faderstart 1", "the emulator did not receive the command")
        usage = run([bin_dir / "DovranexCommand"]).stdout
        check(usage.startswith("usage: "), f"usage text: {usage!r}")

        # The packaged CMake and pkg-config files find the package wherever its tree lies.
        env = dict(os.environ, PKG_CONFIG_PATH=str(root / libdir.lstrip("/") / "pkgconfig"))
        include = run(["pkg-config", "--variable=includedir", "vantrpc"], env=env).stdout.strip()
        check(os.path.realpath(include) == str((root / "usr/include/vantrpc").resolve()),
              f"pkg-config includedir {include}")
        run([options.cmake, "-S", pathlib.Path(options.source) / "tests/install/consumer", "-B", work / "consumer",
             f"-DCMAKE_PREFIX_PATH={root / 'usr'}", "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"])
        cache = (work / "consumer/CMakeCache.txt").read_text()
        found = re.search(r"^VantRPC_DIR:PATH=(.*)$", cache, re.M)
        check(found and pathlib.Path(found.group(1)).resolve().is_relative_to(root.resolve()),
              f"find_package found {found and found.group(1)}, not the unpacked package")


main(test)
