#!/usr/bin/python3
"""Reads a tree sample file (.t) of cld with DendroPy and with Biopython and
prints the taxon names and the first tree as each of them sees it, so that a
person can check that both take the translate block, quoted names included.

Run once with Debian's python3-dendropy and python3-biopython:
    cd tests/tools && /usr/bin/python3 read_tree_file.py read_tree_file.t > read_tree_file.txt

read_tree_file.t was written by cld (mcmc data=no on five taxa, sp-1, B.c,
Homo_sapiens, D and E, seed 5).
"""
import sys

import dendropy
from Bio import Phylo

path = sys.argv[1]

trees = dendropy.TreeList.get(path=path, schema="nexus")
print("DendroPy %s: %d trees" % (dendropy.__version__, len(trees)))
print("  taxa:", [t.label for t in trees.taxon_namespace])
print("  first tree:", trees[0].as_string(schema="newick", suppress_rooting=True).strip())

import Bio
phylo = list(Phylo.parse(path, "nexus"))
print("Biopython %s: %d trees" % (Bio.__version__, len(phylo)))
print("  taxa:", sorted(c.name for c in phylo[0].get_terminals()))
print("  first tree:", phylo[0].format("newick").strip())
