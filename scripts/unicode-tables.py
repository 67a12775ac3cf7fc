#!/usr/bin/env python3
"""Writes src/platform/core/CanonicalTables.inc from the Unicode character database
that Python's unicodedata module carries (one Unicode version for every table):
the canonical decompositions and non-zero canonical combining classes, the full
lower-case mappings and case foldings, the format characters (general category
Cf), and the Cased and Case_Ignorable properties that the final-sigma rule of
lower-casing needs.
Run from the source root:
    python3 scripts/unicode-tables.py > src/platform/core/CanonicalTables.inc
"""
import unicodedata

HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3
SIGMA, FINAL_SIGMA = "\u03A3", "\u03C2"


def ranges(predicate):
    """Inclusive (first, last) runs of the code points for which predicate holds."""
    out, start, prev = [], None, None
    for cp in range(0x110000):
        if predicate(cp):
            if start is None:
                start = cp
            prev = cp
        elif start is not None:
            out.append((start, prev))
            start = None
    if start is not None:
        out.append((start, prev))
    return out


def is_cased(cp):
    # Cased = Lowercase or Uppercase or general category Lt. Python's islower and
    # isupper on one character read the derived Lowercase and Uppercase properties.
    c = chr(cp)
    return c.islower() or c.isupper() or unicodedata.category(c) == "Lt"


def is_case_ignorable(cp):
    # Python's lower-casing applies the final-sigma rule, skipping case-ignorable
    # characters before a capital sigma: after a cased "a", an ignorable character
    # still lets the sigma end a word; on its own it does not.
    c = chr(cp)
    if 0xD800 <= cp <= 0xDFFF:
        return False
    after_cased = ("a" + c + SIGMA).lower()[-1] == FINAL_SIGMA
    alone = (c + SIGMA).lower()[-1] == FINAL_SIGMA
    return after_cased and not alone


def mappings(transform, width):
    """(code point, its mapping padded with zeros to `width` codes) for every
    character the transform changes."""
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        mapped = transform(chr(cp))
        if mapped == chr(cp):
            continue
        codes = [ord(ch) for ch in mapped]
        assert 1 <= len(codes) <= width
        yield cp, codes + [0] * (width - len(codes))


def main():
    out = []
    out.append("// Canonical decompositions and combining classes, lower-case mappings, format")
    out.append("// characters and the case properties of lower-casing, Unicode %s." % unicodedata.unidata_version)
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
    out.append("")
    # Full lower-case mappings outside any context (the capital sigma's final form is
    # decided by rule in the code); at most two characters each.
    out.append("inline constexpr LowercaseMapping kLowercase[] = {")
    for cp, codes in mappings(str.lower, 2):
        out.append("    {0x%04X, 0x%04X, 0x%04X}," % (cp, codes[0], codes[1]))
    out.append("};")
    out.append("")
    # Full case folding (statuses C and F): what a caseless comparison reads; at most
    # three characters each.
    out.append("inline constexpr CaseFolding kCaseFoldings[] = {")
    for cp, codes in mappings(str.casefold, 3):
        out.append("    {0x%04X, {0x%04X, 0x%04X, 0x%04X}}," % (cp, codes[0], codes[1], codes[2]))
    out.append("};")
    for name, predicate in (
        ("kFormatCharacters", lambda cp: unicodedata.category(chr(cp)) == "Cf"),
        ("kCased", is_cased),
        ("kCaseIgnorable", is_case_ignorable),
    ):
        out.append("")
        out.append("inline constexpr CodeRange %s[] = {" % name)
        for first, last in ranges(predicate):
            out.append("    {0x%04X, 0x%04X}," % (first, last))
        out.append("};")
    print("\n".join(out))


main()
