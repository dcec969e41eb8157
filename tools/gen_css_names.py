#!/usr/bin/env python3
"""Writes the CSS name tables of core/style/names/css_names.txt.

The description lists each vocabulary in table order; this script checks that
every table is in length order and holds what the rest of the system counts on
(208 properties, 302 keywords, 34 pseudo-classes, 34 media features, the token
and start codes 258 to 333), then writes the rows with their length index into
css_name_tables.cpp and the token codes into css_token_codes.h. Both outputs
are committed.

    tools/gen_css_names.py [--check]

--check writes nothing and fails when an output differs from what the
description gives (for CI).
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "core", "style", "names")
DESCRIPTION = os.path.join(FOLDER, "css_names.txt")
TABLES = os.path.join(FOLDER, "css_name_tables.cpp")
TOKENS = os.path.join(FOLDER, "css_token_codes.h")

SECTIONS = ("properties", "keywords", "pseudo-classes", "page-classes", "media-types", "media-features", "tokens",
            "functions")
# What the other areas rely on: (rows, longest name).
EXPECTED = {
    "properties": (208, 28),
    "keywords": (302, 23),
    "pseudo-classes": (34, 13),
    "page-classes": (3, 5),
    "media-types": (6, 10),
    "media-features": (34, 23),
    "functions": (16, 18),
}


class DescriptionError(Exception):
    pass


def read_description(path):
    sections = {name: [] for name in SECTIONS}
    current = None
    with open(path, encoding="utf-8") as description:
        for number, raw in enumerate(description, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = f"{os.path.basename(path)}:{number}"
            if not line.startswith(" "):
                if line not in sections:
                    raise DescriptionError(f"{where}: unknown section {line}")
                current = line
                continue
            if current is None:
                raise DescriptionError(f"{where}: a row before the first section")
            sections[current].append((line.split(), where))
    return sections


def names_with_values(rows, section, with_value):
    out = []
    for fields, where in rows:
        if len(fields) != (2 if with_value else 1):
            raise DescriptionError(f"{where}: a {section} row is {'name value' if with_value else 'a name'}")
        out.append((fields[0], fields[1] if with_value else None))
    return out


def check_table(section, names):
    count, longest = EXPECTED[section]
    if len(names) != count:
        raise DescriptionError(f"{section}: {len(names)} rows, not {count}")
    lengths = [len(name) for name in names]
    if lengths != sorted(lengths):
        raise DescriptionError(f"{section}: not in length order")
    if max(lengths) != longest:
        raise DescriptionError(f"{section}: the longest name has {max(lengths)} units, not {longest}")
    if any(not name.isascii() for name in names):
        raise DescriptionError(f"{section}: a name outside ASCII")


def buckets(names, longest):
    """Entry n is the first position of a name of length n; longest + 2 entries."""
    out = []
    position = 0
    for length in range(longest + 2):
        while position < len(names) and len(names[position]) < length:
            position += 1
        out.append(position)
    return out


def wrap(items, indent="    ", width=100):
    lines, line = [], indent
    for item in items:
        piece = item + ","
        if len(line) + len(piece) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += piece + " "
    if line.strip():
        lines.append(line.rstrip())
    return "\n".join(lines)


def table_source(var, names, values, wide, longest):
    kind = "CssWideNameRow" if wide else "CssNameRow"
    literal = (lambda n: f'u"{n}"') if wide else (lambda n: f'"{n}"')
    rows = [f"{{{literal(n)}, {v}}}" for n, v in zip(names, values)]
    index = [str(b) for b in buckets(names, longest)]
    return (f"constexpr {kind} k{var}Rows[] = {{\n{wrap(rows)}\n}};\n"
            f"constexpr uint16_t k{var}Buckets[] = {{\n{wrap(index)}\n}};\n")


def generate(sections):
    tables = {}
    props = [n for n, _ in names_with_values(sections["properties"], "properties", False)]
    check_table("properties", props)
    if any(n != n.upper() for n in props):
        raise DescriptionError("properties: a name not in upper case")
    tables["Property"] = (props, list(range(len(props))), False, "properties")

    keywords = names_with_values(sections["keywords"], "keywords", True)
    check_table("keywords", [n for n, _ in keywords])
    ids = [int(v) for _, v in keywords]
    if any(not -32768 <= i < 32768 for i in ids):
        raise DescriptionError("keywords: an id outside 16 bits")
    shared = sorted({i for i in ids if ids.count(i) > 1})
    if shared != [158]:
        raise DescriptionError(f"keywords: ids {shared} are shared, only 158 may be")
    tables["Keyword"] = ([n for n, _ in keywords], ids, True, "keywords")

    pseudo = [n for n, _ in names_with_values(sections["pseudo-classes"], "pseudo-classes", False)]
    check_table("pseudo-classes", pseudo)
    tables["PseudoClass"] = (pseudo, list(range(1, len(pseudo) + 1)), False, "pseudo-classes")

    for section, var in (("page-classes", "PageClass"), ("media-types", "MediaType")):
        rows = names_with_values(sections[section], section, True)
        check_table(section, [n for n, _ in rows])
        tables[var] = ([n for n, _ in rows], [int(v) for _, v in rows], False, section)

    features = [n for n, _ in names_with_values(sections["media-features"], "media-features", False)]
    check_table("media-features", features)
    if features[5] != "UNKNOWN":
        raise DescriptionError("media-features: code 5 is the unknown feature")
    tables["MediaFeature"] = (features, list(range(len(features))), False, "media-features")

    tokens = names_with_values(sections["tokens"], "tokens", True)
    codes = [int(v) for _, v in tokens]
    if codes != list(range(258, 334)):
        raise DescriptionError("tokens: the codes are not 258 to 333 in order")
    token_codes = dict((n, int(v)) for n, v in tokens)

    functions = names_with_values(sections["functions"], "functions", True)
    check_table("functions", [n for n, _ in functions])
    for _, code in functions:
        if code not in token_codes:
            raise DescriptionError(f"functions: {code} is no token")
    tables["Function"] = ([n for n, _ in functions], [code for _, code in functions], True, "functions")

    header = [
        "// The CSS name tables: rows in length order, each with the number a look-up",
        "// answers, and the first row of each length. Written by tools/gen_css_names.py",
        "// from css_names.txt; do not edit.",
        '#include "core/style/names/css_name_tables.h"',
        "",
        '#include "core/style/names/css_token_codes.h"',
        "",
        "namespace {",
        "",
    ]
    body = []
    footer = ["}  // namespace", ""]
    for var, (names, values, wide, section) in tables.items():
        longest = EXPECTED[section][1]
        body.append(table_source(var, names, [str(v) for v in values], wide, longest))
        kind = "CssWideNameRow" if wide else "CssNameRow"
        footer.append(f"const LengthBucketTable<{kind}, uint16_t> kCss{var}Table = {{\n"
                      f"    k{var}Rows, k{var}Buckets, {len(names)}, {longest}}};")
    order = sorted(range(len(ids)), key=lambda p: (ids[p], p))
    first = [p for k, p in enumerate(order) if k == 0 or ids[order[k - 1]] != ids[p]]
    footer.append("")
    footer.append("// Keyword rows by id, the first row of a shared id only.")
    footer.append(f"const uint16_t kCssKeywordRowsById[{len(first)}] = {{\n{wrap(str(p) for p in first)}\n}};")
    footer.append(f"const int32_t kCssKeywordIdCount = {len(first)};")
    source = "\n".join(header) + "\n".join(body) + "\n" + "\n".join(footer) + "\n"

    token_lines = [
        "// The token codes of the CSS grammar, and the start codes that the parse",
        "// entry points hand it first; a single character is its own code and 0 the",
        "// end. Written by tools/gen_css_names.py from css_names.txt; do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "enum CssTokenCode : int32_t {",
    ]
    for name, code in tokens:
        token_lines.append(f"  {name} = {code},")
    token_lines += ["};", "", "// The names of the codes from CSS_TOKEN_SPACE on, without their prefix.",
                    "inline constexpr const char* CSS_TOKEN_NAMES[] = {"]
    token_lines.append(wrap(f'"{name.removeprefix("CSS_TOKEN_")}"' for name, _ in tokens))
    token_lines += ["};", ""]
    return source, "\n".join(token_lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail when an output differs")
    args = parser.parse_args()
    try:
        source, tokens = generate(read_description(DESCRIPTION))
    except DescriptionError as error:
        print(f"gen_css_names: {error}", file=sys.stderr)
        return 1
    stale = []
    for path, text in ((TABLES, source), (TOKENS, tokens)):
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if args.check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
    if stale:
        print(f"gen_css_names: {', '.join(stale)} differ from css_names.txt; run tools/gen_css_names.py",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
