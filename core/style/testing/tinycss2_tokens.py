"""Token streams of CSS texts as python3-tinycss2 reads them, in the common
form the tokenizer tests compare with.

    python3 tinycss2_tokens.py FOLDER

reads FOLDER/list.txt (one file name a line, inside FOLDER) and prints, for
each file, "### name" and then one token a line: IDENT, FUNCTION (lower-case
name), AT (lower-case name), HASH, STRING, URL, NUM, PCT, DIM (number text and
unit), LIT (any other character token), ERROR bad-string. White space,
comments and closing brackets are left out.

tinycss2 follows CSS Syntax 3; the tokenizer follows CSS 2.1. These are the
differences, each applied here to tinycss2's stream:
- numbers: no sign and no exponent: a sign is a character of its own, and
  what follows the digits is read as CSS 2.1 reads it (a unit name, or
  further tokens);
- a unit that starts with "-" is not part of the number;
- names that start with "--" and at-keywords that start with "-" begin with
  a "-" of their own;
- "!important" ends after its nine letters, whatever follows them;
- the arguments of the nth functions are read as the nth mode reads them;
- an escaped line feed stands as U+000B.
Texts that tinycss2 and CSS 2.1 cut apart in ways that do not map answer
"SKIP" and the reason:
- a unicode range (CSS 2.1 has a token for it);
- a url( that Syntax 3 cannot read (its bad-url);
- an escape in the unit of a number (tinycss2 reads none there);
- an exponent followed by more name units or a sign (the two read the
  units after the digits differently);
- "%" before a name unit (a unit is a whole word here, "%" included);
- an escape inside the arguments of an nth function;
- a number or "@" followed by "-", a name and "(" (Syntax 3 has no function
  token there).
"""

import os
import re
import sys

import tinycss2

NTH = {"nth-child", "nth-of-type", "nth-last-child", "nth-last-of-type"}
# U+000B stands in names only for an escaped line feed.
NAME_START = r"[A-Za-z_\x0b\u0080-\U0010ffff]"
NAME = r"[-A-Za-z_0-9\x0b\u0080-\U0010ffff]"
NUMBER_21 = re.compile(r"([0-9]*\.[0-9]+|[0-9]+)")


def value(text):
    return text.replace("\n", "\x0b")


def shown(line):
    """As the tests write texts: a control unit or "«" as «XXXX»."""
    return "".join(f"\u00ab{ord(c):04X}\u00bb" if ord(c) < 32 or ord(c) in (127, 0xAB) else c for c in line)


def read_21(text, out, nth=False):
    """Reads a short text of signs, numbers, units and names as CSS 2.1 does."""
    i = 0
    while i < len(text):
        c = text[i]
        if c in " \t\n\r\f":
            i += 1
            continue
        number = NUMBER_21.match(text, i)
        if number:
            digits = number.group(1)
            i = number.end()
            if text.startswith("%", i):
                out.append(f"PCT {digits}")
                i += 1
                continue
            unit = re.compile(NAME_START + NAME + "*").match(text, i)
            if nth and "." not in digits and text.startswith("n", i):
                out.append(f"DIM {digits} n")
                i += 1
            elif unit:
                out.append(f"DIM {digits} {value(unit.group(0))}")
                i = unit.end()
            else:
                out.append(f"NUM {digits}")
            continue
        if nth and c == "n":
            out.append("IDENT n")
            i += 1
            continue
        name = re.compile(("" if nth else "-?") + NAME_START + NAME + "*").match(text, i)
        if name:
            out.append(f"IDENT {value(name.group(0))}")
            i = name.end()
            continue
        out.append(f"LIT {c}")
        i += 1


def number_text(token):
    if token.type == "percentage":
        return token.representation + "%"
    if token.type == "dimension":
        return token.representation + token.unit
    return token.representation


