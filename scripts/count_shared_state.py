#!/usr/bin/env python3
"""Counts the program-wide state and its readers, for comparing one tree with another.

  scripts/count_shared_state.py [source-root]   (default: src)

1. Mutable namespace-scope variables: names declared `extern` in headers (program-wide)
   and file-local ones (namespace-scope definitions in .cpp files that are not const and
   not declared extern anywhere), per file.
2. Uses of the names core/records.h declares at namespace scope (variables, types,
   constants, functions), outside core/, per top folder.
3. Copies of a few exchanges, found by the text each copy cannot do without.
Comments and string literals are left out before counting.
"""
import re
import sys
from collections import Counter
from pathlib import Path

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else "src")
IDENT = re.compile(r"[A-Za-z_]\w*")
SKIP_START = ("const ", "constexpr ", "using ", "typedef ", "struct ", "class ", "enum ",
              "template", "namespace", "return", "extern \"C\"", "static_assert", "friend ",
              "inline constexpr", "static constexpr", "static const ", "#")


def strip(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    return re.sub(r"^\s*#[^\n]*(\\\n[^\n]*)*", "", text, flags=re.M)


def statements_at_namespace_scope(text):
    """Top-level statements (outside any function, class or initialiser braces)."""
    out, depth_kinds, cur = [], [], ""
    i = 0
    while i < len(text):
        c = text[i]
        if c == "{":
            head = cur.strip()
            is_ns = bool(re.match(r"^(inline\s+)?namespace\b", head)) or head.startswith('extern "C"')
            if all(depth_kinds) and not is_ns and "=" in head and "(" not in head.split("=")[0]:
                # a brace initialiser of a variable: keep it in the statement
                j, d = i, 0
                while j < len(text):
                    if text[j] == "{":
                        d += 1
                    elif text[j] == "}":
                        d -= 1
                        if d == 0:
                            break
                    j += 1
                cur += text[i:j + 1]
                i = j + 1
                continue
            if all(depth_kinds) and not is_ns:
                out.append(("block", head))
            depth_kinds.append(is_ns)
            cur = ""
        elif c == "}":
            if depth_kinds:
                depth_kinds.pop()
            cur = ""
        elif c == ";":
            if all(depth_kinds):
                out.append(("stmt", cur.strip()))
            cur = ""
        else:
            cur += c
        i += 1
    return out


def declared_names(stmt):
    """Variable names of one declaration statement, or [] when it declares none."""
    s = " ".join(stmt.split())
    if not s or s.startswith(SKIP_START) or s.startswith("static_assert"):
        return []
    if s.startswith("static "):
        s = s[len("static "):]
        if s.startswith(("const ", "constexpr ")):
            return []
    if s.startswith("extern "):
        s = s[len("extern "):]
    # drop initialisers and array bounds
    s = re.sub(r"=[^,]*(\{[^}]*\})?", "", s)
    s = re.sub(r"\[[^\]]*\]", "", s)
    s = re.sub(r"<[^<>]*(<[^<>]*>[^<>]*)*>", "", s)
    if "(" in s or "operator" in s:
        return []  # a function
    parts = s.split(",")
    first = parts[0].split()
    if len(first) < 2:
        return []
    names = [first[-1].lstrip("*&")]
    for p in parts[1:]:
        toks = p.split()
        if toks:
            names.append(toks[-1].lstrip("*&"))
    return [n for n in names if IDENT.fullmatch(n)]


def main():
    files = sorted(p for p in ROOT.rglob("*") if p.suffix in (".h", ".cpp"))
    texts = {p: strip(p.read_text(encoding="utf-8", errors="replace")) for p in files}

    exported = {}
    for p in files:
        if p.suffix != ".h":
            continue
        names = []
        for kind, st in statements_at_namespace_scope(texts[p]):
            if kind == "stmt" and " ".join(st.split()).startswith("extern ") and \
                    not st.startswith('extern "C"'):
                names += declared_names(st)
        if names:
            exported[p] = names
    exported_names = {n for ns in exported.values() for n in ns}

    local = Counter()
    for p in files:
        if p.suffix != ".cpp":
            continue
        for kind, st in statements_at_namespace_scope(texts[p]):
            if kind != "stmt":
                continue
            for n in declared_names(st):
                if n not in exported_names:
                    local[str(p.relative_to(ROOT))] += 1

    print("1. mutable namespace-scope variables")
    for p, names in sorted(exported.items()):
        print(f"   exported  {len(names):4d}  {p.relative_to(ROOT)}")
    print(f"   exported total {len(exported_names)}")
    for f, n in sorted(local.items()):
        print(f"   file-local {n:3d}  {f}")
    print(f"   file-local total {sum(local.values())}")

    records_h = ROOT / "core" / "records.h"
    record_names = set()
    rt = texts[records_h]
    for kind, st in statements_at_namespace_scope(rt):
        s = " ".join(st.split())
        if kind == "block":
            m = re.match(r"^(struct|class|enum( class)?)\s+(\w+)", s)
            if m:
                record_names.add(m.group(3))
            continue
        record_names.update(declared_names(st))
        m = re.match(r"^(inline\s+)?constexpr\s+[\w:]+\s+(\w+)", s)
        if m:
            record_names.add(m.group(2))
        m = re.match(r"^[\w:<>]+\s+(\w+)\s*\(", s)
        if m:
            record_names.add(m.group(1))
    for kind, st in statements_at_namespace_scope(rt):  # functions with a body
        if kind == "block":
            m = re.match(r"^[\w:<>]+\s+(\w+)\s*\(", " ".join(st.split()))
            if m:
                record_names.add(m.group(1))
    per_folder, per_file = Counter(), Counter()
    for p in files:
        rel = p.relative_to(ROOT)
        if rel.parts[0] == "core":
            continue
        n = sum(1 for t in IDENT.findall(texts[p]) if t in record_names)
        if n:
            per_folder[rel.parts[0]] += n
            per_file[str(rel)] += 1
    print(f"2. uses of the {len(record_names)} core/records.h names outside core/: "
          f"{sum(per_folder.values())} in {len(per_file)} files")
    for folder, n in per_folder.most_common():
        print(f"   {folder:10s} {n}")

    def where(pattern):
        rx = re.compile(pattern)
        return sorted(str(p.relative_to(ROOT)) for p in files if rx.search(texts[p]))

    print("3. copies of each exchange (files holding one)")
    probes = {
        "sample to recorder line (the eight columns taken from variables)":
            r"umValA\s*,\s*umValB\s*,\s*umValue\s*,\s*edcntA",
        "recorder-values request sent":
            r"(FillTxBuf|EncodeFrame|StartTransact|Transact)\s*\(\s*"
            r"(Command::RecorderValues|kRecordRequest|"
            r"Code\(Command::RecorderValues\))",
        "baud-rate change (command 190 put together)":
            r"(FillTxBuf|EncodeFrame)\s*\(\s*(Command::ChangeBaudRate|190)",
        "atomic file replace (rename over the old file)":
            r"(std::rename|::rename|\brename)\s*\(",
    }
    for what, rx in probes.items():
        w = where(rx)
        print(f"   {len(w)}  {what}: {', '.join(w)}")


if __name__ == "__main__":
    main()
