#!/usr/bin/env python3
"""Which rows of the built-in authority list a PEM bundle holds a
certificate for: the subject's common name (else unit) is the row's subject
and the validity begins and ends in the row's years (a begin year of 0 is
not compared).

  bundle_scan.py BUNDLE ROWS   ROWS: one "index<TAB>subject<TAB>from<TAB>until" a line
prints the matching indexes, one a line.
"""
import sys
import warnings

from cryptography import x509
from cryptography.x509.oid import NameOID


def name_of(cert):
    for oid in (NameOID.COMMON_NAME, NameOID.ORGANIZATIONAL_UNIT_NAME):
        values = cert.subject.get_attributes_for_oid(oid)
        if values:
            return values[0].value
    return ''


def main():
    # Old roots of the bundle draw the library's warnings; they are read alike.
    warnings.simplefilter('ignore')
    with open(sys.argv[1], 'rb') as f:
        certs = x509.load_pem_x509_certificates(f.read())
    found = [(name_of(c), c.not_valid_before_utc.year, c.not_valid_after_utc.year) for c in certs]
    with open(sys.argv[2]) as f:
        for line in f:
            index, subject, start, until = line.rstrip('\n').split('\t')
            if any(n == subject and (int(start) == 0 or b == int(start)) and a == int(until)
                   for n, b, a in found):
                print(index)


if __name__ == '__main__':
    main()
