#!/usr/bin/env python3
"""A mutation pass: single-token changes to the core, the file layer and the
POSIX file routines, each built and run against the test suite of the build
without the window. A change no test notices is alive: either a test is
missing, or the change does nothing a user could see (an equivalent one,
named with its reason in tools/mutants-equivalent.txt).

  mutants.py SOURCE_DIR WORK_DIR [--count N] [--jobs J] [--seed S] [--again]

Writes WORK_DIR/report.txt: the score of each file, every change left alive
and whether it is named equivalent. Exits 1 when a change is alive that is
not named. With --again, only the changes the last pass left alive are made
again (as after a test is added for them); the others keep their outcome,
kept in WORK_DIR/outcomes.json.
"""
import argparse
import json
import random
import re
import shutil
import subprocess
import sys
import threading
from dataclasses import dataclass
from pathlib import Path

FILES = ["src/core/*.cpp", "src/core/*.h", "src/files/*.cpp", "src/files/*.h", "src/platform/file_io_posix.cpp",
         "src/platform/write_all.h"]

# Operators and their replacements, as whole tokens.
OPERATORS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==", "&&": "||", "||": "&&",
             "+": "-", "-": "+", "*": "/", "/": "*", "%": "/", "+=": "-=", "-=": "+=", "<<": ">>", ">>": "<<"}
KEYWORDS = {"true": "false", "false": "true"}
TOKEN = re.compile(r"""(?P<string>"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')|(?P<comment>//.*)"""
                   r"""|(?P<number>\b(?:0x[0-9A-Fa-f]+|\d+)\b)|(?P<word>\b[A-Za-z_]\w*\b)"""
                   r"""|(?P<operator>->|::|&&|\|\||<<=|>>=|<=|>=|==|!=|\+=|-=|<<|>>|[<>+\-*/%])""")
# A statement on a line of its own that can go without the rest failing to
# build: a call, an assignment, an increment.
STATEMENT = re.compile(r"^\s*(?!return\b|if\b|for\b|while\b|case\b|default\b|else\b|using\b|const\b|static\b|"
                       r"constexpr\b|auto\b|std::\w+\s+\w+\s*[=({;])[A-Za-z_][\w:.\->\[\]]*(\s*(\(.*\)|[+\-*/|&]?=.*|\+\+|--))\s*;\s*$")


@dataclass
class Mutant:
    path: str
    line: int  # from 1
    column: int  # from 0
    original: str
    replacement: str

    def describe(self):
        return f"{self.path}:{self.line}: {self.original!r} -> {self.replacement!r}"

    # What names the change in tools/mutants-equivalent.txt, wherever its line
    # has moved to: the file, the line's text and the change.
    text: str = ""

    def key(self):
        return f"{self.path} | {self.text.strip()} | {self.original.strip() or '(the line)'} -> " \
               f"{self.replacement or '(nothing)'}"


def candidates(source):
    found = []
    for pattern in FILES:
        for path in sorted(source.glob(pattern)):
            relative = str(path.relative_to(source))
            in_block_comment = in_raw_string = False
            for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                stripped = text.strip()
                if in_block_comment or stripped.startswith("/*"):
                    in_block_comment = "*/" not in stripped
                    continue
                # Raw strings are text the documents hold, such as the page's
                # style sheet: left alone.
                if in_raw_string or 'R"(' in text:
                    in_raw_string = ')"' not in text.split('R"(')[-1]
                    continue
                if stripped.startswith(("#", "//")) or "static_assert" in text or "template" in stripped:
                    continue
                if STATEMENT.match(text) and not stripped.startswith(("}", "{")):
                    found.append(Mutant(relative, number, 0, text, "", text))
                for token in TOKEN.finditer(text):
                    kind = token.lastgroup
                    value = token.group()
                    if kind in ("string", "comment"):
                        if kind == "comment":
                            break
                        continue
                    if kind == "operator" and value in OPERATORS:
                        # Binary operators only, which the format keeps between spaces;
                        # shifts only by numbers (the documents' << is output).
                        before, after = text[:token.start()], text[token.end():]
                        if not (before.endswith(" ") and after.startswith(" ")):
                            continue
                        if value in ("<<", ">>") and not after.lstrip()[:1].isdigit():
                            continue
                        found.append(Mutant(relative, number, token.start(), value, OPERATORS[value], text))
                    elif kind == "number":
                        number_value = int(value, 16) if value.startswith("0x") else int(value, 8 if value.startswith("0") else 10)
                        new = "1" if value == "0" else ("0" if value == "1" else
                                                        (f"0x{number_value + 1:0{len(value) - 2}X}" if value.startswith("0x")
                                                         else str(number_value + 1)))
                        found.append(Mutant(relative, number, token.start(), value, new, text))
                    elif kind == "word" and value in KEYWORDS:
                        found.append(Mutant(relative, number, token.start(), value, KEYWORDS[value], text))
    return found


