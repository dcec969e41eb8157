# Reads the form bodies the forms tests made with Python's own decoders and
# encoders: urlencoded bodies against urllib.parse.urlencode (quote_plus,
# the charset, xmlcharrefreplace) but for "~", which the forms write as
# %7E, and read back with parse_qsl; multipart bodies with email's HTTP
# policy, part by part (a name outside ASCII in another charset than
# UTF-8 is found in the part's raw header, which email cannot decode);
# text/plain bodies line by line, where a character the charset lacks is
# "?" and a value's line break starts a new line. Prints one line per
# disagreement, then "checked N". XML submissions are read with
# ElementTree: one field element per pair, numbered per name, in UTF-8.
import re
import base64
import email.parser
import email.policy
import json
import sys
import urllib.parse
import xml.etree.ElementTree as ElementTree

folder = sys.argv[1]
with open(folder + '/cases.json', encoding='utf-8') as f:
    cases = json.load(f)

problems = []


def note(case, text):
    problems.append('%s %s: %s' % (case['kind'], case['charset'], text))


def referenced(text, charset):
    # What an unencodable character becomes before escaping.
    return text.encode(charset, 'xmlcharrefreplace').decode(charset)


for case in cases:
    body = bytes.fromhex(case['body'])
    pairs = [tuple(p) for p in case['pairs']]
    charset = case['charset']
    if case['kind'] == 'urlencoded':
        theirs = urllib.parse.urlencode(pairs, quote_via=urllib.parse.quote_plus, encoding=charset,
                                        errors='xmlcharrefreplace')
        ours = body.decode('ascii').replace('%7E', '~')
        if ours != theirs:
            note(case, 'ours %r, urlencode %r' % (ours, theirs))
        read = urllib.parse.parse_qsl(body.decode('ascii'), keep_blank_values=True, encoding=charset)
        wanted = [(referenced(n, charset), referenced(v, charset)) for n, v in pairs]
        if read != wanted:
            note(case, 'parse_qsl %r, wanted %r' % (read, wanted))
    elif case['kind'] == 'multipart':
        head = ('Content-Type: %s\r\n\r\n' % case['content_type']).encode('ascii')
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        if not message.is_multipart():
            note(case, 'not multipart')
            continue
        parts = list(message.iter_parts())
        if len(parts) != len(pairs):
            note(case, '%d parts for %d pairs' % (len(parts), len(pairs)))
        for part, (name, value) in zip(parts, pairs):
            disposition = part.get('Content-Disposition')
            if disposition is None or disposition.split(';')[0].strip() != 'form-data':
                note(case, 'part disposition %r' % disposition)
            wanted_name = referenced(name, charset)
            if charset == 'utf-8' or wanted_name.isascii():
                got = part.get_param('name', header='content-disposition')
                if got != wanted_name:
                    note(case, 'part name %r, wanted %r' % (got, wanted_name))
            elif not re.search(b'\r\nContent-Disposition: form-data; name="' + re.escape(wanted_name.encode(charset)) +
                               b'"', body):
                note(case, 'no part header names %r' % wanted_name)
            data = part.get_payload(decode=True) or b''
            if name in case.get('files', []):
                if part.get_filename() != '' or data != b'':
                    note(case, 'empty file part %r %r' % (part.get_filename(), data))
            elif data.decode(charset) != referenced(value, charset):
                note(case, 'part %r value %r, wanted %r' % (name, data, value))
    elif case['kind'] == 'xml':
        root = ElementTree.fromstring(body)
        space = '{uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32}'
        if root.tag != space + 'submission':
            note(case, 'root %r' % root.tag)
        counts = {}
        wanted = []
        for name, value in pairs:
            if name in case.get('files', []):
                continue
            wanted.append((name, str(counts.get(name, 0)), value.replace('\r\n', '\n')))
            counts[name] = counts.get(name, 0) + 1
        got = [(f.get('name'), f.get('index'), f.text or '') for f in root.findall(space + 'field')]
        if got != wanted:
            note(case, 'fields %r, wanted %r' % (got, wanted))
        for f in root.findall(space + 'file'):
            base64.b64decode(''.join((f.text or '').split()), validate=True)
    elif case['kind'] == 'plain':
        lines = body.decode(charset).split('\r\n')
        if lines[-1] != '':
            note(case, 'no line break after the last pair')
        text = ''.join('%s=%s\r\n' % (n, v) for n, v in pairs)
        wanted = text.encode(charset, 'replace').decode(charset).split('\r\n')[:-1]
        if lines[:-1] != wanted:
            note(case, 'lines %r, wanted %r' % (lines[:-1], wanted))

for problem in problems:
    print(problem)
print('checked', len(cases))
