#!/usr/bin/env python3
"""The documentation as its readers get it: each manual page rendered as a
terminal shows it, holding every phrase it must word for word and none it
must not; --help listing the same options and exit statuses as the manual
page; every relative link of the Markdown files leading to a file.

  docs_test.py SOURCE_DIR MAN_DIR CARCOLOR_REPORT CARCOLOR_DIFF CARCOLOR_PATCH VERSION
"""
import re
import subprocess
import sys
from pathlib import Path

source, man = Path(sys.argv[1]), Path(sys.argv[2])
report, diff, patch, version = sys.argv[3:7]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def rendered(page):
    text = subprocess.run(["mandoc", "-T", "utf8", str(page)], check=True, capture_output=True, text=True).stdout
    # Bold and underline are overstrikes; quotes and apostrophes typographer's.
    return re.sub(r".\x08", "", text).replace("\u2018", "'").replace("\u2019", "'")


# Every message a program gives, every option, every exit status; and what a
# renderer has been seen to make of a page gone wrong.
MESSAGES = [" - File Open Error", " - File Seek Error", " - File Read Error", " - Unknown File Type",
            "Memory allocation Error"]
PAGES = {
    "carcolor.1": {
        "holds": MESSAGES + ["Pick textfile", "Pick datafile", "Pick carinfo", "Extract Colors", ".cclatain",
                             ".carcolor", ".carinfo", "the program folder's colors.txt", "Can't Get Path",
                             "colors.txt - File Create Error", "colors.txt - File Write Error",
                             "input file; nothing was written", "without asking", "EXIT STATUS", f"carcolor {version}"],
        "lacks": ["Debian", "foldercolors.txt", "without sharing"],
    },
    "carcolor-report.1": {
        "holds": MESSAGES + [" - File Create Error", " - File Write Error", "No such file or directory",
                             "is the kind input file; nothing was written", "Held open by another program",
                             "standard error", "regular file", "shared with other readers", "a tab or a carriage return",
                             "process substitution", "more than 2147483647 bytes", "'two'$'\\n''lines.ct'",
                             "apostrophe is then part of the field's value", "boolean", "without '0x'",
                             "RFC 4180", "Windows-1252", "-o file, --output=file", "-f format, --format=format",
                             "The lock is advisory", "a POSIX record lock", "SIGINT", "byte for byte as it was",
                             "does not know, as it does not for the files of /proc",
                             "A SET AS ITS FOLDER", "the one named *.cclatain", "marked hidden",
                             "1.0/ - not a set: 2 carinfo files.", "carcolor-report 2.0/",
                             "-h, --help", "--version", f"carcolor {version}"],
        "lacks": ["Debian", "foldercolors.txt", "without sharing", "$ carcolor-report -f html -o colors.html set.cclatain set.carcolor \\"],
    },
    "carcolor-diff.1": {
        "holds": [" - File Open Error", " - Unknown File Type", "Memory allocation Error", "patience sorting",
                  "old_index", "new_index", "colour_index", "cars_added", "colours_removed", "bit 15",
                  "differs in bit 15 of its word alone", "a car that moved gives its car line alone",
                  "car 1 is a set's first car", "Nothing added or removed is left out",
                  "is the old carinfo input file; nothing was written", "of the new set is inconsistent",
                  "carcolor-diff 1.0/ 2.0/", "a folder given twice",
                  "-o file, --output=file", "-f format, --format=format", "-h, --help", "--version",
                  f"carcolor {version}"],
        "lacks": ["Debian"],
    },
    "carcolor-patch.1": {
        "holds": MESSAGES + [" - File Create Error", " - File Write Error", "carcolor-diff -f json", "occurrence",
                             "0002 0011 Van: already applied", "0002 0012 Estate: added, after 0002 0011",
                             "not a comparison", "(line 5, column 35)", "is the carinfo input file; nothing was written",
                             "The patched set does not fit its files", "byte for byte those of B",
                             "a list that ends with exactly those colours", "with as many colours as the new car",
                             "with no temporary file", "carcolor-patch -o 2.0-mine 2.0/ mine.json",
                             "-o dir, --output=dir", "-r file, --reject-file=file",
                             "--dry-run", "-v, --verbose", "-h, --help", "--version", f"carcolor {version}"],
        "lacks": ["Debian"],
    },
}
# What mandoc's checker says of the pages, warnings and above.
lint = subprocess.run(["mandoc", "-T", "lint", "-W", "warning"] + [str(man / name) for name in PAGES],
                      capture_output=True, text=True)
