#!/usr/bin/env python3
"""The README's kvex examples are the program's real output.

Runs every `$ ` command of the README's "Command-line tool `kvex`" section in a shell,
with this build's kvex first on the search path, in a scratch folder with no settings
file, and compares what it prints (standard output and error, as a terminal shows them)
with the lines that follow the command in the README. Numbers with a decimal point and
UTC times differ from run to run and are compared by their form only. The devices that
`kvex ports` finds belong to the machine: its /dev/ rows are left out on both sides.
A block that follows a "<!-- ... not run by the test -->" note is skipped.

Usage: readme_examples_test.py README.md KVEX
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SECTION = "## Command-line tool `kvex`"
SKIP_NOTE = re.compile(r"<!--.*not run by the test.*-->")
UTC = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")
DECIMAL = re.compile(r"\d+\.(\d+)")


def blocks(readme):
    """(commands with their expected lines) of each checked block of the section."""
    text = open(readme, encoding="utf-8").read()
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    lines = text[start:end if end >= 0 else len(text)].split("\n")
    found, current, skip = [], None, False
    for line in lines:
        if line.startswith("    "):
            body = line[4:]
            if body.startswith("$ "):
                if current is None:
                    current = []
                    if not skip:
                        found.append(current)
                current.append((body[2:], []))
            elif current is not None:
                current[-1][1].append(body)
            continue
        if current is not None:
            current, skip = None, False
        if SKIP_NOTE.search(line):
            skip = True
    return found


def form(line):
    line = UTC.sub("<utc>", line)
    return DECIMAL.sub(lambda m: "<n." + "d" * len(m.group(1)) + ">", line)


def main():
    readme, kvex = sys.argv[1], sys.argv[2]
    checked = blocks(readme)
    if not checked:
        print("FAIL: no examples found in the README")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory(prefix="kvex-readme-") as work:
        # A copy of the program: its settings file would be the one beside it.
        os.mkdir(os.path.join(work, "bin"))
        shutil.copy(kvex, os.path.join(work, "bin", "kvex"))
        env = dict(os.environ, PATH=os.path.join(work, "bin") + os.pathsep + os.environ["PATH"])
        for block in checked:
            for command, expected in block:
                run = subprocess.run(["bash", "-c", command], cwd=work, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     timeout=60)
                got = run.stdout.decode("utf-8", "replace").split("\n")
                if got and got[-1] == "":
                    got.pop()
                want = list(expected)
                if command.split()[:2] == ["kvex", "ports"]:
                    got = [l for l in got if not l.startswith("/dev/")]
                    want = [l for l in want if not l.startswith("/dev/")]
                if run.returncode != 0:
                    print(f"FAIL: '{command}' ended with code {run.returncode}")
                    failures += 1
                if [form(l) for l in got] != [form(l) for l in want]:
                    print(f"FAIL: '{command}' prints:")
                    print("\n".join("    " + l for l in got))
                    print("  where the README shows:")
                    print("\n".join("    " + l for l in want))
                    failures += 1
    count = sum(len(b) for b in checked)
    if failures:
        print(f"{failures} of {count} README commands differ")
        return 1
    print(f"{count} README commands print what the README shows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
