#!/usr/bin/env python3
"""Writes data/encoding.bin, the charset table file.

The single-byte tables and the Japanese, Korean, GBK, GB18030, Big5 and
Big5-HKSCS tables come from Python's codecs; EUC-TW (CNS 11643 planes 1, 2
and 14), VISCII and TCVN from glibc's iconv(3) through ctypes. The
"zz-revbuild" records leave out every forward entry whose reverse would
disagree with the source codec's encoder, and add the characters that
encoder writes without the forward table reading them back, so reverse
tables built from the file encode as the codec does.

    tools/gen_charset_tables.py [--out FILE] [--check]

--check writes nothing and fails when the committed file differs from what
the installed codecs give (for CI).
"""

import argparse
import ctypes
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "encoding.bin")

MAGIC = 0xFE01
PAD_FLAG = 0x80
REPLACEMENT = 0xFFFD

# The built-in charset ids are the positions in this list: never reorder,
# only append.
CHARSETS = [
    "utf-8", "utf-16", "utf-16be", "utf-16le", "utf-32", "utf-32be", "utf-32le", "utf-7",
    "us-ascii", "iso-8859-1", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
    "iso-8859-6-i", "iso-8859-7", "iso-8859-8", "iso-8859-8-i", "iso-8859-9", "iso-8859-10",
    "iso-8859-11", "iso-8859-13", "iso-8859-14", "iso-8859-15", "iso-8859-16",
    "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258",
    "koi8-r", "koi8-u", "ibm866", "macintosh", "x-mac-ce", "x-mac-cyrillic", "x-mac-greek",
    "x-mac-turkish", "viscii", "tcvn", "windows-sami-2", "x-vps",
    "shift_jis", "euc-jp", "iso-2022-jp", "iso-2022-jp-1",
    "gbk", "gb18030", "hz-gb-2312", "iso-2022-cn", "big5", "big5-hkscs", "euc-tw",
    "euc-kr", "iso-2022-kr",
]

# Single-byte charsets by canonical name: ("py", codec) or ("iconv", name).
# "windows-sami-2" and "x-vps" have no source and no table.
SINGLE_BYTE = {
    **{"windows-%d" % n: ("py", "cp%d" % n) for n in range(1250, 1259)},
    **{"iso-8859-%d" % n: ("py", "iso8859_%d" % n) for n in (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16)},
    "koi8-r": ("py", "koi8_r"),
    "koi8-u": ("py", "koi8_u"),
    "ibm866": ("py", "cp866"),
    "macintosh": ("py", "mac_roman"),
    "x-mac-ce": ("py", "mac_latin2"),
    "x-mac-cyrillic": ("py", "mac_cyrillic"),
    "x-mac-greek": ("py", "mac_greek"),
    "x-mac-turkish": ("py", "mac_turkish"),
    "viscii": ("iconv", "VISCII"),
    "tcvn": ("iconv", "TCVN5712-1"),
}

# windows-1252's undefined bytes stand for the C1 controls, so that the
# ISO-8859-1 labels, which decode through it, keep them.
WINDOWS_1252_HOLES = (0x81, 0x8D, 0x8F, 0x90, 0x9D)

# Direct reverse ranges (first code point, count) by build kind.
DIRECT = {
    "big5": (0x4E00, 20901),
    "cns11643": (0x4E00, 20902),
    "gbk": (0x4E00, 20902),
    "ksc5601": (0xAC00, 11172),
    "jis-0208": (0x4E00, 20897),
    "jis-0212": (0x4E00, 20897),
}


