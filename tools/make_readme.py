#!/usr/bin/env python3
"""Writes README.txt for the Windows folder: the text for Windows users in
docs/README-windows.txt, then the manual pages rendered as plain text, all
with CR LF.

  make_readme.py VERSION TEMPLATE OUT.txt PAGE.1...
"""
import re
import subprocess
import sys

version, template, out, pages = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
reference = ""
for page in pages:
    rendered = subprocess.run(["mandoc", "-T", "ascii", "-O", "width=76", page], check=True, capture_output=True,
                              text=True).stdout
    # The terminal's bold and underline are overstrikes; a text file has neither.
    reference += re.sub(r".\x08", "", rendered) + "\n"
with open(template, encoding="utf-8") as source:
    text = source.read()
title = f"carcolor {version} for Windows"
text = text.replace("@VERSION@", version).replace("@UNDERLINE@", "=" * len(title))
text = text.replace("@REFERENCE@", reference.rstrip())
with open(out, "w", encoding="utf-8", newline="\r\n") as readme:
    readme.write(text.rstrip() + "\n")
