#!/usr/bin/env python3
"""Every fenced snippet of the programmers' guide is a piece of an example: its lines appear, in
order and together, in one file under examples/ (indentation aside, as long as it is the same for
the whole piece). A guide that drifts from the code it shows fails here."""
import argparse
import pathlib
import re
import textwrap

from install_support import check, main

arguments = argparse.ArgumentParser()
arguments.add_argument("--guide", required=True)
arguments.add_argument("--examples", required=True)
options = arguments.parse_args()

FENCE = re.compile(r"^```(\w*)\n(.*?)^```$", re.MULTILINE | re.DOTALL)


def windows(lines, size):
    for start in range(len(lines) - size + 1):
        yield textwrap.dedent("\n".join(lines[start:start + size]))


def test():
    guide = pathlib.Path(options.guide).read_text()
    sources = {path: path.read_text().splitlines()
               for path in sorted(pathlib.Path(options.examples).rglob("*")) if path.is_file()}
    snippets = FENCE.findall(guide)
    check(snippets, f"no snippets in {options.guide}")
    missing = []
    for language, body in snippets:
        snippet = textwrap.dedent(body).rstrip("\n")
        size = snippet.count("\n") + 1
        if not any(snippet in windows(lines, size) for lines in sources.values()):
            missing.append(f"```{language}\n{snippet}\n```")
    check(not missing, "snippets of the guide found in no example:\n" + "\n".join(missing))
    print(f"{len(snippets)} snippets, each a piece of an example")


main(test)
