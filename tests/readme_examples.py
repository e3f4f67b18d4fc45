#!/usr/bin/env python3
"""A README's examples run as written: each command line of the tools in it
(a Markdown file's sh blocks, or the lines of a text README indented by two
spaces), run in a folder as a reader would run it there, must say nothing on
standard error and exit with 0 or 1 (1: the sets compared differ, or some
changes were rejected).

  readme_examples.py README FOLDER TOOLS_DIR [--wine]

TOOLS_DIR is put first on PATH; with --wine the lines are Windows command
prompt lines, run with wine.
"""
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

readme, folder, tools = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
wine = "--wine" in sys.argv[4:]
text = readme.read_text(encoding="utf-8").replace("\r\n", "\n")

if readme.suffix == ".md":
    lines = [line for block in re.findall(r"^```sh\n(.*?)^```", text, re.S | re.M)
             for line in block.replace("\\\n", " ").splitlines()]
else:
    lines = [line[2:] for line in text.splitlines() if line.startswith("  ") and not line.startswith("   ")]
# A tool named and then, after one space, its arguments: not a table row
# that names a tool and says what it is.
commands = [line.strip() for line in lines if re.match(r"\s*(\./)?carcolor-[a-z]+(\.exe)? \S", line)]

failures = []
for command in commands:
    if wine:
        argv = ["wine"] + command.split()
    else:
        argv = shlex.split(command)
    environment = dict(os.environ, PATH=f"{tools}{os.pathsep}{os.environ['PATH']}")
    run = subprocess.run(argv, cwd=folder, env=environment, capture_output=True)
    if run.returncode not in (0, 1) or run.stderr.strip():
        failures.append(f"{command}: status {run.returncode}: {run.stderr.decode(errors='replace').strip()}")

for failure in failures:
    print(f"FAIL: {readme.name}: {failure}")
print(f"{readme.name}: {len(commands)} examples, {'all run as written' if not failures else f'{len(failures)} fail'}")
sys.exit(1 if failures or not commands else 0)
