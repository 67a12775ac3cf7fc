#!/usr/bin/env python3
"""Writes src/platform/core/CaseFoldingTable.inc: the full case folding of every
character that folds to something else (Unicode's CaseFolding.txt, statuses C and F),
from the Unicode character database that Python's unicodedata module carries, the
same one scripts/unicode-tables.py reads. Run from the source root:
    python3 scripts/case-folding-table.py > src/platform/core/CaseFoldingTable.inc
"""
import unicodedata


def main():
    out = []
    out.append("// Full case folding, Unicode %s." % unicodedata.unidata_version)
    out.append("// Written by scripts/case-folding-table.py; do not edit by hand.")
    out.append("// Each character that folds to other text, with up to three characters.")
    out.append("")
    out.append("inline constexpr CaseFolding kCaseFoldings[] = {")
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        c = chr(cp)
        folded = c.casefold()
        if folded == c:
            continue
        codes = [ord(x) for x in folded]
        assert 1 <= len(codes) <= 3
        codes += [0] * (3 - len(codes))
        out.append("    {0x%04X, {0x%04X, 0x%04X, 0x%04X}}," % (cp, codes[0], codes[1], codes[2]))
    out.append("};")
    print("\n".join(out))


main()
