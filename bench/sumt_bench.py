#!/usr/bin/env python3
"""sumt beside a DendroPy split count of the same tree files.

Makes the sample files with cld itself (fixed seeds) into the work folder,
once, and keeps them there:

    prior50      2 x 50,000 trees of 50 taxa sampled from the prior (data=no):
                 a diffuse sample, nearly every split and topology distinct
    posterior50  2 x 50,000 trees of 50 taxa sampled from the posterior of a
                 simulated alignment of 500 sites: few distinct splits
    prior2000    2 x 501 trees of 2000 taxa sampled from the prior
    sizes        for 500, 1000, 2000 and 4000 taxa, one run of 70 prior trees 10
                 generations apart (so that, as in a posterior sample, the trees
                 share most of their splits while nearly every topology is new),
                 and the same file cut to its first 10 trees

Then, in every round, it times `cld` running `sumt` on each set and, beside
it, the peer: DendroPy (Debian's python3-dendropy, run with /usr/bin/python3)
reading the same files and counting every split of every tree. Each time is
the smallest of --rounds rounds. It prints per set both times and the ratio
peer / cld, and per size the time of one tree, the slope between the 70- and
the 10-tree file, (t70 - t10) / 60: of sumt as it is, and of sumt without
the tree probabilities (Calctrprobs=No), which leaves reading and counting
the tree, and the ratio of each to the size before.

    bench/sumt_bench.py --cld build/cld [--work DIR] [--rounds N] [--no-peer] [--sets a,b]
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_bench_data  # noqa: E402  (the simulated alignment)

PEER_PYTHON = "/usr/bin/python3"
SIZES = [500, 1000, 2000, 4000]
SIZE_TREES = (10, 70)       # the two files of each size

# The split count of the peer: every file, every tree, every split.
PEER_SCRIPT = r'''
import sys, collections, dendropy
taxa = dendropy.TaxonNamespace()
counts = collections.Counter()
trees = 0
for path in sys.argv[1:]:
    for tree in dendropy.Tree.yield_from_files(files=[path], schema="nexus", taxon_namespace=taxa):
        tree.encode_bipartitions()
        for edge in tree.postorder_edge_iter():
            counts[edge.bipartition.split_bitmask] += 1
        trees += 1
print(trees, len(counts))
'''


def taxa_block(names, sites=None):
    lines = ["#NEXUS", "begin data;", "dimensions ntax=%d nchar=%d;" % (len(names), len(sites[names[0]]) if sites else 4),
             "format datatype=dna;", "matrix"]
    for name in names:
        lines.append("%s %s" % (name, "".join(sites[name]) if sites else "ACGT"))
    lines += [";", "end;"]
    return "\n".join(lines) + "\n"


def run_cld(cld, work, name, commands):
    """Runs the commands in batch mode in the work folder; its screen goes to name.log."""
    path = os.path.join(work, name + ".run.nex")
    with open(path, "w") as f:
        f.write("#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n")
        f.write(commands + "\nend;\n")
    with open(os.path.join(work, name + ".log"), "w") as log:
        result = subprocess.run([cld, path], cwd=work, stdout=log, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        sys.exit("cld failed on %s (see %s.log)" % (name, os.path.join(work, name)))


def prior_sample(cld, work, name, ntax, ngen, samplefreq, nruns, seed):
    names = ["T%d" % (i + 1) for i in range(ntax)]
    with open(os.path.join(work, name + ".nex"), "w") as f:
        f.write(taxa_block(names))
    run_cld(cld, work, name + ".mcmc",
            "execute %s.nex;\nmcmc data=no ngen=%d samplefreq=%d printfreq=%d nruns=%d nchains=1 mcmcdiagn=no "
            "seed=%d swapseed=%d runidseed=%d filename=%s;" % (name, ngen, samplefreq, ngen, nruns, seed, seed + 1,
                                                               seed + 2, name))


def posterior_sample(cld, work):
    import random
    sys.setrecursionlimit(10000)
    rng = random.Random(5050500)
    tree = make_bench_data.yule_tree(50, rng)
    seqs = make_bench_data.simulate(tree, 500, rng)
    with open(os.path.join(work, "posterior50.nex"), "w") as f:
        f.write(taxa_block(sorted(seqs), seqs))
    run_cld(cld, work, "posterior50.mcmc",
            "execute posterior50.nex;\nmcmc ngen=499990 samplefreq=10 printfreq=499990 nruns=2 nchains=1 "
            "mcmcdiagn=no seed=2021 swapseed=2022 runidseed=2023 filename=posterior50;")


def first_trees(source, target, count):
    """The file cut after its first count tree statements."""
    with open(source) as f, open(target, "w") as out:
        trees = 0
        for line in f:
            if line.lstrip().startswith("tree "):
                trees += 1
                if trees > count:
                    continue
            out.write(line)


def make_data(cld, work, sets):
    made = os.path.join(work, "made")
    os.makedirs(made, exist_ok=True)

    def once(key, make):
        stamp = os.path.join(made, key)
        if not os.path.exists(stamp):
            print("making %s ..." % key, flush=True)
            make()
            open(stamp, "w").close()

    if "prior50" in sets:
        once("prior50", lambda: prior_sample(cld, work, "prior50", 50, 499990, 10, 2, 1001))
    if "posterior50" in sets:
        once("posterior50", lambda: posterior_sample(cld, work))
    if "prior2000" in sets:
        once("prior2000", lambda: prior_sample(cld, work, "prior2000", 2000, 500000, 1000, 2, 3003))
    if "sizes" in sets:
        for n in SIZES:
            def make(n=n):
                name = "size%d" % n
                prior_sample(cld, work, name, n, 10 * (SIZE_TREES[1] - 1), 10, 1, 4000 + n)
                first_trees(os.path.join(work, name + ".t"), os.path.join(work, "%sx%d.t" % (name, SIZE_TREES[0])),
                            SIZE_TREES[0])
                shutil.copyfile(os.path.join(work, name + ".t"), os.path.join(work, "%sx%d.t" % (name, SIZE_TREES[1])))
            once("size%d" % n, make)


def seconds(command, cwd):
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("failed: %s" % " ".join(command))
    return elapsed


def sumt_command(cld, work, data, base, nruns, settings=""):
    path = os.path.join(work, "sumt_%s%s.nex" % (base, "_notrprobs" if settings else ""))
    with open(path, "w") as f:
        f.write("#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                "execute %s.nex;\nsumt filename=%s nruns=%d %s;\nend;\n" % (data, base, nruns, settings))
    return [cld, path]


def tree_files(work, base, nruns):
    if nruns == 1:
        return [os.path.join(work, base + ".t")]
    return [os.path.join(work, "%s.run%d.t" % (base, r + 1)) for r in range(nruns)]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cld", required=True)
    ap.add_argument("--work", default="/tmp/cld_sumt_bench")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--no-peer", action="store_true", help="time cld only")
    ap.add_argument("--sets", default="prior50,posterior50,prior2000,sizes")
    args = ap.parse_args()
    cld = os.path.abspath(args.cld)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    sets = args.sets.split(",")
    make_data(cld, work, sets)
    peer = os.path.join(work, "peer_split_count.py")
    with open(peer, "w") as f:
        f.write(PEER_SCRIPT)

    # (key, data file, tree file base, runs, sumt settings)
    files = [(s, s, s, 2, "") for s in ("prior50", "posterior50", "prior2000") if s in sets]
    if "sizes" in sets:
        for n in SIZES:
            for count in SIZE_TREES:
                base = "size%dx%d" % (n, count)
                files.append((base, "size%d" % n, base, 1, ""))
                files.append((base + "r", "size%d" % n, base, 1, "calctrprobs=no"))
    best = {}
    for _ in range(args.rounds):
        for key, data, base, nruns, settings in files:
            t = seconds(sumt_command(cld, work, data, base, nruns, settings), work)
            best[(key, "cld")] = min(t, best.get((key, "cld"), t))
            if not args.no_peer and not key.startswith("size"):
                t = seconds([PEER_PYTHON, peer] + tree_files(work, base, nruns), work)
                best[(key, "peer")] = min(t, best.get((key, "peer"), t))

    sets_timed = [f for f in files if not f[0].startswith("size")]
    if sets_timed:
        print("%-12s %10s %10s %12s" % ("set", "cld s", "peer s", "peer / cld"))
    for key, _, _, _, _ in sets_timed:
        c = best[(key, "cld")]
        if args.no_peer:
            print("%-12s %10.2f" % (key, c))
        else:
            p = best[(key, "peer")]
            print("%-12s %10.2f %10.2f %12.2f" % (key, c, p, p / c))
    if "sizes" in sets:
        print("\n%-8s %14s %8s %20s %8s" % ("taxa", "sumt ms/tree", "ratio", "no trprobs ms/tree", "ratio"))
        previous = {}
        for n in SIZES:
            row = "%-8d" % n
            for suffix, width in (("", 14), ("r", 20)):
                keys = ["size%dx%d%s" % (n, count, suffix) for count in SIZE_TREES]
                per_tree = (best[(keys[1], "cld")] - best[(keys[0], "cld")]) / (SIZE_TREES[1] - SIZE_TREES[0]) * 1000
                ratio = "" if suffix not in previous else "%.2f" % (per_tree / previous[suffix])
                row += " %*.2f %8s" % (width, per_tree, ratio)
                previous[suffix] = per_tree
            print(row)


if __name__ == "__main__":
    main()
