#!/usr/bin/env python3
"""Wall times of whole processes run in turn: timing.py [--spread] RUNS CMD... [-- CMD...]...

Runs every command once to warm up, then RUNS rounds in which each command runs once. The order
within a round is shuffled (with a fixed seed, so that a rerun gives the same orders): what a
process pays depends on the one before it (the memory it freed, the processors it left awake),
and a fixed order would give one command the same neighbour every round. Prints each command's
median wall time in seconds, one line per command, in the order given; with --spread the line
also holds the first and third quartiles.

A command may begin with words of the form @rm=PATH: PATH is removed before each of its runs,
outside the timing, so that the command writes a new file instead of replacing one.

BENCH_CPUS (for example 0-3) pins every run to those processors."""
import os
import random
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
    args = sys.argv[1:]
    spread = args[:1] == ['--spread']
    if spread:
        args = args[1:]
    runs = int(args[0])
    commands, current = [], []
    for word in args[1:]:
        if word == '--':
            commands.append(current)
            current = []
        else:
            current.append(word)
    commands.append(current)
    removals = []
    for i, cmd in enumerate(commands):
        paths = [w[4:] for w in cmd if w.startswith('@rm=')]
        removals.append(paths)
        commands[i] = [w for w in cmd if not w.startswith('@rm=')]
    pin = os.environ.get('BENCH_CPUS')
    preexec = (lambda: os.sched_setaffinity(0, cpus(pin))) if pin else None
    order = random.Random(27)
    times = [[] for _ in commands]
    for round_ in range(runs + 1):
        turn = list(range(len(commands)))
        if round_ > 0:
            order.shuffle(turn)
        for i in turn:
            for path in removals[i]:
                try:
                    os.remove(path)
                except FileNotFoundError:
                    pass
            start = time.perf_counter()
            subprocess.run(commands[i], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           preexec_fn=preexec, check=False)
            if round_ > 0:
                times[i].append(time.perf_counter() - start)
    for t in times:
        if spread and len(t) >= 2:
            q1, _, q3 = statistics.quantiles(t, n=4)
            print('%.4f %.4f %.4f' % (statistics.median(t), q1, q3))
        else:
            print('%.4f' % statistics.median(t))


main()
