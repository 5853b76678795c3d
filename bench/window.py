#!/usr/bin/env python3
"""The window against zam: window.py WORK WINDOW ZAM RUNS JOB...

Each JOB is LABEL:SOURCE:DESTINATION:TARGET (names in WORK; TARGET bin, hex or mot). For each
job, round after round, zam converts SOURCE (its whole process timed) and the window does
(started on SOURCE as if it had been dropped on it, under an Xvfb display of its own; timed from
the Enter that presses Convert to the destination being put in place, which inotify tells, so
that the window's own start-up does not count), the two in an order drawn anew each round. The
first round warms up; the median of RUNS rounds counts, with the quartiles beside it and the
processor time of each, and the median of the rounds' own ratios (the window's time over
zam's in the same round). This machine's speed drifts over minutes, and the two runs of a round,
made back to back, are what the drift touches least, so the goal of 1.05x is judged on that
median, for the sources of 1 GiB or more. Beside it: the share of the machine's processor time
that the host of a virtual machine took from it during each run (its steal time), and the
median ratio of the rounds in which it took under 1 % during both runs.

With OTHER_WINDOW naming another build of the window, that build is timed in the same rounds
(the three in an order drawn anew for each job) and shown beside, without a goal.

Then, in one more run of each job that MEASURE_BAR lists (by its number, from 1; default: the
jobs whose source has 1 GiB or more; none for none), untimed, the progress bar's pixels are read
100 times a second: how often its fill changes, its largest jump between two looks made on
time, and the longest time it stands still. Then Esc in the middle of a run: the time from the
key to the cancel box.

Needs Xvfb, xdotool, libX11 and libXtst (which xdotool brings)."""
import ctypes
import ctypes.util
import os
import random
import select
import signal
import statistics
import struct
import subprocess
import sys
import time

# --- Xlib through ctypes: the key presses, and the window's pixels --------------------------


class XImage(ctypes.Structure):
    pass


XImage._fields_ = [
    ('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
    ('format', ctypes.c_int), ('data', ctypes.POINTER(ctypes.c_uint8)),
    ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
    ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
    ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int),
    ('red_mask', ctypes.c_ulong), ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong),
    ('obdata', ctypes.c_void_p), ('create_image', ctypes.c_void_p),
    ('destroy_image', ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(XImage))),
    ('get_pixel', ctypes.c_void_p), ('put_pixel', ctypes.c_void_p),
    ('sub_image', ctypes.c_void_p), ('add_pixel', ctypes.c_void_p)]

ZPIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)
KEYSYMS = {'Return': 0xFF0D, 'Escape': 0xFF1B}


class Display:
    def __init__(self, name):
        self.x = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
        self.xtst = ctypes.CDLL(ctypes.util.find_library('Xtst') or 'libXtst.so.6')
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.dpy = self.x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise SystemExit('window.py: cannot open display ' + name)
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]

    def key(self, name):
        """Presses and releases a key, as the keyboard would, and sends it at once."""
        code = self.x.XKeysymToKeycode(self.dpy, KEYSYMS[name])
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)

    def pixels(self, window, x, y, width, height):
        """The window's pixels in that rectangle, rows of 0xRRGGBB values."""
        image = self.x.XGetImage(self.dpy, window, x, y, width, height, ALL_PLANES, ZPIXMAP)
        if not image:
            return None
        im = image.contents
        step = im.bits_per_pixel // 8
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        rows = []
        for r in range(im.height):
            line = raw[r * im.bytes_per_line:r * im.bytes_per_line + im.width * step]
            rows.append([int.from_bytes(line[i:i + 3], 'little') for i in range(0, len(line), step)])
        im.destroy_image(image)
        return rows


def start_xvfb():
    """An Xvfb display of its own (the first free number, as Xvfb finds it)."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '640x480x24',
                             '-dpi', '96', '-nolisten', 'tcp'], pass_fds=[write],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit('window.py: Xvfb did not start')
        number += chunk
    os.close(read)
    return xvfb, ':' + number.decode().strip()


# --- inotify through ctypes: when the destination is put in place ---------------------------

IN_MOVED_TO = 0x80
IN_CREATE = 0x100
libc = ctypes.CDLL(None, use_errno=True)


class Arrival:
    """Watches a folder for a name's arrival (a rename into it, or a new file)."""

    def __init__(self, folder, name):
        self.name = name.encode()
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        libc.inotify_add_watch(self.fd, folder.encode(), IN_MOVED_TO | IN_CREATE)

    def wait(self, timeout):
        """The time at which the name arrived, or None after timeout seconds."""
        end = time.perf_counter() + timeout
        while True:
            left = end - time.perf_counter()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                return None
            now = time.perf_counter()
            data = os.read(self.fd, 65536)
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from('iIII', data, at)
                name = data[at + 16:at + 16 + length].rstrip(b'\0')
                at += 16 + length
                if name == self.name and mask & (IN_MOVED_TO | IN_CREATE):
                    return now

    def close(self):
        os.close(self.fd)


