#!/usr/bin/env python3
"""Compiles each fuzz harness once more with clang for its diagnostics only
(-fsyntax-only, -Wall -Wextra -Werror): the build is g++'s, and clang warns
about things g++ does not. The harnesses include the product's headers, which
are checked with them; the product's own sources are left to g++, which keeps
CI's cold run inside its CPU budget.

Usage: clang_syntax.py COMPILE_COMMANDS SOURCE_ROOT CLANG CLANGXX JOBS

The sources and their flags are the build's own (compile_commands.json):
every file below SOURCE_ROOT's tests/fuzz/, each once. Code generation, sanitizer and visibility flags are
dropped, and the header g++ precompiled is precompiled again by clang. Prints
each failing file's diagnostics and exits 1 when any file fails."""
import json
import os
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

COMMANDS, ROOT, CLANG, CLANGXX, JOBS = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3], sys.argv[4], int(
    sys.argv[5])


def checked(path):
    rel = os.path.relpath(os.path.realpath(path), ROOT)
    if rel.startswith(".."):
        return False
    return rel.startswith("tests/fuzz/")


def precompiled(header, std, copies, folder):
    """clang's own PCH of a header that g++ precompiled (clang would take the
    .gch beside it, which it cannot read), made once per header and
    standard; a header g++ did not precompile is taken as it is."""
    if not os.path.exists(header + ".gch"):
        return ["-include", header]
    key = (header, std)
    if key not in copies:
        pch = os.path.join(folder, "%d.pch" % len(copies))
        subprocess.run([CLANGXX, std, "-x", "c++-header", header, "-Wno-pragma-system-header-outside-header",
                        "-o", pch], check=True)
        copies[key] = pch
    return ["-include-pch", copies[key]]


def clang_command(entry, copies, folder):
    """The build's command for the entry as a clang syntax check: code
    generation, sanitizer and visibility flags dropped, which change no
    diagnostic and would keep a PCH from serving every source."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    cxx = not entry["file"].endswith(".c")
    std = next((a for a in args if a.startswith("-std=")), "-std=c++20")
    out = [CLANGXX if cxx else CLANG]
    skip = include = False
    # The compiler, and a launcher before it, are replaced.
    first = next((i for i, arg in enumerate(args) if arg.startswith("-")), len(args) - 1)
    for arg in args[first:]:
        if skip:
            skip = False
            continue
        if include:
            include = False
            out += precompiled(os.path.join(entry["directory"], arg), std, copies, folder)
            continue
        if arg == "-include":
            include = True
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD", "-Winvalid-pch", "-fPIC", "-fPIE") or arg.startswith(
                ("-fsanitize", "-fno-sanitize", "-g", "-fvisibility")):
            continue
        out.append(arg)
    return out[:-1] + ["-fsyntax-only", "-Wall", "-Wextra", "-Werror", out[-1]]


def run(job):
    path, command, directory = job
    p = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return path, p.returncode, p.stdout + p.stderr


with open(COMMANDS) as f:
    entries = json.load(f)
failed = 0
with tempfile.TemporaryDirectory() as folder:
    jobs, seen, copies = [], set(), {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path in seen or not checked(path):
            continue
        seen.add(path)
        command = clang_command(entry, copies, folder)
        if command[-1] != entry["file"]:
            sys.exit("clang_syntax: the source does not end the command of %s" % path)
        jobs.append((path, command, entry["directory"]))
    with ThreadPoolExecutor(max_workers=max(JOBS, 1)) as pool:
        for path, rc, text in pool.map(run, jobs):
            if rc != 0:
                failed += 1
                print("== %s\n%s" % (os.path.relpath(path, ROOT), text))
print("clang -fsyntax-only: %d of %d sources failed" % (failed, len(jobs)))
sys.exit(1 if failed else 0)
