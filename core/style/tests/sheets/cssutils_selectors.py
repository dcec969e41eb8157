# Reads selectors.txt (one selector list a line) from the folder given
# first and prints, for each, python3-cssutils's selectorText of it, or
# "!error" when cssutils refuses it.
import logging
import os
import sys

import cssutils

cssutils.log.setLevel(logging.CRITICAL)
folder = sys.argv[1]
with open(os.path.join(folder, "selectors.txt"), encoding="utf-8") as f:
    for line in f:
        text = line.rstrip("\n")
        try:
            print(cssutils.css.SelectorList(selectorText=text).selectorText)
        except Exception:
            print("!error")
