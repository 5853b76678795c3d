#!/usr/bin/env python3
"""A cancel as a user meets it: cancel.py ZAM WORK RUNS JOB...

Each JOB is LABEL:SOURCE:DESTINATION:BYTES (names in WORK). zam converts SOURCE on a pseudo-
terminal, as in a shell, and gets one Ctrl+C (SIGINT) once it has written BYTES; then the times
from the interrupt to the cancel's last line ("経過時間 ..." on the terminal) and from that line
to the process's end, which is when a shell's prompt comes back. The median of RUNS runs."""
import os
import pty
import select
import signal
import statistics
import subprocess
import sys
import time


def written(pid):
    try:
        with open('/proc/%d/io' % pid) as f:
            for line in f:
                if line.startswith('wchar:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def one_cancel(zam, work, source, dest, after):
    master, slave = pty.openpty()
    process = subprocess.Popen([zam, '-o', dest, source], cwd=work, stdin=slave, stdout=slave,
                               stderr=slave, start_new_session=True)
    os.close(slave)
    while 0 <= written(process.pid) < after:
        time.sleep(0.0005)
    start = time.perf_counter()
    os.kill(process.pid, signal.SIGINT)
    text, last_line = b'', None
    while True:
        if not select.select([master], [], [], 30)[0]:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal's other end has gone
            break
        if not chunk:
            break
        text += chunk
        if last_line is None and '経過時間'.encode() in text and text.endswith(b'\n'):
            last_line = time.perf_counter()
    process.wait()
    end = time.perf_counter()
    os.close(master)
    if process.returncode != 130 or last_line is None:
        raise SystemExit('cancel.py: the run was not cancelled (%d): %r' %
                         (process.returncode, text[-200:]))
    return last_line - start, end - last_line


def main():
    zam, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    for job in sys.argv[4:]:
        label, source, dest, after = job.split(':')
        lines, ends = [], []
        for _ in range(runs):
            to_line, to_end = one_cancel(zam, work, source, dest, int(after))
            lines.append(to_line)
            ends.append(to_end)
        to_line, to_end = statistics.median(lines), statistics.median(ends)
        print(label)
        print('  Ctrl+C to the cancel\'s last line  %6.1f ms' % (1000 * to_line))
        print('  that line to the prompt           %6.1f ms' % (1000 * to_end))
        limit = 20
        print('  goal: the prompt within %d ms of the cancel\'s last line: %.1f ms <= %d ms: %s'
              % (limit, 1000 * to_end, limit, 'holds' if 1000 * to_end <= limit
                 else 'does not hold'))


main()