def apply(tree, mutant):
    path = tree / mutant.path
    lines = path.read_text(encoding="utf-8").split("\n")
    text = lines[mutant.line - 1]
    if mutant.replacement == "" and mutant.column == 0:
        lines[mutant.line - 1] = ""
    else:
        assert text[mutant.column:mutant.column + len(mutant.original)] == mutant.original
        lines[mutant.line - 1] = text[:mutant.column] + mutant.replacement + text[mutant.column + len(mutant.original):]
    path.write_text("\n".join(lines), encoding="utf-8")


def run(command, cwd, timeout):
    try:
        return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def test(tree):
    return run(["ctest", "--test-dir", "build", "-j2", "--stop-on-failure", "--timeout", "300", "--no-tests=error"],
               tree, 3600)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source", type=Path)
    parser.add_argument("work", type=Path)
    parser.add_argument("--count", type=int, default=250)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--again", action="store_true")
    arguments = parser.parse_args()
    source, work = arguments.source.resolve(), arguments.work.resolve()

    everything = candidates(source)
    chosen = random.Random(arguments.seed).sample(everything, min(arguments.count, len(everything)))
    chosen.sort(key=lambda m: (m.path, m.line, m.column))
    print(f"{len(chosen)} changes of {len(everything)} candidates, {arguments.jobs} at a time")

    # A tree and a build of its own for each job.
    trees = []
    for job in range(arguments.jobs):
        tree = work / f"tree{job}"
        if tree.exists():
            shutil.rmtree(tree)
        files = subprocess.run(["git", "ls-files", "-z"], cwd=source, capture_output=True, check=True).stdout
        for name in files.decode().split("\0"):
            if name and (source / name).is_file():
                (tree / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(source / name, tree / name)
        # A checkout of its own, for the tests that ask git what the tree holds.
        subprocess.run(["git", "init", "-q"], cwd=tree, check=True)
        subprocess.run(["git", "add", "-A"], cwd=tree, check=True)
        subprocess.run(["cmake", "-S", str(tree), "-B", str(tree / "build"), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_FLAGS=-O1", "-DCARCOLOR_BUILD_GUI=OFF"],
                       check=True, capture_output=True)
        if run(["cmake", "--build", "build"], tree, 1800) != 0:
            sys.exit(f"the tree of job {job} does not build as it is")
        trees.append(tree)
    # A suite that fails as it is would call every change killed.
    if test(trees[0]) != 0:
        sys.exit(f"the suite fails with no change made: see {trees[0]}/build/Testing/Temporary/LastTest.log")

    results = {}
    kept = work / "outcomes.json"
    if arguments.again and kept.exists():
        earlier = json.loads(kept.read_text(encoding="utf-8"))
        for mutant in chosen:
            if earlier.get(mutant.key(), "alive") != "alive":
                results[mutant.key()] = (mutant, earlier[mutant.key()])
    lock = threading.Lock()
    queue = [mutant for mutant in chosen if mutant.key() not in results]

    def worker(tree):
        while True:
            with lock:
                if not queue:
                    return
                mutant = queue.pop(0)
            original = (tree / mutant.path).read_text(encoding="utf-8")
            apply(tree, mutant)
            if run(["cmake", "--build", "build"], tree, 900) != 0:
                outcome = "stillborn"
            else:
                tested = test(tree)
                outcome = "alive" if tested == 0 else "killed"
            (tree / mutant.path).write_text(original, encoding="utf-8")
            with lock:
                results[mutant.key()] = (mutant, outcome)
                print(f"{len(results)}/{len(chosen)} {outcome:9} {mutant.describe()}", flush=True)

    threads = [threading.Thread(target=worker, args=(tree,)) for tree in trees]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    # The trees built back as they were, for the next run.
    for tree in trees:
        run(["cmake", "--build", "build"], tree, 1800)

    kept.write_text(json.dumps({key: outcome for key, (_, outcome) in results.items()}, indent=0) + "\n",
                    encoding="utf-8")

    equivalent = {}
    listed = source / "tools" / "mutants-equivalent.txt"
    for text in listed.read_text(encoding="utf-8").splitlines() if listed.exists() else []:
        if text and not text.startswith("#"):
            key, _, why = text.partition("  # ")
            equivalent[key.strip()] = why.strip()

    scores = {}
    alive = []
    for mutant, outcome in results.values():
        score = scores.setdefault(mutant.path, {"killed": 0, "alive": 0, "equivalent": 0, "stillborn": 0})
        if outcome == "alive" and mutant.key() in equivalent:
            outcome = "equivalent"
        score[outcome] += 1
        if outcome == "alive":
            alive.append(mutant)
    lines = ["file | killed | equivalent | alive | did not build", "---|---|---|---|---"]
    for path, score in sorted(scores.items()):
        lines.append(f"{path} | {score['killed']} | {score['equivalent']} | {score['alive']} | {score['stillborn']}")
    lines.append("")
    lines += ["alive: " + mutant.key() for mutant in alive]
    report = "\n".join(lines) + "\n"
    (work / "report.txt").write_text(report, encoding="utf-8")
    print(report)
    sys.exit(1 if alive else 0)


if __name__ == "__main__":
    main()
