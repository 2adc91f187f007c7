#!/usr/bin/env python3
"""Fails on a dependency against the layer order.

Reads the rules (layers.txt: which folder may use which, and the declared
exceptions), then two kinds of edge: the include lines of every source file
below the source root, in both forms ("name" and <name>), and the symbols one
folder's code takes from another's (nm): a static library, or @LIST, a file
naming object files one a line. An edge is allowed when the target folder is
the source folder itself, one it may use (directly or through others), or a
declared exception.

The symbol counts of the declared exceptions need the libraries of both
folders of each: the build passes every folder's (ctest -R layering runs the
check as the build sets it up).

A declared exception carries the number of include lines and of distinct
symbols it stands for: more fails (the knot may not grow), fewer fails too,
asking for the lower figure to be written (so that it cannot grow back).

usage: check_layers.py ROOT RULES [FOLDER=LIBRARY.a|FOLDER=@LIST ...]
"""
import os
import re
import subprocess
import sys

SOURCE_EXT = ('.c', '.cpp', '.h', '.hpp')
SKIP_TOP = {'build', 'tests', 'bench', '.git'}


COUNT = re.compile(r'^(includes|symbols)=(\d+)$')


def read_exception(path, raw, line):
    """(a, b) and its declared counts from "A -> B includes=N symbols=M"."""
    a, _, rest = line.partition('->')
    words = rest.split()
    counts = {}
    for word in words[1:]:
        m = COUNT.match(word)
        if not m or m.group(1) in counts:
            sys.exit(f'{path}: not a count (includes=N or symbols=N): {word}: {raw.rstrip()}')
        counts[m.group(1)] = int(m.group(2))
    if not words or len(counts) != 2:
        sys.exit(f'{path}: an exception is "A -> B includes=N symbols=N": {raw.rstrip()}')
    return (a.strip(), words[0]), counts


def read_rules(path):
    uses, exceptions, section = {}, {}, None
    for raw in open(path, encoding='utf-8'):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        if line.startswith('[') and line.endswith(']'):
            section = line[1:-1]
            continue
        if section == 'uses':
            folder, _, below = line.partition(':')
            uses[folder.strip()] = below.split()
        elif section == 'exceptions':
            edge, counts = read_exception(path, raw, line)
            if edge in exceptions:
                sys.exit(f'{path}: exception declared twice: {raw.rstrip()}')
            exceptions[edge] = counts
        else:
            sys.exit(f'{path}: line outside a section: {raw.rstrip()}')
    for a, b in exceptions:
        for f in (a, b):
            if f not in uses:
                sys.exit(f'{path}: exception names an unknown folder: {f}')
    return uses, exceptions


def closure(uses):
    allowed = {}
    for folder in uses:
        seen, pending = set(), list(uses[folder])
        while pending:
            f = pending.pop()
            if f in seen:
                continue
            if f not in uses:
                sys.exit(f'rules: {folder} uses an unknown folder: {f}')
            seen.add(f)
            pending.extend(uses[f])
        if folder in seen:
            sys.exit(f'rules: {folder} uses itself through {sorted(seen)}')
        allowed[folder] = seen
    return allowed


def folder_of(rel, folders):
    best = None
    for f in folders:
        if rel == f or rel.startswith(f + '/'):
            if best is None or len(f) > len(best):
                best = f
    return best


def source_files(root, folders):
    files = []
    for top in sorted(os.listdir(root)):
        if top in SKIP_TOP or top.startswith('.') or not os.path.isdir(os.path.join(root, top)):
            continue
        for d, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for n in sorted(names):
                if n.endswith(SOURCE_EXT):
                    rel = os.path.relpath(os.path.join(d, n), root)
                    if folder_of(rel, folders):
                        files.append(rel)
    return files


INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def include_edges(root, files, folders):
    by_suffix = {}
    for f in files:
        parts = f.split('/')
        for i in range(len(parts)):
            by_suffix.setdefault('/'.join(parts[i:]), []).append(f)
    edges = []
    for f in files:
        own = folder_of(f, folders)
        with open(os.path.join(root, f), encoding='latin-1') as text:
            for no, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted = m.group(1) is not None
                written = m.group(1) if quoted else m.group(2)
                name = os.path.normpath(written)
                # Only the quoted form looks beside the including file first.
                local = os.path.normpath(os.path.join(os.path.dirname(f), name))
                if quoted and os.path.isfile(os.path.join(root, local)):
                    targets = [local]
                else:
                    targets = by_suffix.get(name, [])
                groups = {folder_of(t, folders) for t in targets}
                # A name found in several folders is taken as the user's own
                # when one of them is its folder (that is where it resolves).
                if own in groups or not groups:
                    continue
                for g in sorted(groups):
                    shown = f'"{written}"' if quoted else f'<{written}>'
                    edges.append((own, g, 'includes', f'{f}:{no}: #include {shown}'))
    return edges


