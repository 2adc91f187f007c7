"""Fails when a code that chartengine/core/vz_codes.h names is defined again
(constexpr, const, enum or #define) in a source of the engine or of the
report charts: those sources take the code from the header."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
header = root / "chartengine" / "core" / "vz_codes.h"


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


names = set()
for decl in re.findall(r"inline\s+constexpr\s+\w+\s+([^;]*);", without_comments(header.read_text())):
    names.update(re.findall(r"(?:^|,)\s*(k\w+)\s*=", decl))
if len(names) < 10:
    sys.exit(f"{header}: read only {len(names)} codes; the pattern no longer fits the header")

definition = re.compile(r"\b(?:constexpr|const)\b[^;(){}]*?[\s,*&](" + "|".join(sorted(names)) + r")\s*(?:=|\{|\[)"
                        r"|#\s*define\s+(" + "|".join(sorted(names)) + r")\b")
enum_body = re.compile(r"\benum\b[^{;]*\{([^}]*)\}")
enumerator = re.compile(r"(?:^|,)\s*(" + "|".join(sorted(names)) + r")\s*(?:=|,|$)")

found = []
for folder in ("chartengine", "reportcharts"):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".c", ".cpp") or path == header:
            continue
        text = without_comments(path.read_text(errors="replace"))
        for m in definition.finditer(text):
            found.append((path, text.count("\n", 0, m.start()) + 1, m.group(1) or m.group(2)))
        for m in enum_body.finditer(text):
            for e in enumerator.finditer(m.group(1)):
                found.append((path, text.count("\n", 0, m.start()) + 1, e.group(1)))

for path, line, name in found:
    print(f"{path.relative_to(root)}:{line}: {name} is named in chartengine/core/vz_codes.h; take it from there")
sys.exit(1 if found else 0)
