#!/usr/bin/env python3
"""Writes src/platform/core/CanonicalTables.inc: the canonical decompositions and the
non-zero canonical combining classes of the Unicode character database that
Python's unicodedata module carries. Run from the source root:
    python3 scripts/unicode-tables.py > src/platform/core/CanonicalTables.inc
"""
import unicodedata

HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3

def main():
    out = []
    out.append("// Canonical decompositions and combining classes, Unicode %s." % unicodedata.unidata_version)
    out.append("// Written by scripts/unicode-tables.py; do not edit by hand.")
    out.append("// Hangul syllables are decomposed by rule and are not listed.")
    out.append("")
    out.append("inline constexpr Decomposition kDecompositions[] = {")
    for cp in range(0x110000):
        if HANGUL_FIRST <= cp <= HANGUL_LAST:
            continue
        d = unicodedata.decomposition(chr(cp))
        if not d or d.startswith("<"):
            continue
        parts = [int(p, 16) for p in d.split()]
        assert 1 <= len(parts) <= 2
        second = parts[1] if len(parts) == 2 else 0
        out.append("    {0x%04X, 0x%04X, 0x%04X}," % (cp, parts[0], second))
    out.append("};")
    out.append("")
    out.append("inline constexpr CombiningRange kCombiningClasses[] = {")
    start, prev, cls = None, None, 0
    def flush():
        if start is not None:
            out.append("    {0x%04X, 0x%04X, %d}," % (start, prev, cls))
    for cp in range(0x110000):
        c = unicodedata.combining(chr(cp))
        if c and start is not None and c == cls and cp == prev + 1:
            prev = cp
            continue
        if c:
            flush()
            start, prev, cls = cp, cp, c
    flush()
    out.append("};")
    print("\n".join(out))

main()