def flatten(tokens, out, nth=False):
    for token in tokens:
        kind = token.type
        if kind in ("whitespace", "comment"):
            continue
        if kind == "error":
            if token.kind in (")", "]", "}"):
                continue
            if token.kind == "bad-url":
                raise Skip("bad-url")
            out.append(f"ERROR {token.kind}")
        elif kind == "literal":
            if token.value in (")", "]", "}"):
                continue
            out.append(f"LIT {token.value}")
        elif kind == "ident":
            if nth:
                read_21(token.value, out, nth=True)
            elif out and out[-1] == "LIT !" and token.lower_value.startswith("important"):
                out.append(f"IDENT {token.value[:9]}")
                read_21(token.value[9:], out)
            elif token.value.startswith("--"):
                out.append("LIT -")
                out.append(f"IDENT {value(token.value[1:])}")
            else:
                out.append(f"IDENT {value(token.value)}")
        elif kind == "at-keyword":
            if token.value.startswith("-"):
                out.append("LIT @")
                read_21(value(token.value), out, nth)
            else:
                out.append(f"AT {value(token.lower_value)}")
        elif kind == "hash":
            out.append(f"HASH {value(token.value)}")
        elif kind == "string":
            out.append(f"STRING {value(token.value)}")
        elif kind == "url":
            out.append(f"URL {value(token.value)}")
        elif kind in ("number", "percentage", "dimension"):
            read_21(number_text(token), out, nth)
        elif kind == "unicode-range":
            raise Skip("unicode-range")
        elif kind == "() block":
            out.append("LIT (")
            flatten(token.content, out, nth)
        elif kind == "[] block":
            out.append("LIT [")
            flatten(token.content, out, nth)
        elif kind == "{} block":
            out.append("LIT {")
            flatten(token.content, out, nth)
        elif kind == "function":
            if nth:
                names = []
                read_21(value(token.lower_name), names, nth=True)
                if not names[-1].startswith("IDENT "):
                    raise Skip("nth function name")
                out.extend(names[:-1])
                out.append("FUNCTION " + names[-1][6:])
            elif token.name.startswith("--"):
                out.append("LIT -")
                out.append(f"FUNCTION {value(token.lower_name[1:])}")
            else:
                out.append(f"FUNCTION {value(token.lower_name)}")
            flatten(token.arguments, out, nth or token.lower_name in NTH)
        else:
            raise Skip(f"token type {kind}")


class Skip(Exception):
    pass


SKIPS = [
    (r"U\+[0-9A-Fa-f?]", "unicode-range"),
    (r"(?<![-\w\\#])[0-9.]+[-\w]*\\", "escape in a number's unit"),
    (r"(?<![-\w\\#])[0-9.]+e[-+]?[0-9]+[-+\w]", "exponent before more name units"),
    (r"%[-A-Za-z_0-9\u0080-\U0010ffff\\]", "percent before a name unit"),
    (r"nth-[a-z-]*\([^)]*\\", "escape in nth arguments"),
    (r"[0-9@]-[-\w\\]*\(", "a dash after a number or @ before a parenthesis"),
]


def skip_reason(text):
    # Comments and strings hold no tokens.
    text = re.sub(r"/\*.*?(\*/|$)", " ", text, flags=re.DOTALL)
    text = re.sub(r"\"(\\.|[^\"\\\n])*\"|'(\\.|[^'\\\n])*'", "''", text, flags=re.DOTALL)
    for pattern, reason in SKIPS:
        if re.search(pattern, text, re.IGNORECASE):
            return reason
    return None


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "list.txt"), encoding="utf-8") as names:
        files = [line.rstrip("\n") for line in names if line.strip()]
    for name in files:
        with open(os.path.join(folder, name), encoding="utf-8", newline="") as source:
            text = source.read()
        print(f"### {name}")
        reason = skip_reason(text)
        if reason:
            print(f"SKIP {reason}")
            continue
        out = []
        try:
            flatten(tinycss2.parse_component_value_list(text, skip_comments=True), out)
        except Skip as skip:
            print(f"SKIP {skip}")
            continue
        for line in out:
            print(shown(line))


if __name__ == "__main__":
    main()
