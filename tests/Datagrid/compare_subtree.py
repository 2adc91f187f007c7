#!/usr/bin/env python3
"""Compares the first element named TAG in two XML files: names, attributes
(in any order) and child elements in order; text between elements is
ignored. Prints the first difference and exits 1 when they differ.
With --by-name, RefId and RefIds values are read as the names the file's
DataPool gives those ids, since a save may number them afresh.
Usage: compare_subtree.py [--by-name] EXPECTED ACTUAL TAG"""
import sys
import xml.etree.ElementTree as ET


def local(tag):
    return tag.split('}', 1)[-1]


def find(root, tag):
    for e in root.iter():
        if local(e.tag) == tag:
            return e
    return None


def pool_names(root):
    dims, names = {}, {}
    for e in root.iter():
        if local(e.tag) == 'Dimension' and 'DimIdx' in e.attrib:
            dims[e.attrib['DimIdx']] = e.attrib.get('Code', '')
    for e in root.iter():
        if local(e.tag) == 'ZRDSID' and 'CatId' in e.attrib:
            dim = e.attrib.get('DimIdx', '')
            names[e.attrib['CatId']] = dims.get(dim, dim) + ':' + e.attrib.get('Code', '')
    return names


def by_name(element, names):
    for e in element.iter():
        for key in ('RefId', 'RefIds'):
            if key in e.attrib:
                e.attrib[key] = ','.join(names.get(i, i) for i in e.attrib[key].split(','))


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
    args = sys.argv[1:]
    resolve = args[:1] == ['--by-name']
    expected, actual, tag = args[1:4] if resolve else args[:3]
    ra, rb = ET.parse(expected).getroot(), ET.parse(actual).getroot()
    a, b = find(ra, tag), find(rb, tag)
    if a is None or b is None:
        print(f'no {tag} element')
        return 1
    if resolve:
        by_name(a, pool_names(ra))
        by_name(b, pool_names(rb))
    diff = compare(a, b, '')
    if diff:
        print(diff)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
