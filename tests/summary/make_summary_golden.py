#!/usr/bin/env python3
"""Writes the expected outputs of the summary golden cases.

Each folder under tests/data/summary/golden holds a case.txt:

    file NAME PATH      copy tests/data/PATH into the run folder as NAME
    input LINE          a line of the program's standard input ("quit" follows the last)
    compare NAME...     the outputs kept: files of the run folder, and "screen"
                        (standard output, kept as screen.txt)

The script runs the given cld on every case (or the cases named) in a fresh
folder and writes the outputs named by "compare" next to case.txt.
tests/summary/summary_golden_test.cpp runs the same cases and compares the
outputs byte for byte. The committed outputs were written by the program
as it was before the name lists were indexed and the split search hashed,
so that the test holds the summaries to what they printed then.

    tests/summary/make_summary_golden.py --cld build/cld [CASE...]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data"))
GOLDEN = os.path.join(DATA, "summary", "golden")


def read_case(path):
    files, inputs, compare = [], [], []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word == "file":
                name, source = rest.split()
                files.append((name, source))
            elif word == "input":
                inputs.append(rest)
            elif word == "compare":
                compare.extend(rest.split())
            else:
                sys.exit(f"{path}: unknown line: {line}")
    return files, inputs, compare


def run_case(cld, case):
    files, inputs, compare = read_case(os.path.join(GOLDEN, case, "case.txt"))
    work = tempfile.mkdtemp(prefix="summary_golden_")
    try:
        for name, source in files:
            shutil.copyfile(os.path.join(DATA, source), os.path.join(work, name))
        stdin = "".join(line + "\n" for line in inputs) + "quit\n"
        result = subprocess.run([cld], input=stdin.encode(), cwd=work, capture_output=True, timeout=600)
        if result.returncode != 0:
            sys.exit(f"{case}: cld exited with {result.returncode}")
        for name in compare:
            target = os.path.join(GOLDEN, case, "screen.txt" if name == "screen" else name)
            if name == "screen":
                data = result.stdout
            else:
                with open(os.path.join(work, name), "rb") as f:
                    data = f.read()
            with open(target, "wb") as f:
                f.write(data)
    finally:
        shutil.rmtree(work)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cld", required=True, help="the cld binary")
    parser.add_argument("cases", nargs="*", help="case folders (default: all)")
    args = parser.parse_args()
    cld = os.path.abspath(args.cld)
    cases = args.cases or sorted(d for d in os.listdir(GOLDEN) if os.path.isdir(os.path.join(GOLDEN, d)))
    for case in cases:
        run_case(cld, case)
        print(case)


if __name__ == "__main__":
    main()