# --- The window, driven from outside --------------------------------------------------------


def xdotool(env, *args):
    out = subprocess.run(['xdotool', *args], env=env, capture_output=True, text=True, timeout=60)
    return out.stdout.split()


class Window:
    """One start of the window on a source, as if the source had been dropped on it."""

    def __init__(self, program, work, source, env, display):
        self.env, self.display = env, display
        self.process = subprocess.Popen([program, source], cwd=work, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = xdotool(env, 'search', '--sync', '--onlyvisible', '--pid', str(self.process.pid),
                        '--name', '^Zamverter$')
        if not found:
            raise SystemExit('window.py: the window did not appear')
        self.id = int(found[0])
        xdotool(env, 'windowfocus', '--sync', str(self.id))
        time.sleep(0.3)  # drawn and idle

    def choose(self, dest, target):
        """The target and the destination, by the keyboard: the focus is in the destination box
        with its proposal selected; Motorola S is the option below Intel HEX, two fields back."""
        if target == 'mot':
            xdotool(self.env, 'key', '--delay', '20', 'shift+Tab', 'shift+Tab', 'Down', 'Tab', 'Tab')
        xdotool(self.env, 'key', 'ctrl+a')
        xdotool(self.env, 'type', '--delay', '5', dest)
        time.sleep(0.2)

    def wait_for_box(self, title):
        return xdotool(self.env, 'search', '--sync', '--onlyvisible', '--pid',
                       str(self.process.pid), '--name', '^' + title + '$')

    def close(self):
        # SIGTERM closes the window as its close box does, a box that waits included.
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def machine_ticks():
    """The machine's processor ticks so far: all of them, and those that the host of a virtual
    machine gave to others while this one had work (its steal time; 0 elsewhere)."""
    with open('/proc/stat') as f:
        fields = [int(v) for v in f.readline().split()[1:9]]
    return sum(fields), fields[7] if len(fields) > 7 else 0


class Stolen:
    """The share of the machine's processor time that its host took from it meanwhile."""

    def __init__(self):
        self.before = machine_ticks()

    def share(self):
        total, steal = (b - a for a, b in zip(self.before, machine_ticks()))
        return steal / total if total > 0 else 0.0


def time_zam(zam, work, source, dest, target):
    """zam's whole process: (wall seconds, processor seconds, the share stolen meanwhile)."""
    remove(os.path.join(work, dest))
    stolen = Stolen()
    start = time.perf_counter()
    process = subprocess.Popen([zam, '-q', '-t', target, '-o', dest, source], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    took = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit('window.py: zam failed on ' + source)
    return took, usage.ru_utime + usage.ru_stime, stolen.share()


def processor_seconds(pid):
    """The processor time that process `pid` has had so far (its threads' together)."""
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def time_window(program, work, source, dest, target, env, x):
    """The window's run from Enter to the destination in place: (wall seconds, processor
    seconds of the window's process meanwhile, the share stolen meanwhile). The last round's
    destination goes just before the Enter, as zam's goes just before zam starts: the system
    hands the memory of a removed file back to its host soon after, and the two should meet it
    alike."""
    window = Window(program, work, source, env, x)
    window.choose(dest, target)
    remove(os.path.join(work, dest))
    arrival = Arrival(work, dest)
    before = processor_seconds(window.process.pid)
    stolen = Stolen()
    start = time.perf_counter()
    x.key('Return')
    end = arrival.wait(120)
    used = processor_seconds(window.process.pid) - before
    share = stolen.share()
    arrival.close()
    window.wait_for_box('Finish!!')
    window.close()
    if end is None:
        raise SystemExit('window.py: the window did not write ' + dest)
    return end - start, used, share


def find_bar(rows):
    """The row through the middle of the bar's trough and the trough's span: while the bar is
    empty, the longest run of one grey that several rows share (the text boxes are white, the
    buttons narrower, a frame's edge a line)."""
    runs = {}  # (x0, x1, colour): the rows that have it
    for y, row in enumerate(rows):
        run = 1
        for i in range(1, len(row) + 1):
            if i < len(row) and row[i] == row[i - 1]:
                run += 1
                continue
            colour = row[i - 1]
            r, g, b = colour >> 16, (colour >> 8) & 255, colour & 255
            # A grey darker than the window's own shade, inside the window (not a line across it).
            if r == g == b and 120 < r < 0xEA and i - run > 0 and i < len(row) and run > 20:
                runs.setdefault((i - run, i, colour), []).append(y)
            run = 1
    bands = [(x1 - x0, x0, x1, colour, ys) for (x0, x1, colour), ys in runs.items()
             if len(ys) >= 3]
    if not bands:
        return None
    _, x0, x1, colour, ys = max(bands)
    return ys[len(ys) // 2], x0, x1, colour


# A run during which the host took less than this share of the machine's processor time.
CALM = 0.01

# How many times a second the bar's pixels are read.
BAR_LOOKS = 100


def measure_bar(program, work, source, dest, target, env, x, rate=BAR_LOOKS):
    """A run with the bar's pixels read `rate` times a second: (times, filled fractions)."""
    remove(os.path.join(work, dest))
    window = Window(program, work, source, env, x)
    window.choose(dest, target)
    size = xdotool(env, 'getwindowgeometry', '--shell', str(window.id))
    geometry = dict(s.split('=') for s in size if '=' in s)
    rows = x.pixels(window.id, 0, 0, int(geometry['WIDTH']), int(geometry['HEIGHT']))
    bar = find_bar(rows)
    if bar is None:
        window.close()
        raise SystemExit('window.py: no progress bar found in the window')
    y, x0, x1, trough = bar
    arrival = Arrival(work, dest)
    samples = []
    start = time.perf_counter()
    x.key('Return')
    next_at = start
    while True:
        now = time.perf_counter()
        row = x.pixels(window.id, x0, y, x1 - x0, 1)
        if row:
            samples.append((now - start, sum(1 for p in row[0] if p != trough) / (x1 - x0)))
        next_at += 1.0 / rate
        if arrival.wait(max(0.0, next_at - time.perf_counter())) is not None:
            break
    arrival.close()
    window.wait_for_box('Finish!!')
    window.close()
    return samples


def bar_figures(samples, rate=BAR_LOOKS):
    """Updates a second, the largest jump (a fraction of the bar), the longest still time and
    the number of late looks, from the first sample with a fill to the last one before the run
    ended. A look that came more than half a period late (this script's own process kept from
    running) may hold several of the window's moves at once: its change does not count as a
    jump, and the late looks are counted instead."""
    moving = [(t, f) for t, f in samples if f > 0]
    if len(moving) < 2:
        return 0.0, 1.0, 0.0, 0
    changes, jump, still, since, late = 0, moving[0][1], 0.0, moving[0][0], 0
    for (t0, f0), (t1, f1) in zip(moving, moving[1:]):
        if f1 != f0:
            changes += 1
            if t1 - t0 <= 1.5 / rate:
                jump = max(jump, abs(f1 - f0))
            else:
                late += 1
            since = t1
        still = max(still, t1 - since)
    span = moving[-1][0] - moving[0][0]
    return changes / span if span > 0 else 0.0, jump, still, late


def time_cancel(program, work, source, dest, target, env, x, after=0.4):
    """Esc in the middle of a run: the seconds from the key to the cancel box."""
    remove(os.path.join(work, dest))
    window = Window(program, work, source, env, x)
    window.choose(dest, target)
    x.key('Return')
    time.sleep(after)
    start = time.perf_counter()
    x.key('Escape')
    window.wait_for_box('Canceled')
    took = time.perf_counter() - start
    window.close()
    return took


def large(work, source):
    """Whether the source has 1 GiB or more: the jobs that the goal and the bar are judged on."""
    return os.path.getsize(os.path.join(work, source)) >= 1 << 30


def quartiles(values):
    q = statistics.quantiles(values, n=4) if len(values) > 1 else [values[0]] * 3
    return '%.4f-%.4f' % (q[0], q[2])


def goal(text, value, op, limit, unit):
    holds = {'>=': value >= limit, '<=': value <= limit, '<': value < limit}[op]
    print('  goal: %s: %s%s %s %s%s: %s' % (text, value, unit, op, limit, unit,
                                           'holds' if holds else 'does not hold'))


def main():
    work, program, zam, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    jobs = [j.split(':') for j in sys.argv[5:]]
    xvfb, display = start_xvfb()
    try:
        # A fresh settings store, and the Japanese texts (the boxes are found by their titles).
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, 'config'),
                   LANG='C.UTF-8')
        for name in ('QT_QPA_PLATFORM', 'LANGUAGE', 'LC_ALL', 'LC_MESSAGES'):
            env.pop(name, None)
        x = Display(display)
        other = os.environ.get('OTHER_WINDOW')
        windows = {'window': program, 'other': other}
        entrants = ['zam', 'window'] + (['other'] if other else [])
        # Each run's (wall seconds, processor seconds, share stolen), by job and entrant.
        runs_of = {(i, e): [] for i in range(len(jobs)) for e in entrants}
        order = random.Random(1)
        for round_ in range(runs + 1):
            for i, (_, source, dest, target) in enumerate(jobs):
                # zam and the window in an order drawn anew each round, so that what one leaves
                # to the next (freed memory that the host takes back, a processor's state)
                # falls on each alike.
                order.shuffle(entrants)
                for e in entrants:
                    if e == 'zam':
                        run = time_zam(zam, work, source, dest, target)
                    else:
                        run = time_window(windows[e], work, source, dest, target, env, x)
                    if round_ > 0:
                        runs_of[(i, e)].append(run)
        times, processor, stolen = (
            {key: [run[k] for run in made] for key, made in runs_of.items()} for k in range(3))
        for i, (label, source, dest, target) in enumerate(jobs):
            zams = times[(i, 'zam')]
            z = statistics.median(zams)
            print(label)
            print('  zam      %8.4fs   (the whole process; quartiles %s)' % (z, quartiles(zams)))
            for e, name in (('window', 'window'), ('other', 'other window')):
                if (i, e) not in times:
                    continue
                ts = times[(i, e)]
                w = statistics.median(ts)
                rounds = [b / a for a, b in zip(zams, ts)]
                ratio = float('%.2f' % statistics.median(rounds))
                print('  %-8s %8.4fs   (Enter to the destination in place; quartiles %s)' %
                      (e, w, quartiles(ts)))
                print('  %s/zam %.2fx, the median of the rounds\' ratios (quartiles %s); %.2fx '
                      'the ratio of the medians' % (e, ratio, quartiles(rounds), w / z))
                print('  processor time: zam %.3fs, the %s %.3fs (medians)' %
                      (statistics.median(processor[(i, 'zam')]), name,
                       statistics.median(processor[(i, e)])))
                # On a virtual machine the host may take processors away during a run, for
                # either of the two at random; the rounds it left alone are the sharpest.
                calm = [r for r, a, b in zip(rounds, stolen[(i, 'zam')], stolen[(i, e)])
                        if a < CALM and b < CALM]
                print('  stolen by the host: %.1f %% of the machine in zam\'s median run, %.1f %% '
                      'in the %s\'s; %d rounds under %.0f %% in both%s' %
                      (100 * statistics.median(stolen[(i, 'zam')]), 100 *
                       statistics.median(stolen[(i, e)]), name, len(calm), 100 * CALM,
                       ', their ratios\' median %.2fx' % statistics.median(calm) if calm else ''))
                if e == 'window' and large(work, source):
                    goal('the window within 1.05x of zam', ratio, '<=', 1.05, 'x')
        bars = os.environ.get('MEASURE_BAR')
        chosen = [] if bars == 'none' else [int(n) - 1 for n in bars.split(',')] if bars else \
            [i for i in range(len(jobs)) if large(work, jobs[i][1])]
        for i in chosen:
            label, source, dest, target = jobs[i]
            rate, jump, still, late = bar_figures(
                measure_bar(program, work, source, dest, target, env, x))
            cancel = time_cancel(program, work, source, dest, target, env, x)
            remove(os.path.join(work, dest))
            print(label + ', the progress bar (read %d times a second)' % BAR_LOOKS)
            print('  %.1f updates a second, largest jump %.1f %% of the bar, still for at most '
                  '%.2fs; %d of its moves seen only by a late look, not counted as jumps' %
                  (rate, 100 * jump, still, late))
            print('  Esc to the cancel box: %.0f ms' % (1000 * cancel))
            goal('progress bar updates at least 10 times a second', float('%.1f' % rate), '>=',
                 10, '/s')
            # The bar is drawn when it has moved by 1/64 of its length (1.6 %) or a tenth of a
            # second has passed, its moves 30 ms apart at the least, so that in a run of a
            # second or so a step may be 3 % or more. It moved in steps of 5 % and stood still
            # for seconds before.
            goal('every jump of the bar under 5 %', float('%.1f' % (100 * jump)), '<', 5, ' %')
            goal('the bar still for at most a quarter of a second', float('%.2f' % still), '<=',
                 0.25, 's')
    finally:
        xvfb.terminate()
        xvfb.wait()


main()
