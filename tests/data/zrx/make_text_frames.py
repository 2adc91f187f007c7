#!/usr/bin/env python3
"""Writes the text-frame sample reports from the reporter sample: a header
of styled, aligned spans with fields, entities and a picture (the 8 x 8
bitmap of tests/data/pictures without its file header), and a footer of
plain text with fields. The second report holds the header's markup in a
Specification attribute of its Text element instead.

    make_text_frames.py REPO_ROOT
"""
import sys
from pathlib import Path
from xml.sax.saxutils import escape


def encode_binary(data: bytes) -> str:
    """The converter's printable encoding of bytes in an attribute value."""
    lines = []
    offset = 0
    while True:
        n = min(45, len(data) - offset)
        line = chr(0x40 + n)
        for g in range(0, n, 3):
            b0 = data[offset + g]
            b1 = data[offset + g + 1] if g + 1 < n else 0
            b2 = data[offset + g + 2] if g + 2 < n else 0
            for bits in (b0 >> 2, (b0 & 3) << 4 | b1 >> 4, (b1 & 15) << 2 | b2 >> 6, b2):
                line += chr(0x40 + (bits & 63))
        lines.append(line)
        offset += n
        if n == 0:
            break
    text = "".join(lines)
    out = "1"
    i = 0
    while i < len(text):
        run = 1
        while run < 20 and i + run < len(text) and text[i + run] == text[i]:
            run += 1
        if run > 1:
            out += chr(38 + run)
        out += text[i]
        i += run
    return out


HEADER_MARKUP = (
    '<P Align="Center"><Span Style="font: 14pt Times New Roman; font-weight: normal; color: rgb(0,0,160)">'
    "&#032;&#032;Sales &amp; margin&#009;</Span></P>"
    '<P Align="Right"><Span Style="font: 9pt Arial; font-style: italic: strikeout; text-decoration: underline">'
    "<Span>Cube&#032;</Span><Var>MDC FILE NAME</Var><Span>&#032;at&#032;</Span><Var>DIMENSION LINE</Var></Span>"
    '<Span Style="font: 9pt Courier New; color: rgb(255,0,0)">&#032;printed&#032;<Var>DATE(dd/MM/yyyy)</Var></Span></P>'
    "<P/>"
)
FOOTER_TEXT = "Page <Var>PAGE #</Var> of <Var># PAGES</Var> - <Var>CURRENT LAYER</Var>"


def main():
    root = Path(sys.argv[1])
    source = (root / "data/reports/reporter.zrx").read_text()
    dib = (root / "tests/data/pictures/checker8.bmp").read_bytes()[14:]
    picture = f'<Picture T="10" L="20" R="60" B="50"><ImageSpec Specification="{encode_binary(dib)}"/></Picture>'
    footer = f'    <TextFrame Type="footer"><Text>{escape(FOOTER_TEXT)}</Text></TextFrame>\n'
    forms = {
        root / "data/reports/textframes.zrx": f"<Text>{escape(HEADER_MARKUP)}</Text>",
        root / "tests/data/zrx/text_frames_spec.zrx":
            f'<Text Specification="{escape(encode_binary(HEADER_MARKUP.encode("cp1252")), {chr(34): "&quot;"})}"/>',
    }
    for path, text in forms.items():
        header = f'    <TextFrame Type="header">{text}{picture}</TextFrame>\n'
        report = source.replace("reporter.zrx", path.name).replace("  </VorquayReport>", header + footer + "  </VorquayReport>")
        path.write_text(report)


main()
