#!/usr/bin/env python3
"""Independent counts of taxa, characters and unique site patterns.

Reads the small NEXUS files of tests/data/likelihood (one sequence or one row
of values per taxon, not interleaved), applies the deletions, exclusions and
divisions of each case below, and counts per division the distinct sites:
a site is one column, or three consecutive columns of a codon division; two
sites are alike when every taxon in use has the same symbol (letter case
ignored) at every position. Continuous characters are never merged.

Writes tests/data/likelihood/patterns_expected.txt, one line per case:
    <case> taxa=<n> chars=<n> patterns=<p1>,<p2>,...
The test (compress_e2e_test.cpp) runs the same cases through cld.

Run: python3 tests/likelihood/patterns.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "likelihood")

# case: file, deleted taxa, excluded characters (1-based), divisions as
# (first, last, columns per site, continuous) with 1-based inclusive ranges.
CASES = [
    ("dna_whole", "dna20x1000.nex", [], [], [(1, 1000, 1, False)]),
    ("dna_two_divisions", "dna20x1000.nex", ["t03", "t20"], list(range(1, 11)) + [777],
     [(1, 500, 1, False), (501, 1000, 1, False)]),
    ("protein_whole", "prot20x500.nex", [], [], [(1, 500, 1, False)]),
    ("protein_deleted", "prot20x500.nex", ["t01", "t02", "t05", "t06", "t07", "t08", "t09", "t10", "t11",
                                           "t12", "t13", "t14", "t15", "t16", "t17"], [],
     [(1, 500, 1, False)]),
    ("codon_and_sites", "codon.nex", [], [], [(1, 12, 3, False), (13, 15, 1, False)]),
    ("continuous", "continuous.nex", [], [], [(1, 4, 1, True)]),
]


def read_matrix(name):
    rows = []
    inside = False
    with open(os.path.join(DATA, name)) as fh:
        for line in fh:
            text = line.strip()
            if text.lower() == "matrix":
                inside = True
                continue
            if inside:
                if text.startswith(";"):
                    break
                if not text:
                    continue
                parts = text.split()
                if len(parts) == 2:
                    rows.append((parts[0], list(parts[1].upper())))
                else:
                    rows.append((parts[0], parts[1:]))
    return rows


def main():
    lines = []
    for case, name, deleted, excluded, divisions in CASES:
        rows = [r for r in read_matrix(name) if r[0] not in deleted]
        nchar = len(rows[0][1])
        in_use = [j for j in range(1, nchar + 1) if j not in excluded]
        counts = []
        for first, last, per_site, continuous in divisions:
            seen = set()
            count = 0
            for j in range(first, last + 1, per_site):
                if j in excluded:
                    continue
                site = tuple(tuple(r[1][j - 1 + m] for r in rows) for m in range(per_site))
                if continuous:
                    count += 1
                elif site not in seen:
                    seen.add(site)
                    count += 1
            counts.append(count)
        lines.append("%s taxa=%d chars=%d patterns=%s" % (case, len(rows), len(in_use),
                                                          ",".join(str(c) for c in counts)))
    with open(os.path.join(DATA, "patterns_expected.txt"), "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
