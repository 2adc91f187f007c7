#!/usr/bin/env python3
"""Decimals a value needs, counted on its 15 significant digits as '%.14e'
writes them; one value a line in, one count a line out."""
import sys

for line in sys.stdin:
    v = float.fromhex(line.strip())
    text = '%.14e' % abs(v)
    mantissa, exp = text.split('e')
    digits = mantissa.replace('.', '')
    exponent = 0 if v == 0 else int(exp) + 1
    limit = 15 - exponent
    zeros = 0
    while zeros < limit and zeros < 15 and digits[14 - zeros] == '0':
        zeros += 1
    if zeros == limit and exponent == 0:
        print(0)
    else:
        print(min(15 - zeros - exponent, 9))
