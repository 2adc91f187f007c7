#!/usr/bin/env python3
"""Checks a converted report against SQL over the cube file.

  check_suppression_ranks.py zero CUBE REPORT
      Every row and column of the written report is hidden with code 4
      exactly when each of its cells (against every member of the other
      axis, under the report's context) has no fact or sums to 0.
  check_suppression_ranks.py rank CUBE REPORT SOURCE
      The governing rank member's written ranks are SQL RANK() of the
      rows the written report shows (an explorer group's: the children of
      its category) by the source's ranked measure, highest first, cut to
      its category count.

Names are resolved through each report's own DataPool; prints what differs
and exits 1 when anything does.
"""
import sqlite3
import sys
import xml.etree.ElementTree as ET


def local(tag):
    return tag.rsplit('}', 1)[-1]


def find_all(node, name):
    return [e for e in node.iter() if local(e.tag) == name]


class Cube:
    def __init__(self, path):
        self.db = sqlite3.connect('file:' + path + '?mode=ro', uri=True)

    def id_of(self, dimension, name):
        row = self.db.execute(
            'SELECT c.id FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0 '
            'JOIN texts d ON d.object = c.dimension AND d.kind = 0 WHERE t.text = ? AND d.text = ?',
            (name, dimension)).fetchone()
        if not row:
            raise SystemExit('no category %s in %s' % (name, dimension))
        return row[0]

    def leaves(self, category):
        """The rollup descendants of a category that facts name, itself included."""
        rows = self.db.execute(
            'WITH RECURSIVE d(id) AS (SELECT ? UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id '
            'WHERE r.rollup = 1) SELECT id FROM d', (category,)).fetchall()
        return [r[0] for r in rows]

    def column_of(self, dimension):
        return self.db.execute(
            'SELECT f.column_name FROM fact_columns f JOIN texts t ON t.object = f.object AND t.kind = 0 '
            'WHERE t.text = ?', (dimension,)).fetchone()[0]


class Report:
    def __init__(self, path):
        self.root = ET.parse(path).getroot()
        pool = find_all(self.root, 'DataPool')[0]
        dims = {d.get('DimIdx'): d.get('Code') for d in find_all(pool, 'Dimension')}
        self.names = {z.get('CatId'): (dims[z.get('DimIdx')], z.get('Code')) for z in find_all(pool, 'ZRDSID')}

    def axis(self, identifier):
        for a in find_all(self.root, 'ReportAxis'):
            if a.get('Identifier') == identifier:
                return a
        raise SystemExit('no %s axis' % identifier)

    def members(self, identifier):
        """(dimension, name, hide code) of the axis's top-level categories."""
        out = []
        for group in find_all(self.axis(identifier), 'NestGroup'):
            for c in group:
                if local(c.tag) == 'Category' and c.get('RefId') in self.names:
                    out.append(self.names[c.get('RefId')] + (int(c.get('Hidden', '0')),))
        return out

    def context(self):
        for f in find_all(self.root, 'Filter'):
            return [self.names[i] for i in f.get('RefIds', '').split(',') if i in self.names]
        return []


def check_zero(cube, report):
    measure = None
    where, args = [], []
    for dimension, name in report.context():
        if dimension == 'Measures':
            measure = cube.column_of(name)
            continue
        leaves = cube.leaves(cube.id_of(dimension, name))
        where.append('%s IN (%s)' % (cube.column_of(dimension), ','.join('?' * len(leaves))))
        args += leaves
    if measure is None:
        raise SystemExit('the check needs a measure in the context')
    rows, columns = report.members('row'), report.members('col')

    def empty(a, b):
        terms, values = list(where), list(args)
        for dimension, name, _ in (a, b):
            leaves = cube.leaves(cube.id_of(dimension, name))
            terms.append('%s IN (%s)' % (cube.column_of(dimension), ','.join('?' * len(leaves))))
            values += leaves
        count, total = cube.db.execute('SELECT count(*), coalesce(sum(%s), 0) FROM facts WHERE %s' %
                                       (measure, ' AND '.join(terms)), values).fetchone()
        return count == 0 or total == 0

    bad = []
    for line, others in ((rows, columns), (columns, rows)):
        for member in line:
            expected = 4 if all(empty(member, other) for other in others) else 0
            if member[2] != expected:
                bad.append('%s %s: hidden %d, SQL says %d' % (member[0], member[1], member[2], expected))
    hidden = sum(1 for m in rows + columns if m[2] == 4)
    return bad, hidden


def check_rank(cube, report):
    bad = []
    infos = [r for r in find_all(report.root, 'RankInfo') if r.get('IsGoverning') == 'true']
    if len(infos) != 1:
        return ['expected one governing RankInfo, found %d' % len(infos)], 0
    info = infos[0]
    count = int(info.get('CatCount', '-1'))
    cache = [c for c in info if local(c.tag) == 'RankCache']
    if not cache:
        return ['the RankInfo holds no RankCache'], 0
    written = {report.names[i.get('RefId')][1]: int(i.get('Value')) for i in cache[0] if local(i.tag) == 'Item'}
    source = Report(sys.argv[4])
    rows = [(d, n) for d, n, _ in report.members('row')]
    if rows:
        ids = {cube.id_of(d, n): n for d, n in rows}
        dimension = rows[0][0]
    else:
        group = [g for g in find_all(report.axis('row'), 'NestGroup') if g.get('RefId') in report.names][0]
        dimension, name = report.names[group.get('RefId')]
        children = cube.db.execute(
            'SELECT r.child, t.text FROM relations r JOIN texts t ON t.object = r.child AND t.kind = 0 '
            'WHERE r.parent = ? ORDER BY r.seq', (cube.id_of(dimension, name),)).fetchall()
        ids = dict(children)
    column = cube.column_of(dimension)
    ranked = [op for op in find_all(source.root, 'Op') if op.get('Code') == 'rank']
    refs = find_all(ranked[0], 'Ref') if ranked else []
    if not refs or refs[0].get('RefId') not in source.names:
        return ['the source names no ranked measure'], 0
    measure = cube.column_of(source.names[refs[0].get('RefId')][1])
    ranks = cube.db.execute(
        'SELECT %s, RANK() OVER (ORDER BY sum(%s) DESC) FROM facts WHERE %s IN (%s) GROUP BY %s' %
        (column, measure, column, ','.join('?' * len(ids)), column), list(ids)).fetchall()
    expected = {ids[i]: r for i, r in ranks if count < 0 or r <= count}
    if written != expected:
        bad.append('written ranks %s, SQL says %s' % (sorted(written.items()), sorted(expected.items())))
    return bad, len(written)


def main():
    if len(sys.argv) < 4 + (sys.argv[1:2] == ['rank']) or sys.argv[1] not in ('zero', 'rank'):
        raise SystemExit(__doc__)
    cube, report = Cube(sys.argv[2]), Report(sys.argv[3])
    bad, count = (check_zero if sys.argv[1] == 'zero' else check_rank)(cube, report)
    for line in bad:
        print(line)
    if not bad and count == 0:
        print('nothing was checked')
        return 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
