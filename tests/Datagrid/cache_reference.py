#!/usr/bin/env python3
"""Reference values for the datagrid caches, computed independently of the
C++ code: the bucket prime table (sympy) and the ELF hash of hex keys.
Usage: cache_reference.py primes | cache_reference.py elf HEX..."""
import sys

from sympy import prevprime


def elf(data):
    h = 0
    for b in data:
        h = ((h << 4) + b) & 0xFFFFFFFF
        top = h & 0xF0000000
        if top:
            h ^= top >> 24
        h &= ~top & 0xFFFFFFFF
    return h


def main():
    if sys.argv[1] == "primes":
        table = [prevprime(k * 1024) for k in range(1, 977)] + [999983]
        print(" ".join(str(p) for p in table))
    else:
        print(" ".join(str(elf(bytes.fromhex(h))) for h in sys.argv[2:]))


if __name__ == "__main__":
    main()