class Iconv:
    """glibc's iconv(3), one text at a time."""

    def __init__(self):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                                    ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                                    ctypes.POINTER(ctypes.c_size_t)]
        self.handles = {}

    def _handle(self, to, source):
        key = (to, source)
        if key not in self.handles:
            handle = self.libc.iconv_open(to.encode(), source.encode())
            if handle in (None, ctypes.c_void_p(-1).value):
                sys.exit("iconv has no %s to %s" % (source, to))
            self.handles[key] = handle
        return self.handles[key]

    def convert(self, data, source, to):
        """The converted bytes, or None when iconv refuses any of them."""
        handle = self._handle(to, source)
        self.libc.iconv(handle, None, None, None, None)
        in_buffer = ctypes.create_string_buffer(data, len(data))
        out_buffer = ctypes.create_string_buffer(64)
        in_pointer = ctypes.c_char_p(ctypes.addressof(in_buffer))
        out_pointer = ctypes.c_char_p(ctypes.addressof(out_buffer))
        in_left = ctypes.c_size_t(len(data))
        out_left = ctypes.c_size_t(64)
        failed = ctypes.c_size_t(-1).value
        if self.libc.iconv(handle, ctypes.byref(in_pointer), ctypes.byref(in_left), ctypes.byref(out_pointer),
                           ctypes.byref(out_left)) == failed or in_left.value:
            return None
        # Flush what a combining decoder holds back.
        if self.libc.iconv(handle, None, None, ctypes.byref(out_pointer), ctypes.byref(out_left)) == failed:
            return None
        return out_buffer.raw[:64 - out_left.value]

    def decode(self, data, source):
        out = self.convert(data, source, "UTF-32LE")
        if out is None:
            return None
        return "".join(chr(v) for v in struct.unpack("<%dI" % (len(out) // 4), out))

    def encode(self, text, to):
        return self.convert(text.encode("utf-32-le"), "UTF-32LE", to)


ICONV = Iconv()


def decode_one(data, source):
    """The one BMP character the bytes decode to, else U+FFFD."""
    kind, name = source
    try:
        text = data.decode(name) if kind == "py" else ICONV.decode(data, name)
    except UnicodeDecodeError:
        return REPLACEMENT
    if text is None or len(text) != 1 or ord(text) > 0xFFFF:
        return REPLACEMENT
    return ord(text)


def encode_one(value, source):
    kind, name = source
    try:
        return chr(value).encode(name) if kind == "py" else ICONV.encode(chr(value), name)
    except UnicodeEncodeError:
        return None


def pack16(values):
    return struct.pack("<%dH" % len(values), *values)


class RevBuild:
    """One "zz-revbuild" record: left-out forward indexes and extra pairs."""

    def __init__(self, base):
        self.base = base
        self.left_out = []
        self.extras = []

    def ranges(self):
        ranges = []
        for index in sorted(self.left_out):
            if ranges and ranges[-1][1] == index - 1:
                ranges[-1][1] = index
            else:
                ranges.append([index, index])
        return ranges

    def pack(self):
        ranges = self.ranges()
        if len(ranges) > 255 or len(self.extras) > 255:
            sys.exit("zz-revbuild record of %s too long" % self.base)
        out = bytes([len(self.base)]) + self.base.encode() + bytes([len(ranges)])
        for first, last in ranges:
            out += struct.pack("<HH", first, last)
        out += bytes([len(self.extras)])
        for value, code in sorted(self.extras):
            out += struct.pack("<HH", value, code)
        return out


def single_byte_table(name, source):
    values = [decode_one(bytes([b]), source) for b in range(256)]
    if name == "windows-1252":
        for hole in WINDOWS_1252_HOLES:
            values[hole] = hole
    first = 0x80 if all(values[b] == b for b in range(0x80)) else 0
    forward = values[first:]
    record = RevBuild(name)
    seen = set()
    for index, value in enumerate(forward):
        if value == REPLACEMENT:
            continue
        code = first + index
        if encode_one(value, source) != bytes([code]) or value in seen:
            record.left_out.append(index)
        else:
            seen.add(value)
    return pack16(forward), record


def reverse_record(base, forward, codes, code_bytes, source):
    """Leaves out entries whose reverse the encoder disagrees with, and adds
    the encoder's codes the forward table lacks outside the direct range."""
    start, count = DIRECT[base]
    record = RevBuild(base)
    reached = set()
    for index, value in enumerate(forward):
        if value in (REPLACEMENT, 0):
            continue
        if encode_one(value, source) != code_bytes(codes[index]) or value in reached:
            record.left_out.append(index)
        else:
            reached.add(value)
    code_of_bytes = {code_bytes(code): code for code in codes}
    for value in range(0x80, 0x10000):
        if 0xD800 <= value <= 0xDFFF or start <= value < start + count or value in reached:
            continue
        written = encode_one(value, source)
        if written in code_of_bytes:
            record.extras.append((value, code_of_bytes[written]))
    return record


def two_byte_codes(lead_first, lead_count, trail_first, trail_count):
    return [((lead_first + i // trail_count) << 8) | (trail_first + i % trail_count)
            for i in range(lead_count * trail_count)]


def jis_tables():
    euc = ("py", "euc_jp")
    roman = ("py", "iso2022_jp")
    jis0201 = []
    for b in range(256):
        if 0x21 <= b <= 0x7E:
            text = bytes([0x1B, 0x28, 0x4A, b, 0x1B, 0x28, 0x42]).decode(roman[1])
            jis0201.append(ord(text) if len(text) == 1 else REPLACEMENT)
        elif b < 0x80:
            jis0201.append(b)
        elif 0xA1 <= b <= 0xDF:
            jis0201.append(decode_one(bytes([0x8E, b]), euc))
        else:
            jis0201.append(REPLACEMENT)
    codes = [((0x21 + i // 94) << 8) | (0x21 + i % 94) for i in range(94 * 94)]
    tables = {"jis-0201": pack16(jis0201)}
    records = []
    for name, prefix in (("jis-0208", b""), ("jis-0212", b"\x8f")):
        def code_bytes(code, prefix=prefix):
            return prefix + bytes([(code >> 8) | 0x80, (code & 0xFF) | 0x80])
        forward = [decode_one(code_bytes(code), euc) for code in codes]
        tables[name] = pack16(forward)
        records.append(reverse_record(name, forward, codes, code_bytes, euc))
    return tables, records


def ksc5601_codes():
    codes = []
    for i in range(12460):
        column = i % 178
        if column > 51:
            column += 6
        if column > 25:
            column += 6
        codes.append(((0x81 + i // 178) << 8) | (0x41 + column))
    for j in range(56 * 94):
        codes.append(((0xC7 + j // 94) << 8) | (0xA1 + j % 94))
    return codes


def double_byte(base, codec, codes):
    source = ("py", codec)

    def code_bytes(code):
        return bytes([code >> 8, code & 0xFF])

    forward = [decode_one(code_bytes(code), source) for code in codes]
    return pack16(forward), reverse_record(base, forward, codes, code_bytes, source)


def cns_tables():
    source = ("iconv", "EUC-TW")
    planes = (1, 2, 14)
    codes = []
    for p in range(3):
        for i in range(93 * 94):
            codes.append(((p + 1) << 14) | ((0x21 + i // 94) << 7) | (0x21 + i % 94))

    def code_bytes(code):
        plane = planes[(code >> 14) - 1]
        row, cell = ((code >> 7) & 0x7F) | 0x80, (code & 0x7F) | 0x80
        if plane == 1:
            return bytes([row, cell])
        return bytes([0x8E, 0xA0 + plane, row, cell])

    forward = [decode_one(code_bytes(code), source) for code in codes]
    return pack16(forward), reverse_record("cns11643", forward, codes, code_bytes, source)


def four_byte_form(n):
    return bytes([0x81 + n // 12600, 0x30 + (n % 12600) // 1260, 0x81 + (n % 1260) // 10, 0x30 + n % 10])


def gb18030_table():
    """Runs of the BMP four-byte forms: {code point, linear index} where the
    difference between the two changes."""
    entries = []
    previous = None
    for n in range(39420):
        value = ord(four_byte_form(n).decode("gb18030"))
        if previous is None or value != previous + 1:
            entries.append((value, n))
        previous = value
    return b"".join(struct.pack("<HH", value, n) for value, n in entries)


def gb18030_two_byte_tables():
    """The two-byte cells gb18030 reads and gbk does not (its private-use
    areas, U+20AC at A2E3, the later CJK cells): {code, character} by code
    for reading, {character, code} by character for writing."""
    pairs = []
    for code in two_byte_codes(0x81, 126, 0x40, 191):
        data = bytes([code >> 8, code & 0xFF])
        try:
            data.decode("gbk")
            continue
        except UnicodeDecodeError:
            pass
        try:
            text = data.decode("gb18030")
        except UnicodeDecodeError:
            continue
        pairs.append((code, ord(text)))
    pack = lambda rows: b"".join(struct.pack("<HH", a, b) for a, b in sorted(rows))
    return {"gb18030-2byte": pack(pairs), "gb18030-2byte-chars": pack((c, code) for code, c in pairs)}


def big5_standard(lead, trail):
    """Whether Big5-HKSCS reads the code through the Big5 table."""
    if not 0xA1 <= lead <= 0xF9:
        return False
    if lead in (0xC7, 0xC8) or (lead == 0xC6 and trail > 0xA0) or (lead == 0xF9 and trail > 0xD5):
        return False
    return True


def hkscs_tables():
    plane0, plane2 = [], []
    for lead in range(0x87, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            if big5_standard(lead, trail):
                continue
            try:
                text = bytes([lead, trail]).decode("big5hkscs")
            except UnicodeDecodeError:
                continue
            # Codes read as two characters have no place in the tables.
            if len(text) != 1:
                continue
            value = ord(text)
            code = (lead << 8) | trail
            if value <= 0xFFFF:
                plane0.append((value, code))
            elif 0x20000 <= value <= 0x2FFFF:
                plane2.append((value & 0xFFFF, code))
    pack = lambda rows: b"".join(struct.pack("<HH", v, c) for v, c in sorted(rows))
    # Neither codec library reads the old compatibility codes: the table
    # is there, empty.
    return {"hkscs-plane-0": pack(plane0), "hkscs-plane-2": pack(plane2), "hkscs-compat": b""}


def build():
    tables = {"charsets": b"".join(name.encode() + b"\0" for name in CHARSETS)}
    records = []
    for name, source in SINGLE_BYTE.items():
        tables[name], record = single_byte_table(name, source)
        records.append(record)
    jis, jis_records = jis_tables()
    tables.update(jis)
    records += jis_records
    tables["ksc5601-table"], record = double_byte("ksc5601", "cp949", ksc5601_codes())
    records.append(record)
    tables["gbk-table"], record = double_byte("gbk", "gbk", two_byte_codes(0x81, 126, 0x40, 191))
    records.append(record)
    tables["big5-table"], record = double_byte("big5", "big5", two_byte_codes(0xA1, 94, 0x40, 191))
    records.append(record)
    tables["cns11643-table"], record = cns_tables()
    records.append(record)
    tables["gb18030-table"] = gb18030_table()
    tables.update(gb18030_two_byte_tables())
    tables.update(hkscs_tables())
    # A record is found by its length byte, so one byte comes first.
    tables["zz-revbuild"] = b"\0" + b"".join(r.pack() for r in sorted(records, key=lambda r: r.base))
    return write_file(tables)


def write_file(tables):
    names = sorted(tables, key=str.lower)
    count = len(names)
    fixed = 12 + 11 * count
    name_offsets = []
    name_bytes = b""
    for name in names:
        name_offsets.append(fixed + len(name_bytes))
        name_bytes += name.encode() + b"\0"
    header_length = fixed + len(name_bytes)
    header_length += header_length % 2
    offsets, lengths, flags, body = [], [], [], b""
    for name in names:
        data = tables[name]
        offsets.append(header_length + len(body))
        lengths.append(len(data))
        # Odd tables get a pad byte, so every table starts on an even offset.
        flags.append(PAD_FLAG if len(data) % 2 else 0)
        body += data + (b"\0" if len(data) % 2 else b"")
    offsets.append(header_length + len(body))
    header = struct.pack("<HHHH", MAGIC, header_length, count, 0)
    header += struct.pack("<%dI" % (count + 1), *offsets)
    header += struct.pack("<%dI" % count, *lengths)
    header += struct.pack("<%dH" % count, *name_offsets)
    header += bytes(flags) + name_bytes
    header += b"\0" * (header_length - len(header))
    return header + body


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=OUT)
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    data = build()
    if args.check:
        try:
            with open(args.out, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            sys.exit("%s is not what tools/gen_charset_tables.py writes; run it" % args.out)
        return
    with open(args.out, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (args.out, len(data)))


if __name__ == "__main__":
    main()