check(lint.returncode == 0, f"mandoc -T lint: {lint.stdout.strip()}")
texts = {}
for name, expected in PAGES.items():
    text = rendered(man / name)
    texts[name] = text
    flat = " ".join(text.split())
    for phrase in expected["holds"]:
        check(" ".join(phrase.split()) in flat, f"{name} does not say {phrase!r}")
    for phrase in expected["lacks"]:
        check(phrase not in text, f"{name} says {phrase!r}")
    check(not re.search(r"(?<!No )such file or directory", flat), f"{name} has lost the No of a message")


def section(text, title):
    found = re.search(rf"^{title}\n(.*?)(?=^\S)", text, re.S | re.M)
    return found.group(1) if found else ""


def options_in(lines):
    return {option for line in lines for option in re.findall(r"(?<![\w-])--?[a-z][a-z-]*", line)}


# What each tool's --help lists against what its manual page lists.
CAUSES = (r"output is one of the inputs|inconsistent|could not be read|complete|command line|the same|differ"
          r"|not a comparison|would not fit|rejected|nothing is written|holds no set")
for tool, name in ((report, "carcolor-report.1"), (diff, "carcolor-diff.1"), (patch, "carcolor-patch.1")):
    help_text = subprocess.run([tool, "--help"], check=True, capture_output=True, text=True).stdout
    help_options = options_in(line for line in help_text.splitlines() if re.match(r"^ {2,6}-", line))
    page = texts[name]
    page_options = options_in(line for line in section(page, "DESCRIPTION").splitlines() if re.match(r"^ {5}-", line))
    check(help_options == page_options and help_options,
          f"{name}: --help lists the options {sorted(help_options)}, the manual page {sorted(page_options)}")

    help_statuses = dict(re.findall(r"^  (\d)  (.*(?:\n     .*)*)", help_text.split("Exit status:")[1], re.M))
    page_statuses = dict(re.findall(r"^ {5}(\d) +(.*(?:\n {5,}\S.*)*)", section(page, "EXIT STATUS"), re.M))
    check(set(help_statuses) == set(page_statuses) == {"0", "1", "2"},
          f"{name}: --help gives the exit statuses {sorted(help_statuses)}, the manual page {sorted(page_statuses)}")
    for status, words in help_statuses.items():
        # The same causes, in the short form and the long one.
        for cause in re.findall(CAUSES, " ".join(words.split())):
            check(cause in " ".join(page_statuses.get(status, "").split()),
                  f"{name}: exit status {status}: --help gives {cause!r}, the manual page does not")

# Every relative link of the Markdown files leads to a file of the tree.
tracked = subprocess.run(["git", "ls-files", "*.md"], cwd=source, check=True, capture_output=True, text=True)
for markdown in tracked.stdout.split():
    text = (source / markdown).read_text(encoding="utf-8")
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:|#", target):
            continue
        check((source / markdown).parent.joinpath(target.split("#")[0]).exists(),
              f"{markdown} links to {target}, which is not there")

for failure in failures:
    print(f"FAIL: {failure}")
print(f"{len(PAGES)} manual pages, --help and {len(tracked.stdout.split())} Markdown files: "
      f"{'all as they should be' if not failures else f'{len(failures)} failures'}")
sys.exit(1 if failures else 0)
