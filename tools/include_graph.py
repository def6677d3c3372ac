#!/usr/bin/env python3
"""Prints the folder-to-folder includes of src/ and checks them against the layering.

Each line is `from -> to (n)`: n files of src/<from> include a header of src/<to>. A folder
may include its own headers and those of the folders below it; an include that runs against
the order below is printed as an error and the script exits with status 1. It also fails on
a hook-entry byte offset written as a number outside output/hook_entry.h (an entry is read
and written through that header's named offsets only), and on machine-specific vector code
outside runtime/simd.h (its portable versions are what QUILLMAP_PORTABLE builds).

    python3 tools/include_graph.py [PROJECT_DIR]
    python3 tools/include_graph.py --self-test   (the checks catch what they are for)
"""
import contextlib
import io
import pathlib
import re
import sys
import tempfile

# Lowest first: a folder may include only folders of a lower rank (or of its own).
LAYERS = [
    ["runtime"],
    ["scan", "format", "diagnostics"],
    ["output"],
    ["structure"],
    ["hooks", "layout"],
    ["data"],
    ["driver"],
]
RANK = {folder: rank for rank, group in enumerate(LAYERS) for folder in group}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
# In a file that reads or writes hook entries: a byte reached by a number from the start of an
# entry or of the table (`p[13]`, `entry + 12`, `table_ + 8`), or an offset of its own
# (`constexpr std::size_t kTypeByte = 13`). The named offsets live in output/hook_entry.h and
# output/hook_table.h.
INTRINSICS = re.compile(r'\b_mm_\w+|\b__m128i\b|#\s*include\s*<\w*intrin\.h>|\b__SSE\w*')
ENTRY_USER = re.compile(r'#\s*include\s+"output/hook_(entry|table)\.h"')
ENTRY_OFFSET = re.compile(
    r'\b(entry|first|begin|table_?)\s*(\+\s*\d+\b|\[\s*\d+\s*\])|\b(p|q|e)\s*\[\s*\d+\s*\]'
    r'|constexpr\s+(std::)?size_t\s+k\w*(Byte|Offset|At)\s*=\s*\d+')


def check(root):
    src = root / "src"
    edges = {}
    errors = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        for target in sorted(set(INCLUDE.findall(text))):
            if target == folder:
                continue
            edges.setdefault((folder, target), set()).add(path.name)
            if folder not in RANK or target not in RANK:
                errors.append(f"{path.relative_to(root)}: folder {folder if folder not in RANK else target} has no place in the layering")
            elif RANK[target] > RANK[folder]:
                errors.append(f"{path.relative_to(root)}: {folder} includes {target}, which lies above it")
        if path.name not in ("hook_entry.h", "hook_table.h") and ENTRY_USER.search(text):
            for n, line in enumerate(text.splitlines(), 1):
                if ENTRY_OFFSET.search(line):
                    errors.append(f"{path.relative_to(root)}:{n}: a hook-entry offset written as a number: {line.strip()}")
        if path.relative_to(src).as_posix() != "runtime/simd.h":
            for n, line in enumerate(text.splitlines(), 1):
                if INTRINSICS.search(line):
                    errors.append(f"{path.relative_to(root)}:{n}: vector code outside runtime/simd.h: {line.strip()}")
    print("layering, lowest first: " + " < ".join(", ".join(g) for g in LAYERS))
    for (a, b), files in sorted(edges.items(), key=lambda e: (-RANK.get(e[0][0], 99), e[0][0], RANK.get(e[0][1], 99), e[0][1])):
        print(f"{a:>11} -> {b:<11} ({len(files)})")
    for e in errors:
        print("error: " + e, file=sys.stderr)
    return errors


def self_test():
    """A small tree with one fault of each kind, and one clean file: each fault is reported."""
    files = {
        "runtime/clean.h": '#include "runtime/other.h"\n',
        "runtime/up.cpp": '#include "driver/run.h"\n',
        "layout/offset.cpp": '#include "output/hook_table.h"\nchar t = p[13];\n',
        "scan/vector.cpp": "#include <emmintrin.h>\n",
    }
    with tempfile.TemporaryDirectory() as d:
        for name, text in files.items():
            path = pathlib.Path(d, "src", name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
            errors = check(pathlib.Path(d))
    wanted = ["runtime/up.cpp: runtime includes driver", "layout/offset.cpp:2:", "scan/vector.cpp:1:"]
    missed = [w for w in wanted if not any(w in e for e in errors)]
    for w in missed:
        print("self-test: not caught: " + w, file=sys.stderr)
    if len(errors) != len(wanted):
        print(f"self-test: {len(errors)} errors for {len(wanted)} faults: {errors}", file=sys.stderr)
    return 1 if missed or len(errors) != len(wanted) else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    return 1 if check(root) else 0


if __name__ == "__main__":
    sys.exit(main())
