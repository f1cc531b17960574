#!/usr/bin/env python3
"""Fails when a source file includes from a layer its folder's README does not allow.

Each layer folder (a folder of src/, a provider folder of src/platform/, sensor/) has a
README.md with a line "May depend on: `a`, `b`, ...". A quoted include "x/..." belongs to
the layer whose folder is the longest prefix of its path; a file may include from its own
layer and from the layers its README names, nothing else. Quoted includes without a
folder must name a header beside the including file. Outside the platform, only a layer
whose README says "Installs the platform provider." may include the whole provider
interface "platform/platform.h"; the others include the role headers they use.

Some arrows are refused whatever a README says (NEVER below): the measurement rules use
no platform, the command-line tool and the publisher never a face, one face never the
other, and nothing below the faces reaches up into one. A README that names such a layer
is refused as well. Below the faces nothing draws or opens a dialog: the platform's
panel and dialog roles are the faces' (and the station's start-up).

System calls go through the platform's roles: outside src/platform/, a source file of
src/ includes no POSIX or Windows system header and calls no POSIX function (`fsync`,
`lstat`, `readlink`, `mkstemp`, `::open`, `::write`, ...), so that every layer builds
on both systems. The programs' tests and benchmarks (tests/, bench/) and the Linux
simulator program (sensor/sim/) are not part of the Windows build and are not checked.

    scripts/check_layers.py [--root DIR]    (DIR: the source tree, default: this tree)
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ALLOWED = re.compile(r"May depend on:(.*?)(?:\.\s|\.\Z|\n\s*\n|\Z)", re.S)
NAME = re.compile(r"`([a-z][a-z0-9_/]*)`")
WHOLE_PLATFORM = "platform/platform.h"
SYSTEM_HEADER = re.compile(
    r'^\s*#\s*include\s+<((?:sys|arpa|netinet|net)/[^>]+|unistd\.h|fcntl\.h|termios\.h|poll\.h|'
    r'dirent\.h|pwd\.h|grp\.h|signal\.h|spawn\.h|dlfcn\.h|pthread\.h|netdb\.h|libgen\.h|'
    r'glob\.h|syslog\.h|io\.h|direct\.h|windows\.h|winsock2\.h|ws2tcpip\.h)>', re.M)
# Names only POSIX has: a call of one, unless it is a member's (x.name( x->name().
POSIX_ONLY = (
    "fsync|fdatasync|lstat|fstat|fstatat|readlink|realpath|mkstemp|mkdtemp|mkfifo|fchmod|"
    "fchown|chown|ftruncate|truncate|unlink|unlinkat|symlink|isatty|ttyname|fcntl|ioctl|ppoll|"
    "sigaction|sigemptyset|sigprocmask|opendir|readdir|closedir|gethostname|localtime_r|"
    "gmtime_r|tcgetattr|tcsetattr|tcflush|tcdrain|cfmakeraw|cfsetispeed|cfsetospeed|flock|"
    "posix_spawn|posix_spawnp|waitpid|socketpair|getuid|geteuid|getpwuid|fdopen|fileno|"
    "popen|pclose|usleep|nanosleep|setenv|unsetenv|dup2|pread|pwrite|lseek|openat|prctl")
# Names a class may have as well: a POSIX call only when written with the global "::".
POSIX_GLOBAL = "open|close|read|write|stat|access|kill|poll|select|pipe|dup|fork|signal|sleep"
POSIX_CALL = re.compile(r"(?:(?<![\w.>:])(?:::)?(?:%s)|(?<![\w:])::(?:%s))\s*\(" %
                        (POSIX_ONLY, POSIX_GLOBAL))
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"", re.S)
INSTALLS_PROVIDER = "Installs the platform provider."
BELOW_FACES = ("platform", "models", "core", "measure", "files", "link", "report", "publish",
               "cli", "sensor")
# (a layer or its folder's prefix, a layer it may never include, why)
NEVER = [("measure", "platform", "the measurement rules are pure"),
         ("faces/desktop", "faces/touch", "one face never includes the other"),
         ("faces/touch", "faces/desktop", "one face never includes the other")]
NEVER += [(below, "faces", "nothing below the faces reaches a face") for below in BELOW_FACES]
FACE_ROLES = ("platform/platform_panels.h", "platform/platform_dialogs.h")


def layers(root):
    """Layer name ('link', 'platform/qt', 'sensor') -> folder."""
    found = {}
    for readme in sorted(root.glob("src/**/README.md")) + [root / "sensor" / "README.md"]:
        if readme.exists():
            folder = readme.parent
            base = root / "src" if folder.is_relative_to(root / "src") else root
            found[folder.relative_to(base).as_posix()] = folder
    return found


def allowed_by(readme):
    match = ALLOWED.search(readme.read_text(encoding="utf-8"))
    if not match:
        return None
    return set(NAME.findall(match.group(1)))


def layer_of(include, names):
    parts = include.split("/")
    for n in range(len(parts) - 1, 0, -1):
        prefix = "/".join(parts[:n])
        if prefix in names:
            return prefix
    return None


def within(layer, prefix):
    return layer == prefix or layer.startswith(prefix + "/")


def never_allowed(name, target):
    """Why `name` may never include from `target`, or None."""
    for source, forbidden, why in NEVER:
        if within(name, source) and within(target, forbidden):
            return why
    return None


def system_calls(root):
    """POSIX and Windows system calls outside src/platform/."""
    problems = []
    platform = root / "src" / "platform"
    for source in sorted(list((root / "src").rglob("*.cpp")) + list((root / "src").rglob("*.h"))):
        if source.is_relative_to(platform):
            continue
        text = source.read_text(encoding="utf-8", errors="replace")
        for header in SYSTEM_HEADER.findall(text):
            problems.append(f"{source}: includes <{header}>; system calls belong to the "
                            f"platform's roles (src/platform/)")
        code = COMMENT.sub(lambda m: "" if m.group(0).startswith("/") else '""', text)
        for call in sorted(set(m.group(0).rstrip("( \t") for m in POSIX_CALL.finditer(code))):
            problems.append(f"{source}: calls the POSIX function {call}(); use the platform's "
                            f"system role (platform/platform_system.h)")
    return problems


def check(root):
    names = layers(root)
    problems = system_calls(root)
    # Every folder of src/ that holds code is a layer and says what it may use.
    for folder in sorted(p for p in (root / "src").iterdir() if p.is_dir()):
        if any(folder.glob("*.cpp")) or any(folder.glob("*.h")):
            if not (folder / "README.md").exists():
                problems.append(f"{folder}: code without a README.md saying what it may use")
    for name, folder in sorted(names.items()):
        allowed = allowed_by(folder / "README.md")
        if allowed is None:
            problems.append(f"{folder / 'README.md'}: no 'May depend on:' line")
            continue
        readme_text = (folder / "README.md").read_text(encoding="utf-8")
        whole_ok = name.startswith("platform") or INSTALLS_PROVIDER in readme_text
        unknown = allowed - set(names)
        for u in sorted(unknown):
            problems.append(f"{folder / 'README.md'}: unknown layer `{u}`")
        for a in sorted(allowed):
            why = never_allowed(name, a)
            if why:
                problems.append(f"{folder / 'README.md'}: allows `{a}`, which `{name}` may "
                                f"never use ({why})")
        for source in sorted(list(folder.glob("*.cpp")) + list(folder.glob("*.h")) +
                             list(folder.glob("*/*.cpp")) + list(folder.glob("*/*.h"))):
            # A sub-folder that is a layer of its own is checked on its own.
            if source.parent != folder and (source.parent / "README.md").exists():
                continue
            text = source.read_text(encoding="utf-8", errors="replace")
            for include in INCLUDE.findall(text):
                if "/" not in include:
                    if not ((source.parent / include).exists() or (folder / include).exists()):
                        problems.append(f"{source}: \"{include}\" is not in its own layer")
                    continue
                target = layer_of(include, names)
                if include in FACE_ROLES and any(within(name, b) for b in BELOW_FACES
                                                 if b != "platform"):
                    problems.append(f"{source}: includes \"{include}\"; below the faces "
                                    f"nothing draws or opens a dialog")
                    continue
                if include == WHOLE_PLATFORM and target in allowed and not whole_ok:
                    problems.append(f"{source}: includes the whole \"{include}\"; "
                                    f"include the platform role headers it uses")
                    continue
                why = never_allowed(name, target) if target else None
                if why:
                    problems.append(f"{source}: includes \"{include}\" from `{target}`, "
                                    f"which `{name}` may never use ({why})")
                    continue
                if target is None or target == name or target in allowed:
                    continue
                problems.append(f"{source}: includes \"{include}\" from `{target}`, "
                                f"which {folder.relative_to(root)}/README.md does not allow")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent,
                        type=pathlib.Path)
    root = parser.parse_args().root.resolve()
    problems = check(root)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"layer check: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    print(f"layer check: {len(layers(root))} layers, every include allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
