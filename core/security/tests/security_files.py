#!/usr/bin/env python3
"""Writes and reads the security record files from their layout alone.

A file: a 12-byte header (u32 file version 4096, u32 application version,
u16 tag size, u16 length size, big-endian), then records: a one-byte tag,
a four-byte big-endian length and the payload; a tag with its top bit set
is a flag record with neither length nor payload.

  write OUT VERSION [CUT]   records from stdin, one a line:
      "<depth> <tag> flag" | "<depth> <tag> int <n>" | "<depth> <tag> int64 <n>"
      | "<depth> <tag> text <utf-8>" | "<depth> <tag> hex <bytes>"
      | "<depth> <tag> nest"   (the following deeper lines are its children)
    CUT keeps only that many bytes of the file.
  read FILE NESTED          prints "version 0x..." then one line per record,
    indented by depth: "<tag> flag" or "<tag> <hex payload>"; tags listed in
    NESTED (comma-separated) are read as nested records, "<tag> {".
"""
import struct
import sys


def encode(lines):
    out = bytearray()
    i = 0
    while i < len(lines):
        depth, tag, kind, value = lines[i]
        i += 1
        if kind == 'flag':
            out.append(0x80 | tag)
            continue
        if kind == 'nest':
            j = i
            while j < len(lines) and lines[j][0] > depth:
                j += 1
            payload = encode(lines[i:j])
            i = j
        elif kind == 'int':
            payload = struct.pack('>i', int(value, 0))
        elif kind == 'int64':
            payload = struct.pack('>q', int(value, 0))
        elif kind == 'text':
            payload = value.encode('utf-8')
        elif kind == 'hex':
            payload = bytes.fromhex(value)
        else:
            raise SystemExit('unknown kind ' + kind)
        if tag >= 0x80:
            raise SystemExit('tag too large')
        out.append(tag)
        out += struct.pack('>I', len(payload))
        out += payload
    return bytes(out)


def parse_lines(text):
    lines = []
    for raw in text.splitlines():
        if not raw.strip():
            continue
        parts = raw.strip().split(' ', 3)
        depth, tag, kind = int(parts[0]), int(parts[1], 0), parts[2]
        lines.append((depth, tag, kind, parts[3] if len(parts) > 3 else ''))
    return lines


def decode(data, nested, depth, out):
    at = 0
    while at < len(data):
        tag = data[at]
        at += 1
        if tag & 0x80:
            out.append('%s%d flag' % (' ' * depth, tag & 0x7F))
            continue
        if at + 4 > len(data):
            raise ValueError('length cut at %d' % at)
        (length,) = struct.unpack('>I', data[at:at + 4])
        at += 4
        if at + length > len(data):
            raise ValueError('payload cut at %d' % at)
        payload = data[at:at + length]
        at += length
        if tag in nested:
            out.append('%s%d {' % (' ' * depth, tag))
            decode(payload, nested, depth + 1, out)
        else:
            out.append('%s%d %s' % (' ' * depth, tag, payload.hex()))


def main():
    if sys.argv[1] == 'write':
        version = int(sys.argv[3], 0)
        body = encode(parse_lines(sys.stdin.read()))
        data = struct.pack('>IIHH', 4096, version, 1, 4) + body
        if len(sys.argv) > 4:
            data = data[:int(sys.argv[4])]
        with open(sys.argv[2], 'wb') as f:
            f.write(data)
        return
    with open(sys.argv[2], 'rb') as f:
        data = f.read()
    nested = {int(t) for t in sys.argv[3].split(',') if t} if len(sys.argv) > 3 else set()
    file_version, version, tag_size, length_size = struct.unpack('>IIHH', data[:12])
    if file_version != 4096 or tag_size != 1 or length_size != 4:
        raise SystemExit('bad header')
    out = ['version 0x%x' % version]
    decode(data[12:], nested, 0, out)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
