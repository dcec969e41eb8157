#!/usr/bin/python3
"""Writes the "uniblocks" table of the font engine from fontTools' OS/2
Unicode-range table (python3-fonttools), in the range-bit numbering that font
signatures use: one {bit, first, last} entry per range of the Basic
Multilingual Plane, ascending by first character, ended by an entry whose
last character is 0. The output is committed.

    tools/gen_unicode_blocks.py [--check]

--check writes nothing and fails when the committed table differs (for CI).
Run by Debian's python3, whose fontTools is the installed package.
"""

import argparse
import os
import sys

from fontTools.ttLib.tables import O_S_2f_2

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "platforms", "winmob", "port", "fonts", "unicode_blocks_table.cpp")


def entries():
    rows = []
    for bit, ranges in enumerate(O_S_2f_2.OS2_UNICODE_RANGES):
        for name, (first, last) in ranges:
            if first > 0xFFFF:
                continue
            rows.append((first, bit, min(last, 0xFFFF), name))
    rows.sort()
    return rows


def render():
    lines = [
        "// Written by tools/gen_unicode_blocks.py from fontTools' OS/2 Unicode-range",
        "// table; do not edit.",
        '#include "platforms/winmob/port/fonts/unicode_blocks.h"',
        "",
        "const uint16_t kUnicodeBlocks[][3] = {",
    ]
    for first, bit, last, name in entries():
        lines.append("    {%d, 0x%04X, 0x%04X},  // %s" % (bit, first, last, name))
    lines.append("    {0, 0, 0},")
    lines.append("};")
    lines.append("")
    lines.append("const size_t kUnicodeBlockCount = %d;" % len(entries()))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    text = render()
    if args.check:
        with open(OUTPUT, encoding="utf-8") as f:
            if f.read() != text:
                print("tools/gen_unicode_blocks.py: %s is out of date" % OUTPUT, file=sys.stderr)
                return 1
        return 0
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
