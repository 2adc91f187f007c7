#!/usr/bin/env python3
"""Writes the text-frame sample report from the reporter sample: a header
of styled, aligned spans with fields, entities and a picture (a bitmap file
without its file header), and a footer of plain text with fields. The build
runs it, so the sample always follows the reporter sample.

    make_text_frames.py REPORTER.zrx PICTURE.bmp PICTURE_HEADER OUTPUT.zrx

PICTURE_HEADER is the converter's header that names the attribute holding a
picture's encoded bytes; the name is taken from there, not repeated here.
"""
import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape


def encode_binary(data: bytes) -> str:
    """The converter's printable encoding of bytes in an attribute value.

    Written here again on purpose: no program of the build puts a bitmap
    file into a report, and the sample's picture, read back by the
    converter's tests, checks its reader against a second, independent
    writer."""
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
    reporter, bitmap, names, output = (Path(a) for a in sys.argv[1:5])
    attribute = re.search(r'kEncodedBlockAttribute\[\] = "(\w+)"', names.read_text()).group(1)
    dib = bitmap.read_bytes()[14:]
    picture = f'<Picture T="10" L="20" R="60" B="50"><ImageSpec {attribute}="{encode_binary(dib)}"/></Picture>'
    header = f'    <TextFrame Type="header"><Text>{escape(HEADER_MARKUP)}</Text>{picture}</TextFrame>\n'
    footer = f'    <TextFrame Type="footer"><Text>{escape(FOOTER_TEXT)}</Text></TextFrame>\n'
    report = reporter.read_text().replace(reporter.name, output.name)
    output.write_text(report.replace("  </VorquayReport>", header + footer + "  </VorquayReport>"))


main()