def nm(path):
    if path.startswith('@'):
        with open(path[1:], encoding='utf-8') as listing:
            files = [line.strip() for line in listing if line.strip()]
        if not files:
            sys.exit(f'{path[1:]}: lists no object files')
    else:
        files = [path]
    out = subprocess.run(['nm', '-A', '--format=posix'] + files, capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), {}
    for line in out.splitlines():
        head, _, rest = line.rpartition(': ')
        fields = rest.split()
        if len(fields) < 2:
            continue
        sym, kind = fields[0], fields[1]
        if kind == 'U':
            member = head[head.find('[') + 1:-1] if '[' in head else os.path.basename(head)
            undefined.setdefault(sym, member)
        elif kind in 'TDBRG':  # strong definitions only: weak ones are in every user
            defined.add(sym)
    return defined, undefined


def symbol_edges(libs):
    tables = [(folder, path) + nm(path) for folder, path in libs]
    edges = []
    for folder, path, _, undefined in tables:
        for sym, member in sorted(undefined.items()):
            for other, opath, defined, _ in tables:
                if opath != path and sym in defined and other != folder:
                    edges.append((folder, other, ('symbols', sym), f'{os.path.basename(path)}({member}) uses '
                                  f'{sym} from {os.path.basename(opath)}'))
    return edges


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root, rules = sys.argv[1], sys.argv[2]
    uses, exceptions = read_rules(rules)
    allowed = closure(uses)
    folders = list(uses)
    libs = []
    for arg in sys.argv[3:]:
        folder, _, path = arg.partition('=')
        if folder not in uses:
            sys.exit(f'library {path} given for an unknown folder: {folder}')
        libs.append((folder, path))
    # Without a folder's library its symbols would count as none, and every
    # exception it takes part in would seem to have shrunk.
    given = {folder for folder, _ in libs}
    missing = sorted({f for edge in exceptions for f in edge} - given)
    if missing:
        sys.exit('the symbol counts of the declared exceptions need the library of each of their folders; '
                 f'none given for: {", ".join(missing)}.\nGive FOLDER=LIBRARY.a or FOLDER=@LIST (a file naming '
                 'the object files) for each, as the build does: run the check with ctest -R layering '
                 'after building.\nusage: check_layers.py ROOT RULES [FOLDER=LIBRARY.a|FOLDER=@LIST ...]')
    edges = include_edges(root, source_files(root, folders), folders) + symbol_edges(libs)
    bad, seen = [], {}
    for a, b, what, where in edges:
        if b in allowed[a]:
            continue
        if (a, b) in exceptions:
            # A symbol counts once however many libraries of the folder take it.
            seen.setdefault((a, b), {'includes': [], 'symbols': {}})
            if what == 'includes':
                seen[(a, b)]['includes'].append(where)
            else:
                seen[(a, b)]['symbols'].setdefault(what[1], where)
            continue
        bad.append(f'{a} -> {b}: {where}')
    for line in bad:
        print(line)
    grown, shrunk = 0, []
    stale = [edge for edge in sorted(exceptions) if edge not in seen]
    for (a, b), declared in sorted(exceptions.items()):
        if (a, b) not in seen:
            continue
        found = seen[(a, b)]
        counts = {'includes': len(found['includes']), 'symbols': len(found['symbols'])}
        for kind in ('includes', 'symbols'):
            if counts[kind] > declared[kind]:
                grown += 1
                print(f'{a} -> {b}: {counts[kind]} {kind}, {declared[kind]} declared: the exception may '
                      f'only shrink; its {kind}:')
                listed = found[kind] if kind == 'includes' else found[kind].values()
                for where in sorted(listed):
                    print(f'  {where}')
            elif counts[kind] < declared[kind]:
                shrunk.append(f'{a} -> {b}: {counts[kind]} {kind}, {declared[kind]} declared: write {kind}='
                              f'{counts[kind]} in {os.path.basename(rules)}')
    for line in shrunk:
        print(line)
    for a, b in stale:
        print(f'declared exception no longer needed, remove it from {os.path.basename(rules)}: {a} -> {b}')
    if bad or grown or shrunk or stale:
        print(f'{len(bad)} edge(s) against the layer order, {grown} grown and {len(shrunk)} shrunk count(s) of '
              f'declared exceptions, {len(stale)} stale exception(s)')
        return 1
    print(f'{len(edges)} edges checked, {len(seen)} declared exception(s) in use at their declared counts')
    return 0


if __name__ == '__main__':
    sys.exit(main())
