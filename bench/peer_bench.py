#!/usr/bin/env python3
"""lnl_bench beside a peer program (iqtree2, Debian package iqtree), in the
same run, on the same data, tree and fixed model parameters.

    peer_bench.py --lnl-bench BUILD/lnl_bench [--work DIR] [--rounds 3]
                  [--evals 200] [--shared ../shared/data/sim] [--no-peer]

The four sets: dna20x1000 and prot20x500 of the shared simulated data, and
dna50x5000 and dna200x2000 made by make_bench_data.py (fixed seeds). DNA
runs under GTR+G4 with the parameters of dna20x1000.params, protein under
WAG+G4, shape 0.5.

The peer's cost of one evaluation is the slope of its -z run: the time with
101 copies of the tree minus the time with 1 copy, divided by 100. The
programs take turns within each round (cld, then the peer's two runs), and
each program's figure is the median over the rounds, so that a passing load
on the machine weighs on both alike. Per set the table shows
ns per pattern x interior node x category of both programs, their ratio
(peer / cld), cld's clbytes / minbytes, its lnL, eval_ns and gen_ns.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DNA_MODEL_CLD = ("lset nst=6 rates=gamma ngammacat=4;\n"
                 "prset statefreqpr=fixed(0.3,0.2,0.22,0.28) revmatpr=fixed(1.2,4.5,0.9,1.1,5.2,1.0) "
                 "shapepr=fixed(0.5);\n")
DNA_MODEL_PEER = "GTR{1.2,4.5,0.9,1.1,5.2}+F{0.3,0.2,0.22,0.28}+G4{0.5}"
PROT_MODEL_CLD = ("lset rates=gamma ngammacat=4;\n"
                  "prset aamodelpr=fixed(wag) shapepr=fixed(0.5);\n")
PROT_MODEL_PEER = "WAG+G4{0.5}"


def read_tree(path):
    with open(path) as f:
        return f.read().strip()


def cld_commands(work, name, model, tree):
    path = os.path.join(work, name + ".cmds.nex")
    with open(path, "w") as f:
        f.write("#NEXUS\nbegin cladora;\n")
        f.write(model)
        f.write("usertree = %s\n" % (tree if tree.endswith(";") else tree + ";"))
        f.write("mcmcp startingtree=user nperts=0;\nend;\n")
    return path


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 == 1 else 0.5 * (v[len(v) // 2 - 1] + v[len(v) // 2])


def run_lnl_bench(binary, data, cmds, evals, extra):
    out = subprocess.run([binary, "--evals", str(evals)] + extra + [data, cmds], capture_output=True,
                         text=True, check=True).stdout
    line = [l for l in out.splitlines() if l.startswith("lnl_bench ")][-1]
    return dict(kv.split("=", 1) for kv in line.split()[1:])


def write_trees(work, name, tree_file, copies):
    trees = os.path.join(work, "%s.z%d.trees" % (name, copies))
    tree = read_tree(tree_file)
    with open(trees, "w") as f:
        for _ in range(copies):
            f.write(tree + "\n")
    return trees


def peer_seconds(work, name, data, tree_file, trees, model):
    prefix = os.path.join(work, "peer_%s" % name)
    t0 = time.perf_counter()
    subprocess.run(["iqtree2", "-s", data, "-te", tree_file, "-blfix", "-T", "1", "-m", model, "-z", trees,
                    "-pre", prefix, "-redo", "-quiet"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--lnl-bench", required=True)
    ap.add_argument("--work", default="/tmp/cld_peer_bench")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--evals", type=int, default=200)
    ap.add_argument("--shared", default=os.path.join(HERE, "..", "..", "shared", "data", "sim"))
    ap.add_argument("--no-peer", action="store_true", help="run lnl_bench only")
    ap.add_argument("--kernels", default="best", choices=["best", "scalar"])
    ap.add_argument("--gens", type=int, default=200, help="generations for lnl_bench's gen_ns (0: none)")
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    generated = os.path.join(args.work, "data")
    if not os.path.exists(os.path.join(generated, "dna200x2000.nex")):
        subprocess.run([sys.executable, os.path.join(HERE, "make_bench_data.py"), generated], check=True)
    sets = [
        ("dna20x1000", os.path.join(args.shared, "dna20x1000.nex"), os.path.join(args.shared, "dna20x1000.tree"),
         DNA_MODEL_CLD, DNA_MODEL_PEER),
        ("dna50x5000", os.path.join(generated, "dna50x5000.nex"), os.path.join(generated, "dna50x5000.tree"),
         DNA_MODEL_CLD, DNA_MODEL_PEER),
        ("dna200x2000", os.path.join(generated, "dna200x2000.nex"), os.path.join(generated, "dna200x2000.tree"),
         DNA_MODEL_CLD, DNA_MODEL_PEER),
        ("prot20x500", os.path.join(args.shared, "prot20x500.nex"), os.path.join(args.shared, "prot20x500.tree"),
         PROT_MODEL_CLD, PROT_MODEL_PEER),
    ]
    peer = not args.no_peer and shutil.which("iqtree2") is not None
    if not args.no_peer and not peer:
        print("iqtree2 not found (Debian package iqtree): the peer columns are left out")
    print("%-12s %8s %8s %8s %8s %9s %7s %14s %10s %10s %s" % ("set", "patterns", "internal", "cld_ns", "peer_ns",
                                                                "peer/cld", "cl/min", "cld_lnL", "eval_ns", "gen_ns",
                                                                "kernel"))
    for name, data, tree_file, model_cld, model_peer in sets:
        cmds = cld_commands(args.work, name, model_cld, read_tree(tree_file))
        extra = ["--kernels=" + args.kernels, "--gens", str(args.gens)]
        runs, slopes = [], []
        if peer:
            one_copy = write_trees(args.work, name, tree_file, 1)
            many_copies = write_trees(args.work, name, tree_file, 101)
        for _ in range(args.rounds):
            runs.append(run_lnl_bench(args.lnl_bench, data, cmds, args.evals, extra))
            if peer:
                one = peer_seconds(args.work, name, data, tree_file, one_copy, model_peer)
                many = peer_seconds(args.work, name, data, tree_file, many_copies, model_peer)
                slopes.append((many - one) / 100.0)
        r = runs[0]
        pnc = float(r["patterns"]) * float(r["internal"]) * float(r["categories"])
        cld_ns = median([float(x["ns_per_pnc"]) for x in runs])
        eval_ns = "%.0f" % median([float(x["eval_ns"]) for x in runs])
        gens = [float(x["gen_ns"]) for x in runs if x["gen_ns"] != "na"]
        gen_ns = "%.0f" % median(gens) if gens else "na"
        ratio_mem = float(r["clbytes"]) / float(r["minbytes"])
        if peer:
            peer_ns = median(slopes) * 1e9 / pnc
            print("%-12s %8s %8s %8.3f %8.3f %9.2f %7.3f %14s %10s %10s %s" % (
                name, r["patterns"], r["internal"], cld_ns, peer_ns, peer_ns / cld_ns, ratio_mem, r["lnL"],
                eval_ns, gen_ns, r["kernel"]))
        else:
            print("%-12s %8s %8s %8.3f %8s %9s %7.3f %14s %10s %10s %s" % (
                name, r["patterns"], r["internal"], cld_ns, "-", "-", ratio_mem, r["lnL"], eval_ns, gen_ns,
                r["kernel"]))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
