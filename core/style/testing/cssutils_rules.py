# The rules of style sheets as python3-cssutils reads them (without
# validation), in the form the grammar test prints: one line a rule, nested
# rules of @media after it, known property names in order. A line that starts
# with "~ " is one the grammar may give or not (see vendor_lines).
#   oracle.py DIR: DIR/list.txt names the sheets, DIR/properties.txt the
#   property names to keep and DIR/pseudo.txt the pseudo-class names the
#   grammar knows, one a line.
import logging
import os
import re
import sys

import cssutils

MEDIA_TYPES = {"tv": 32, "all": 128, "print": 1, "screen": 2, "handheld": 8, "projection": 4}


def media_form(media_list):
    queries = []
    for text in media_list.mediaText.split(","):
        text = text.strip()
        words = text.split()
        negated = bool(words) and words[0].lower() == "not"
        if words and words[0].lower() in ("not", "only"):
            words = words[1:]
        # A query that starts with its feature test stands for all media.
        kind = MEDIA_TYPES.get(words[0].lower(), 64) if words and not words[0].startswith("(") else 128
        queries.append("%s%d:%d" % ("not " if negated else "", kind, text.count("(")))
    return ",".join(queries)


# Listed difference: CSS 2.1 has no rgba() or hsla(); the grammar refuses a
# declaration that holds one.
def refused(value):
    value = value.lower()
    return "rgba(" in value or "hsla(" in value


# Listed difference: a value made only of functions CSS 2.1 does not have
# (calc(), var() ...) leaves the grammar no term, and no declaration.
KNOWN_FUNCTIONS = {"rgb", "hsl", "attr", "counter", "counters", "rect", "url", "-n-skin", "-n-language-string"}


# Listed difference: CSS 2.1 has no calc(); a sign followed by a blank in it
# is a declaration syntax error.
def calc(value):
    return "calc(" in value.lower()


def unknown_functions_only(value):
    rest = re.sub(r"([-\w]+)\((?:[^()]|\([^()]*\))*\)",
                  lambda m: "" if m.group(1).lower() not in KNOWN_FUNCTIONS else m.group(0), value)
    return rest.strip(" ,/") == "" and value.strip() != ""


# Listed difference: a selector with a pseudo-class or pseudo-element the
# table does not hold is invalid, and its rule is dropped.
PSEUDO_ELEMENTS = {"AFTER", "BEFORE", "SELECTION", "FIRST-LINE", "FIRST-LETTER"}
PSEUDO_FUNCTIONS = {"NOT", "LANG", "NTH-CHILD", "NTH-OF-TYPE", "NTH-LAST-CHILD", "NTH-LAST-OF-TYPE"}


def selector_refused(text, pseudo):
    for colons, name, call in re.findall(r"(::?)([-\w]+)(\()?", text):
        name = name.upper()
        if call:
            if name not in PSEUDO_FUNCTIONS or colons == "::":
                return True
        elif colons == "::" and name not in PSEUDO_ELEMENTS:
            return True
        elif name not in pseudo:
            return True
    return False


# Listed difference: "not" and "only" need a media type after them; the
# @media rule is a syntax error and skipped.
def media_refused(media_list):
    for text in media_list.mediaText.split(","):
        words = text.strip().split()
        if not words:
            return True
        if words[0].lower() in ("not", "only") and (len(words) < 2 or words[1].startswith("(")):
            return True
    return False


def declarations(style, known):
    names = [p.name.upper() for p in style.getProperties(all=True)
             if p.name.upper() in known and not refused(p.value) and not unknown_functions_only(p.value)
             and not calc(p.value)]
    return " ".join(names)


def rule_lines(rule, known, pseudo, out, indent=""):
    kind = rule.type
    if kind == rule.STYLE_RULE and selector_refused(rule.selectorText, pseudo):
        return
    if kind == rule.MEDIA_RULE and media_refused(rule.media):
        return
    if kind == rule.STYLE_RULE:
        out.append(indent + "style " + declarations(rule.style, known))
    elif kind == rule.MEDIA_RULE:
        out.append(indent + "media " + media_form(rule.media))
        # Listed difference: CSS 2.1 allows only rule sets inside @media.
        for inner in rule.cssRules:
            if inner.type == inner.STYLE_RULE:
                rule_lines(inner, known, pseudo, out, indent + "  ")
    elif kind == rule.PAGE_RULE:
        out.append(indent + "page " + declarations(rule.style, known))
    elif kind == rule.FONT_FACE_RULE:
        out.append(indent + "font-face " + declarations(rule.style, known))
    elif kind == rule.IMPORT_RULE:
        out.append(indent + "import")
    elif kind == rule.CHARSET_RULE:
        out.append(indent + "charset")
    # Listed difference: at-rules that CSS 2.1 does not know (@keyframes,
    # @supports, @font-feature-values ...) are skipped.
    return


# Listed difference: to the tokenizer "@-name" is a lone "@" and a name, so a
# vendor at-rule is a syntax error. Its recovery may read the at-rule's inner
# blocks, and those of the unknown at-rules after it, as rule sets, and may
# swallow the rule after them: those rules' lines are optional.
def vendor(rule):
    return rule.type == rule.UNKNOWN_RULE and rule.cssText.startswith("@-")


def inner_rules(rule, parser):
    text = rule.cssText
    start, end = text.find("{"), text.rfind("}")
    return list(parser.parseString(text[start + 1:end]).cssRules) if 0 <= start < end else []


def vendor_lines(rules, at, parser, known, pseudo, out):
    optional = []
    while at < len(rules) and rules[at].type in (rules[at].UNKNOWN_RULE, rules[at].COMMENT):
        if rules[at].type == rules[at].UNKNOWN_RULE:
            for inner in inner_rules(rules[at], parser):
                rule_lines(inner, known, pseudo, optional)
        at += 1
    if at < len(rules):
        rule_lines(rules[at], known, pseudo, optional)
        at += 1
    out.extend("~ " + line for line in optional)
    return at


def main():
    folder = sys.argv[1]
    cssutils.log.setLevel(logging.CRITICAL)
    parser = cssutils.CSSParser(validate=False, raiseExceptions=False, loglevel=logging.CRITICAL)
    with open(os.path.join(folder, "properties.txt")) as f:
        known = set(line.strip() for line in f if line.strip())
    with open(os.path.join(folder, "pseudo.txt")) as f:
        pseudo = set(line.strip() for line in f if line.strip())
    with open(os.path.join(folder, "list.txt")) as f:
        names = [line.strip() for line in f if line.strip()]
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            sheet = parser.parseString(f.read().decode("utf-8", "replace"))
        out = []
        rules = list(sheet.cssRules)
        at = 0
        while at < len(rules):
            if vendor(rules[at]):
                at = vendor_lines(rules, at, parser, known, pseudo, out)
                continue
            rule_lines(rules[at], known, pseudo, out)
            at += 1
        print("### " + name)
        for line in out:
            print(line)


main()
