#!/usr/bin/env python3
"""Writes the property value tables of core/style/values/css_property_values.txt.

The description gives every property of css_names.txt its family, its handler
and the keywords the handler takes as a one-identifier value. This script
checks that each of the 208 properties has exactly one row, that every
keyword is a row of the keyword table (by its exact name, since two names
differ only in case) and that a handler stays in one family (but keyword,
which several families share), then writes the property and keyword id
constants and the handler and family enums into css_value_tables.h and the
per-property rows with their keyword sets into css_value_tables.cpp. Both outputs are committed.

    tools/gen_css_values.py [--check]

--check writes nothing and fails when an output differs from what the
description gives (for CI).
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAMES = os.path.join(ROOT, "core", "style", "names", "css_names.txt")
FOLDER = os.path.join(ROOT, "core", "style", "values")
DESCRIPTION = os.path.join(FOLDER, "css_property_values.txt")
HEADER = os.path.join(FOLDER, "css_value_tables.h")
TABLES = os.path.join(FOLDER, "css_value_tables.cpp")

PROPERTY_COUNT = 208
SHARED_HANDLERS = {"keyword"}


class DescriptionError(Exception):
    pass


def read_names(path):
    """The property names in id order and the keyword ids by exact name."""
    properties, keywords, section = [], {}, None
    with open(path, encoding="utf-8") as names:
        for raw in names:
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if not line.startswith(" "):
                section = line
                continue
            fields = line.split()
            if section == "properties":
                properties.append(fields[0])
            elif section == "keywords":
                keywords[fields[0]] = int(fields[1])
    return properties, keywords


def read_description(path, properties, keywords):
    ids = {name.lower(): i for i, name in enumerate(properties)}
    rows, families, handlers, family = {}, [], [], None
    handler_family = {}
    with open(path, encoding="utf-8") as description:
        for number, raw in enumerate(description, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = f"{os.path.basename(path)}:{number}"
            fields = line.split()
            if not line.startswith(" "):
                if len(fields) != 2 or fields[0] != "family" or fields[1] in families:
                    raise DescriptionError(f"{where}: expected a new 'family <name>'")
                family = fields[1]
                families.append(family)
                continue
            if family is None:
                raise DescriptionError(f"{where}: a row before the first family")
            if len(fields) < 2:
                raise DescriptionError(f"{where}: a row is a property and a handler")
            name, handler, words = fields[0], fields[1], fields[2:]
            if name not in ids:
                raise DescriptionError(f"{where}: {name} is no property")
            if ids[name] in rows:
                raise DescriptionError(f"{where}: {name} has a row already")
            if handler not in handlers:
                handlers.append(handler)
            owner = handler_family.setdefault(handler, family)
            if owner != family and handler not in SHARED_HANDLERS:
                raise DescriptionError(f"{where}: handler {handler} belongs to family {owner}")
            codes = []
            for word in words:
                if word not in keywords:
                    raise DescriptionError(f"{where}: {word} is no keyword")
                if keywords[word] in codes:
                    raise DescriptionError(f"{where}: {word} is listed twice")
                codes.append(keywords[word])
            rows[ids[name]] = (family, handler, codes)
    missing = [properties[i].lower() for i in range(PROPERTY_COUNT) if i not in rows]
    if len(properties) != PROPERTY_COUNT or missing:
        raise DescriptionError(f"properties without a row: {', '.join(missing)}")
    return families, handlers, rows


def enum_name(prefix, name):
    return prefix + name.upper().replace("-", "_")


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


def constant(prefix, name):
    return prefix + name.lstrip("-").upper().replace("-", "_")


def generate(families, handlers, rows, properties, keywords):
    header = [
        "// What each property's value may be: its family, the handler that parses",
        "// it and the keywords a value of one identifier may be. Written by",
        "// tools/gen_css_values.py from css_property_values.txt; do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "// Property ids, their positions in the property table.",
        "enum CssPropertyId : int32_t {",
    ]
    header += [f"  {constant('CSS_PROPERTY_', name)} = {i}," for i, name in enumerate(properties)]
    header += ["};", "", "// Keyword ids but those of the colours, which the colour rule reads by range.",
               "enum CssKeywordId : int32_t {"]
    seen = set()
    for name, code in sorted(keywords.items(), key=lambda item: (item[1], item[0])):
        if code >= 4096:
            continue
        const = constant("CSS_KEYWORD_", name)
        if const in seen:
            raise DescriptionError(f"keywords: two names make {const}")
        seen.add(const)
        header.append(f"  {const} = {code},")
    header += ["};", "", "enum CssValueFamily : uint8_t {"]
    header += [f"  {enum_name('CSS_FAMILY_', f)}," for f in families]
    header += ["};", "", "enum CssValueHandler : uint8_t {"]
    header += [f"  {enum_name('CSS_HANDLER_', h)}," for h in handlers]
    header += [
        "};",
        "",
        "struct CssPropertyValueRow {",
        "  CssValueFamily family;",
        "  CssValueHandler handler;",
        "  uint16_t first_keyword;  // in kCssPropertyKeywords",
        "  uint16_t keyword_count;",
        "};",
        "",
        "inline constexpr int32_t CSS_VALUE_ROW_COUNT = 208;",
        "extern const CssPropertyValueRow kCssPropertyValueRows[CSS_VALUE_ROW_COUNT];",
        "extern const int16_t kCssPropertyKeywords[];",
        "",
    ]
    flat, table = [], []
    for pid in range(PROPERTY_COUNT):
        family, handler, codes = rows[pid]
        table.append(f"{{{enum_name('CSS_FAMILY_', family)}, {enum_name('CSS_HANDLER_', handler)}, "
                     f"{len(flat)}, {len(codes)}}}")
        flat += codes
    source = [
        "// The property value rows in property id order and their keyword sets.",
        "// Written by tools/gen_css_values.py from css_property_values.txt; do not",
        "// edit.",
        '#include "core/style/values/css_value_tables.h"',
        "",
        "const CssPropertyValueRow kCssPropertyValueRows[CSS_VALUE_ROW_COUNT] = {",
        "\n".join(f"    {row}," for row in table),
        "};",
        "",
        "const int16_t kCssPropertyKeywords[] = {",
        wrap(str(c) for c in flat),
        "};",
        "",
    ]
    return "\n".join(header), "\n".join(source)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail when an output differs")
    args = parser.parse_args()
    try:
        properties, keywords = read_names(NAMES)
        header, source = generate(*read_description(DESCRIPTION, properties, keywords), properties, keywords)
    except DescriptionError as error:
        print(f"gen_css_values: {error}", file=sys.stderr)
        return 1
    stale = []
    for path, text in ((HEADER, header), (TABLES, source)):
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if args.check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
    if stale:
        print(f"gen_css_values: {', '.join(stale)} differ from css_property_values.txt; run tools/gen_css_values.py",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
