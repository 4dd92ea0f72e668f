#!/usr/bin/env python3
"""The man pages render without a warning and document what the programs really accept: every
option of dovranex-server and every command of dovranex-crypt (with its options) that --help
shows, and nothing that it does not; the selftest example is what the program prints."""
import argparse
import pathlib
import re

from install_support import check, main, run

arguments = argparse.ArgumentParser()
arguments.add_argument("--man", required=True)
arguments.add_argument("--client", required=True)
arguments.add_argument("--server", required=True)
arguments.add_argument("--crypt", required=True)
options = arguments.parse_args()
man = pathlib.Path(options.man)


def section(page, title):
    """The roff source of one .SH section."""
    text = (man / page).read_text()
    found = re.search(rf'^\.SH "?{title}"?\n(.*?)(?=^\.SH |\Z)', text, re.M | re.S)
    check(found, f"{page} has no {title} section")
    return found.group(1)


def plain(roff):
    """Roff text with font changes and escapes taken out, enough to search for words."""
    roff = re.sub(r"\\f[BIRP]", "", roff)
    return roff.replace("\\-", "-").replace('"', "")


def tagged_options(roff):
    """The first word of each .TP item: the options a section documents."""
    return {plain(m).split()[0] for m in re.findall(r"^\.TP\n\.\w+ (.*)$", roff, re.M)}


def test():
    for page in ("DovranexCommand.1", "dovranex-server.1", "dovranex-crypt.1"):
        result = run(["groff", "-man", "-ww", "-z", "-Tutf8", man / page])
        check(result.stderr == "", f"{page}: {result.stderr}")

    usage = run([options.client]).stdout
    default_url = re.search(r"The default URL is (\S+)", usage)
    check(default_url and default_url.group(1) in plain(section("DovranexCommand.1", "DESCRIPTION")),
          "DovranexCommand.1 does not give the usage text's default address")
    for option in ("--help", "-h"):
        check(run([options.client, option]).stdout == usage, f"DovranexCommand {option} does not print the usage text")
    in_page = tagged_options(section("DovranexCommand.1", "OPTIONS"))
    check(in_page == {"--help", "--version"}, f"DovranexCommand.1 options: {sorted(in_page)}")
    check(re.search(r"^\.TP\n\.BR \\-\\-help \", \" \\-h$", section("DovranexCommand.1", "OPTIONS"), re.M),
          "DovranexCommand.1 does not document -h beside --help")
    version = run([options.client, "--version"]).stdout
    title = re.search(r'^\.TH .* "(DovranexCommand [^"]+)"', (man / "DovranexCommand.1").read_text(), re.M)
    check(title and version == title.group(1) + "\n",  # read as text: CR LF is a line end
          f"DovranexCommand --version prints {version!r}, the man page's title names {title and title.group(1)!r}")

    server_help = run([options.server, "--help"]).stdout
    in_help = set(re.findall(r"^\s+(--[a-z-]+)", server_help, re.M))
    in_page = tagged_options(section("dovranex-server.1", "OPTIONS"))
    check(in_help == in_page, f"dovranex-server options: --help {sorted(in_help)}, man page {sorted(in_page)}")
    synopsis = plain(section("dovranex-server.1", "SYNOPSIS"))
    check(all(option in synopsis for option in in_help), f"dovranex-server.1 synopsis: {synopsis}")

    crypt_help = run([options.crypt, "--help"]).stdout
    commands = set(re.findall(r"^  (\w+) ", crypt_help, re.M))
    check(commands, f"no commands in dovranex-crypt --help: {crypt_help!r}")
    command_section = section("dovranex-crypt.1", "COMMANDS")
    documented = {plain(m).split()[0] for m in re.findall(r"^\.SS (.*)$", command_section, re.M)}
    check(commands == documented, f"dovranex-crypt commands: --help {sorted(commands)}, man page {sorted(documented)}")
    for command in sorted(commands):
        own_options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", run([options.crypt, command, "--help"]).stdout))
        missing = [o for o in own_options
                   if not re.search(rf"(?<![\w-]){o}(?![\w-])", plain(command_section))]
        check(not missing, f"dovranex-crypt.1 does not document {missing} of {command}")
    check({"--help", "--version"} <= tagged_options(section("dovranex-crypt.1", "OPTIONS")),
          "dovranex-crypt.1 does not document --help and --version")

    # The selftest example shows the lines the program really prints first.
    example = re.search(r"^\$ dovranex-crypt selftest \| head -n (\d+)\n((?:[^$.\n].*\n)+)",
                        plain(section("dovranex-crypt.1", "EXAMPLES")), re.M)
    check(example, "dovranex-crypt.1 has no selftest example")
    printed = run([options.crypt, "selftest"]).stdout.splitlines(keepends=True)[:int(example.group(1))]
    check("".join(printed) == example.group(2),
          f"dovranex-crypt.1 selftest example: {example.group(2)!r}, the program prints {''.join(printed)!r}")


main(test)
