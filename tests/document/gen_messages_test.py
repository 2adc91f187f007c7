#!/usr/bin/env python3
"""The message-table generator: exact bytes through, damaged tables refused."""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1) if len(sys.argv) > 1 else None


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def run_generator(self, **tables):
        out = os.path.join(self.dir.name, 'out.cpp')
        args = [f"{code}={self.write(code + '.msg', data)}" for code, data in tables.items()]
        proc = subprocess.run([sys.executable, GENERATOR, out] + args, capture_output=True, text=True)
        text = open(out).read() if proc.returncode == 0 else None
        return proc.returncode, text, proc.stderr

    def test_texts_pass_byte_for_byte(self):
        code, out, err = self.run_generator(
            EN=b'# comment\n\n1 "a\\tb\\n\\"q\\" \\\\ ?"\n2 "Caf\xe9 \\x80"\r\n',
            FR=b'1 "x"\n2 "\xe0"\n')
        self.assertEqual(code, 0, err)
        self.assertIn('{1u, "a\\011b\\012\\042q\\042 \\134 \\077"}', out)
        self.assertIn('{2u, "Caf\\351 \\200"}', out)
        self.assertIn('{2u, "\\340"}', out)
        self.assertIn('{"EN", kTableEN},\n    {"FR", kTableFR},\n    {nullptr, nullptr},', out)

    def test_repeated_id_with_the_same_text_is_kept(self):
        code, out, err = self.run_generator(EN=b'7 "?"\n8 "x"\n7 "?"\n')
        self.assertEqual(code, 0, err)
        self.assertEqual(out.count('{7u, "\\077"}'), 2)

    def test_damaged_tables_are_refused(self):
        cases = {
            'utf-8 file': dict(EN=b'1 "Caf\xc3\xa9"\n'),
            'missing id': dict(EN=b'1 "a"\n2 "b"\n', FR=b'1 "a"\n'),
            'extra id': dict(EN=b'1 "a"\n', FR=b'1 "a"\n3 "c"\n'),
            'other order': dict(EN=b'1 "a"\n2 "b"\n', FR=b'2 "b"\n1 "a"\n'),
            'repeated id, other text': dict(EN=b'1 "a"\n1 "b"\n'),
            'id 0': dict(EN=b'0 "a"\n'),
            'id beyond 32 bits': dict(EN=b'4294967296 "a"\n'),
            'unknown escape': dict(EN=b'1 "a\\q"\n'),
            'zero byte': dict(EN=b'1 "a\\x00"\n'),
            'raw tab': dict(EN=b'1 "a\tb"\n'),
            'undefined code-page byte': dict(EN=b'1 "a\x81"\n'),
            'bare quote': dict(EN=b'1 "a"b"\n'),
            'no quotes': dict(EN=b'1 abc\n'),
            'empty table': dict(EN=b'# nothing\n'),
        }
        for name, tables in cases.items():
            with self.subTest(name):
                code, _, err = self.run_generator(**tables)
                self.assertEqual(code, 1)
                self.assertTrue(err.startswith('gen_messages: '), err)


if __name__ == '__main__':
    unittest.main()
