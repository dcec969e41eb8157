#!/usr/bin/env python3
"""Writes the Status codes of core/base/status/status_codes.txt into status.h.

The codes stand between the BEGIN and END lines of status.h, group by group,
each code that shares its value with codes of other groups marked with their
names, so that a reader sees every reuse. The output is committed.

    tools/gen_status_codes.py [--check]

--check writes nothing and fails when status.h differs from what the table
gives (for CI).
"""

import argparse
import os
import re
import sys
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "core", "base", "status", "status_codes.txt")
HEADER = os.path.join(ROOT, "core", "base", "status", "status.h")
BEGIN = "// BEGIN status codes: written by tools/gen_status_codes.py from status_codes.txt."
END = "// END status codes."
# A trailing comment that would make the line longer goes on a line above.
LINE_LIMIT = 110
COMMENT_WIDTH = 80

CODE = re.compile(r"^([A-Z][A-Z0-9_]*)\s+(-?\d+)(?:\s+alias\s+([A-Z][A-Z0-9_]*))?$")


class TableError(Exception):
    pass


def read_table(path):
    """Answers the groups as [(title, [code])], a code being a dict."""
    groups = []
    names = {}
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            where = f"{os.path.basename(path)}:{number}"
            if line.startswith("group "):
                groups.append((line[len("group "):].strip(), []))
                continue
            if not groups:
                raise TableError(f"{where}: a code before the first group")
            body, _, note = line.partition(" -- ")
            match = CODE.match(body.strip())
            if not match:
                raise TableError(f"{where}: not a code line: {line}")
            name, value, alias = match.group(1), int(match.group(2)), match.group(3)
            if not -2**31 <= value < 2**31:
                raise TableError(f"{where}: {value} is outside 32 bits")
            if name in names:
                raise TableError(f"{where}: {name} is listed twice")
            code = {"name": name, "value": value, "alias": alias, "note": note.strip(), "group": len(groups) - 1}
            members = groups[-1][1]
            same = [other for other in members if other["value"] == value]
            if alias:
                target = names.get(alias)
                if not target or target["group"] != code["group"] or target["value"] != value or target["alias"]:
                    raise TableError(f"{where}: {name} must alias a code of its own group with the value {value}")
            elif same:
                raise TableError(f"{where}: {value} means two things in one group; make {name} an alias")
            names[name] = code
            members.append(code)
    return groups


def code_lines(groups):
    by_value = {}
    for _, members in groups:
        for code in members:
            by_value.setdefault(code["value"], []).append(code)
    lines = []
    for title, members in groups:
        if lines:
            lines.append("")
        lines += ["// " + text for text in textwrap.wrap(title, COMMENT_WIDTH - 3)]
        for code in members:
            remarks = []
            if code["alias"]:
                remarks.append(f"alias of {code['alias']}")
            others = [other["name"] for other in by_value[code["value"]] if other["group"] != code["group"]]
            if others:
                remarks.append("same value as " + ", ".join(others))
            if code["note"]:
                remarks.append(code["note"])
            definition = f"inline constexpr Status {code['name']}{{{code['value']}}};"
            remark = "; ".join(remarks)
            if remark and len(definition) + 4 + len(remark) <= LINE_LIMIT:
                lines.append(f"{definition}  // {remark}")
                continue
            if remark:
                remark = remark[0].upper() + remark[1:] + "."
                lines += ["// " + text for text in textwrap.wrap(remark, COMMENT_WIDTH - 3)]
            lines.append(definition)
    return lines


def render(header_text, groups):
    lines = header_text.split("\n")
    try:
        first = lines.index(BEGIN)
        last = lines.index(END)
    except ValueError:
        raise TableError(f"{os.path.basename(HEADER)} has no '{BEGIN}' ... '{END}' lines")
    if last < first:
        raise TableError(f"{os.path.basename(HEADER)}: the END line comes before the BEGIN line")
    return "\n".join(lines[:first + 1] + code_lines(groups) + lines[last:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    try:
        groups = read_table(TABLE)
        with open(HEADER, encoding="utf-8") as header:
            current = header.read()
        wanted = render(current, groups)
    except (TableError, OSError) as error:
        print(f"gen_status_codes: {error}", file=sys.stderr)
        return 1
    if args.check:
        if wanted != current:
            print("gen_status_codes: status.h differs from status_codes.txt; run tools/gen_status_codes.py",
                  file=sys.stderr)
            return 1
        return 0
    if wanted != current:
        with open(HEADER, "w", encoding="utf-8") as header:
            header.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
