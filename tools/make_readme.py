#!/usr/bin/env python3
"""Writes README.txt for the Windows folder from the manual pages, with CR LF.

  make_readme.py VERSION OUT.txt PAGE.1...
"""
import re
import subprocess
import sys

version, out, pages = sys.argv[1], sys.argv[2], sys.argv[3:]
text = f"""carcolor {version} for Windows
{"=" * (len("carcolor  for Windows") + len(version))}

Unpack the folder anywhere you can write to and double-click carcolor.exe.
It writes its report, colors.txt, into this folder, beside carcolor.exe.
carcolor-report.exe is the same report for the command line and for
scripts, with a page, CSV and JSON besides. examples holds a small set of
three input files and its report.

The manual pages of both programs follow.

"""
for page in pages:
    rendered = subprocess.run(["mandoc", "-T", "ascii", "-O", "width=78", page], check=True, capture_output=True,
                              text=True).stdout
    text += re.sub(r".\x08", "", rendered) + "\n"
with open(out, "w", newline="\r\n") as readme:
    readme.write(text.rstrip() + "\n")
