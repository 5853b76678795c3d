#!/usr/bin/env python3
"""Wall times of commands run in turn: timing.py RUNS CMD... [-- CMD...]...

Runs every command once to warm up, then RUNS rounds in which each command runs once, one
after the other, so that a change in the machine's load falls on all of them alike; prints each
command's median wall time in seconds, one line per command, in the order given. BENCH_CPUS
(for example 0-3) pins every run to those processors."""
import os
import statistics
import subprocess
import sys
import time


def cpus(spec):
    out = set()
    for part in spec.split(','):
        lo, _, hi = part.partition('-')
        out.update(range(int(lo), int(hi or lo) + 1))
    return out


def main():
    runs = int(sys.argv[1])
    commands, current = [], []
    for word in sys.argv[2:]:
        if word == '--':
            commands.append(current)
            current = []
        else:
            current.append(word)
    commands.append(current)
    pin = os.environ.get('BENCH_CPUS')
    preexec = (lambda: os.sched_setaffinity(0, cpus(pin))) if pin else None
    times = [[] for _ in commands]
    for round_ in range(runs + 1):
        for i, cmd in enumerate(commands):
            start = time.perf_counter()
            subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           preexec_fn=preexec, check=False)
            if round_ > 0:
                times[i].append(time.perf_counter() - start)
    for t in times:
        print('%.4f' % statistics.median(t))


main()
