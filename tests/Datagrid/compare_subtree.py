#!/usr/bin/env python3
"""Compares the first element named TAG in two XML files: names, attributes
(in any order) and child elements in order; text between elements is
ignored. Prints the first difference and exits 1 when they differ.
Usage: compare_subtree.py EXPECTED ACTUAL TAG"""
import sys
import xml.etree.ElementTree as ET


def local(tag):
    return tag.split('}', 1)[-1]


def find(root, tag):
    for e in root.iter():
        if local(e.tag) == tag:
            return e
    return None


def compare(a, b, path):
    here = path + '/' + local(a.tag)
    if local(a.tag) != local(b.tag):
        return f'{here}: element {local(b.tag)} instead'
    if a.attrib != b.attrib:
        return f'{here}: attributes {b.attrib} instead of {a.attrib}'
    ca, cb = list(a), list(b)
    for i, (x, y) in enumerate(zip(ca, cb)):
        diff = compare(x, y, f'{here}[{i}]')
        if diff:
            return diff
    if len(ca) != len(cb):
        return f'{here}: {len(cb)} children instead of {len(ca)}'
    return None


def main():
    expected, actual, tag = sys.argv[1:4]
    a = find(ET.parse(expected).getroot(), tag)
    b = find(ET.parse(actual).getroot(), tag)
    if a is None or b is None:
        print(f'no {tag} element')
        return 1
    diff = compare(a, b, '')
    if diff:
        print(diff)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
