#!/usr/bin/env python3
"""Measures the program's performance in one run and prints a table of
medians with their spread, the ratios between stores and against the same
window written by hand on Qt alone (bench/PeerWindow.cpp), and the goals.

    bench/run.py [--quick] [--build DIR] [--win64 DIR]

--quick runs every measurement once, briefly, so that CI keeps the
benchmarks working; it asserts no timing. Run it with the system's python3
(/usr/bin/python3), which has Debian's python3-xlib."""

import argparse
import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = ((800, 600), (1600, 1200))


def run_json(command, env=None):
    output = subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout
    return [json.loads(line) for line in output.splitlines() if line.startswith("{")]


def store_pass(build, win64, passes, crowded_keys):
    """The store's share of a pass on the hive file, in memory, and under Wine."""
    program = os.path.join(build, "bench", "store_pass_bench")
    rows = {"hive file": run_json([program, str(passes)])[0],
            "in-memory hive": run_json([program, "memory", str(passes)])[0],
            "plain map": run_json([program, "map", str(passes)])[0],
            "bare SQLite": run_json([program, "sqlite", str(passes)])[0]}
    # The same pass in a hive of a million keys more, each pass after another
    # connection's write: the whole hive is not read again.
    rows["crowded hive file"] = run_json([program, "crowded", str(crowded_keys), str(max(passes // 10, 1))])[0]
    windows = os.path.join(win64, "bench", "store_pass_bench.exe")
    runner = os.path.join(ROOT, "tests", "wine", "run-under-wine.sh")
    if os.path.exists(windows) and os.path.exists("/usr/lib/wine/wine64"):
        rows["Wine registry"] = run_json([runner, windows, str(max(passes // 4, 1))])[0]
    return rows


def layout(build, quick):
    """Google Benchmark's figures for the window: medians and spreads."""
    return google_benchmark([os.path.join(build, "bench", "layout_bench")], quick)


def store_growth(build, quick):
    """The store's walks against the size of the tree: export, a listing of
    many values, and capture over an old tree of stale records."""
    args = [os.path.join(build, "bench", "store_growth_bench")]
    if quick:
        args += ["--benchmark_filter=BM_ExportKeys/1000$|BM_QueryValues|BM_CaptureOverStaleKeys"]
    else:
        args += ["--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]
    return google_benchmark(args, quick)


def google_benchmark(command, quick):
    """A Google Benchmark program's medians and spreads, in microseconds."""
    args = command + ["--benchmark_format=json"]
    if quick:
        args += ["--benchmark_min_time=0.001"]
    report = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
    figures = {}
    for entry in report["benchmarks"]:
        name = entry["run_name"].split("/repeats:")[0]
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[entry["time_unit"]]
        value = entry["real_time"] * unit
        kind = entry.get("aggregate_name", "")
        slot = figures.setdefault(name, {"samples": []})
        if kind == "median":
            slot["median_us"] = value
        elif kind == "stddev":
            slot["stddev_us"] = value
        elif entry.get("run_type") == "iteration":
            slot["samples"].append(value)
    for slot in figures.values():
        if "median_us" not in slot and slot["samples"]:
            slot["median_us"] = statistics.median(slot["samples"])
        if "stddev_us" not in slot:
            samples = slot["samples"]
            slot["stddev_us"] = statistics.stdev(samples) if len(samples) > 1 else 0.0
    return figures


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 20)
        if not ready:
            raise RuntimeError("Xvfb did not start")
        number += os.read(read_end, 16)
    os.close(read_end)
    return server, ":" + number.decode().strip()


def start_once(conn, display, program, title):
    """One start of program on display: process start to the first frame of
    its window (the one titled `title`), in milliseconds, and its peak
    memory after a stream of size changes, in MB."""
    from Xlib import X, protocol

    root = conn.screen().root
    home = tempfile.mkdtemp(prefix="fas-bench-")
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    env.update(DISPLAY=display, HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), XDG_RUNTIME_DIR=home)
    started = time.monotonic()
    app = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = None
    deadline = started + 20
    while time.monotonic() < deadline:
        if window is None:
            for child in root.query_tree().children:
                try:
                    if child.get_wm_name() == title and child.get_attributes().map_state == X.IsViewable:
                        window = child
                except Exception:
                    pass
        if window is not None:
            origin = window.translate_coords(root, 0, 0)
            data = root.get_image(-origin.x + 5, -origin.y + 5, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
            if tuple(data[:3]) != (0, 0, 0):  # the form's face is drawn
                break
        time.sleep(0.0005)
    startup = (time.monotonic() - started) * 1000
    for step in range(40):
        window.configure(width=500 + 10 * step, height=400 + 8 * step)
        conn.sync()
        time.sleep(0.005)
    time.sleep(0.2)
    with open("/proc/%d/status" % app.pid) as status:
        peak = next(line for line in status if line.startswith("VmHWM"))
    protocols, delete = conn.intern_atom("WM_PROTOCOLS"), conn.intern_atom("WM_DELETE_WINDOW")
    window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols,
                                                   data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    conn.flush()
    app.wait(timeout=15)
    shutil.rmtree(home, ignore_errors=True)
    return startup, int(peak.split()[1]) / 1024


def startup_and_memory(programs, runs):
    """For each of programs (label, program, window title): its start-ups
    and peak memories (start_once); the programs take turns, so that a
    machine that speeds up or slows down during the run weighs on them
    alike."""
    from Xlib import display as xdisplay

    server, name = start_xvfb()
    conn = xdisplay.Display(name)
    figures = {label: ([], []) for label, _, _ in programs}
    try:
        for _ in range(runs):
            for label, program, title in programs:
                startup, peak = start_once(conn, name, program, title)
                figures[label][0].append(startup)
                figures[label][1].append(peak)
    finally:
        conn.close()
        server.kill()
        server.wait()
    return figures


def wine_window(win64, passes, runs):
    """The Windows build under wine64 on Xvfb, in one prefix: whole passes of
    the sample window (window_pass_bench.exe), and process start to the
    window's first frame. None when there is no Windows build or no Wine."""
    from Xlib import X, display as xdisplay

    bench = os.path.join(win64, "bench", "window_pass_bench.exe")
    program = os.path.join(win64, "app", "formautosize.exe")
    wine = "/usr/lib/wine/wine64"
    if not (os.path.exists(bench) and os.path.exists(program) and os.path.exists(wine)):
        return None
    prefix = tempfile.mkdtemp(prefix="fas-bench-wine-")
    server, name = start_xvfb()
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
    env.update(DISPLAY=name, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    conn = xdisplay.Display(name)
    root = conn.screen().root
    startups = []
    try:
        subprocess.run([wine, "wineboot", "--init"], env=env, capture_output=True, timeout=120)
        passes_row = run_json([wine, bench, str(passes)], env=env)[0]
        for _ in range(runs):
            started = time.monotonic()
            app = subprocess.Popen([wine, program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            window = None
            deadline = started + 30
            while time.monotonic() < deadline and window is None:
                for child in root.query_tree().children:
                    try:
                        if child.get_wm_name() == "Form1" and child.get_attributes().map_state == X.IsViewable:
                            origin = child.translate_coords(root, 0, 0)
                            data = root.get_image(-origin.x + 5, -origin.y + 5, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
                            if tuple(data[:3]) != (0, 0, 0):  # the form's face is drawn
                                window = child
                    except Exception:
                        pass
                time.sleep(0.001)
            startups.append((time.monotonic() - started) * 1000)
            app.kill()
            app.wait()
    finally:
        subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-k"], env=env, capture_output=True)
        conn.close()
        server.kill()
        server.wait()
        shutil.rmtree(prefix, ignore_errors=True)
    return passes_row, startups


def client_window(conn, title, pid):
    """The program's own window, which the window manager has put in a frame."""
    import xsession

    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        found = xsession.windows_of(conn, title, pid)
        if found:
            return found[0]
        time.sleep(0.05)
    raise RuntimeError("no window titled %r appeared" % title)


def covers(rectangles, width, height):
    """Whether the rectangles (x, y, w, h) together hold every pixel of a
    width by height area."""
    xs = sorted({min(max(v, 0), width) for x, _, w, _ in rectangles for v in (x, x + w)} | {0, width})
    ys = sorted({min(max(v, 0), height) for _, y, _, h in rectangles for v in (y, y + h)} | {0, height})
    return all(any(x <= x0 and x1 <= x + w and y <= y0 and y1 <= y + h for x, y, w, h in rectangles)
               for x0, x1 in zip(xs, xs[1:]) for y0, y1 in zip(ys, ys[1:]))


def next_event(conn, deadline):
    while not conn.pending_events():
        left = deadline - time.perf_counter()
        if left <= 0:
            return None
        select.select([conn], [], [], left)
    return conn.next_event()


def repaint_latencies(conn, window, width, height, changes, warm_up=10):
    """For each of a stream of size changes alternating around width by
    height, in seconds from its configure request: the server's notice that
    the window has its new size, the frame that repaints the whole window at
    that size, and the last repaint before the window falls quiet; and the
    rectangles drawn after the frame, with the size they were drawn at.

    The window is watched with raw-rectangle damage: every drawing on it is
    reported with the rectangle drawn and the window's size at that moment,
    in the same stream as the ConfigureNotify that says the server has
    resized it, so no re-arming is needed between changes. A frame is done
    when, after that notice, the rectangles drawn at the new size cover every
    pixel of the window; drawings before the notice (the window manager's
    border sliding over the client) do not count. Between changes the window
    must stay quiet for 10 ms, so that a late repaint of one size is never
    taken for the frame of the next. The first changes are left out: they
    pay for buffers and caches that grow once."""
    from Xlib import X
    from Xlib.ext import damage

    conn.damage_query_version()
    window.change_attributes(event_mask=X.StructureNotifyMask)
    watch = window.damage_create(damage.DamageReportRawRectangles)
    drawn_event = conn.extension_event.DamageNotify
    conn.sync()
    screen = conn.screen()
    changes_seen = []
    for step in range(warm_up + changes):
        offset = (1, -1, 0)[step % 3]
        size = (width + offset, height + offset)
        started = time.perf_counter()
        window.configure(width=size[0], height=size[1])
        conn.flush()
        deadline, notice, drawn = started + 10, None, []
        while True:
            event = next_event(conn, deadline)
            now = time.perf_counter()
            if event is None:
                raise RuntimeError("no repainted frame at %dx%d" % size)
            if event.type == X.ConfigureNotify and not event.send_event and event.window == window:
                notice = now if (event.width, event.height) == size else None
            elif notice and event.type == drawn_event:
                area, geometry = event.area, event.drawable_geometry
                if (geometry.width, geometry.height) != size:
                    continue
                # Damage is clipped to what the screen shows.
                if (geometry.x < 0 or geometry.y < 0 or geometry.x + size[0] > screen.width_in_pixels
                        or geometry.y + size[1] > screen.height_in_pixels):
                    raise RuntimeError("the window reaches beyond the screen")
                drawn.append((area.x, area.y, area.width, area.height))
                if covers(drawn, *size):
                    frame = last = now
                    break
        quiet_until = time.perf_counter() + 0.01
        late = set()
        while (event := next_event(conn, quiet_until)) is not None:
            if event.type == drawn_event:
                last = time.perf_counter()
                late.add((size, event.area.x, event.area.y, event.area.width, event.area.height))
            quiet_until = time.perf_counter() + 0.01
        if step >= warm_up:
            changes_seen.append((notice - started, frame - started, last - started, frozenset(late)))
    geometry = window.get_geometry()
    if (geometry.width, geometry.height) != size:
        raise RuntimeError("the window ended at %dx%d, not %dx%d" % (geometry.width, geometry.height, *size))
    conn.damage_destroy(watch)
    conn.sync()
    return changes_seen


def size_change_to_frame(build, changes, rounds=4):
    """The time from a configure request to the repainted frame, under
    openbox on Xvfb, at two sizes: for the program, for the same window
    written by hand on Qt alone (the peer), and for a bare Qt window. The
    changes are made in rounds, each window in turn in each round, so that
    a machine that slows down or speeds up during the run weighs on all of
    them alike."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
    from Xlib import display as xdisplay
    import xsession

    programs = (("program", os.path.join(build, "app", "formautosize"), "Form1"),
                ("out-of-range records", os.path.join(build, "app", "formautosize"), "Form1"),
                ("peer", os.path.join(build, "bench", "peer_window"), "PeerWindow"),
                ("bare window", os.path.join(build, "bench", "bare_window"), "BareWindow"))
    tool = os.path.join(build, "tools", "formautosize-reg")
    home = tempfile.mkdtemp(prefix="fas-bench-")
    server, name = xsession.start_xvfb()
    figures = {}
    per_round = max(changes // rounds, 1)
    try:
        conn = xdisplay.Display(name)
        os.makedirs(os.path.join(home, "openbox"), exist_ok=True)
        manager = xsession.start_window_manager(conn, name, os.path.join(home, "openbox"))
        try:
            for turn in range(rounds):
                for label, program, title in programs:
                    env = xsession.program_environment(os.path.join(home, label), name)
                    with xsession.running([program], env) as app:
                        window = client_window(conn, title, app.pid)
                        # Room on the screen for the larger size and its frame.
                        window.configure(x=0, y=0)
                        conn.sync()
                        if label == "out-of-range records":
                            # A huge button and a huge grid column with a huge
                            # title, which Qt's style would paint through
                            # pixmaps of their whole size; written again each
                            # round, since the window records its own layout
                            # as it starts.
                            for key, value in (("Button1", "Width"), ("DBGrid1\\Columns", "Width0"),
                                               ("DBGrid1\\Columns", "TitleFontHeight0")):
                                subprocess.run([tool, "add", "HKCU\\FormAutoSize\\" + key, "/v", value, "/t",
                                                "REG_DWORD", "/d", "0x7fffffff", "/f"], env=env, check=True,
                                               capture_output=True)
                        for size in SIZES:
                            figures.setdefault((label, size), []).extend(
                                repaint_latencies(conn, window, *size, per_round, warm_up=min(10, per_round)))
                        peak = peak_memory(app.pid)
                        figures[(label, "peak MB")] = max(figures.get((label, "peak MB"), 0), peak)
        finally:
            manager.kill()
            manager.wait()
            conn.close()
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)
    return figures


def peak_memory(pid):
    """The peak resident size of a running process, in MB."""
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) / 1024 for line in f if line.startswith("VmHWM:"))


def spread(values):
    if len(values) < 2:
        return "—"
    ordered = sorted(values)
    low = ordered[int(0.1 * (len(ordered) - 1))]
    high = ordered[int(0.9 * (len(ordered) - 1))]
    return "%s – %s" % (fmt(low), fmt(high))


def fmt(microseconds):
    if microseconds >= 1e6:
        return "%.2f s" % (microseconds / 1e6)
    if microseconds >= 1000:
        return "%.2f ms" % (microseconds / 1000)
    return "%.1f µs" % microseconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--win64", default=os.path.join(ROOT, "build-win64"))
    options = parser.parse_args()

    crowded_keys = 10000 if options.quick else 1000000
    stores = store_pass(options.build, options.win64, 20 if options.quick else 4000, crowded_keys)
    window = layout(options.build, options.quick)
    growth = store_growth(options.build, options.quick)
    started = startup_and_memory((("program", os.path.join(options.build, "app", "formautosize"), "Form1"),
                                  ("peer", os.path.join(options.build, "bench", "peer_window"), "PeerWindow")),
                                 1 if options.quick else 15)
    startups, peaks = started["program"]
    peer_startups, peer_peaks = started["peer"]
    frames = size_change_to_frame(options.build, 20 if options.quick else 200, 1 if options.quick else 4)
    on_wine = wine_window(options.win64, 10 if options.quick else 400, 1 if options.quick else 10)

    hive = stores["hive file"]["median_us"]
    memory = stores["in-memory hive"]["median_us"]
    rows = []

    def goal(met, text):
        return ("met: " if met else "MISSED: ") + text

    floor = stores["plain map"]["median_us"]
    rows.append(("store pass, hive file", fmt(hive),
                 "%s – %s" % (fmt(stores["hive file"]["p10_us"]), fmt(stores["hive file"]["p90_us"])),
                 "%.2f× the in-memory hive, %.0f× the floor" % (hive / memory, hive / floor), ""))
    rows.append(("store pass, in-memory hive", fmt(memory),
                 "%s – %s" % (fmt(stores["in-memory hive"]["p10_us"]), fmt(stores["in-memory hive"]["p90_us"])),
                 "%.0f× the floor" % (memory / floor), ""))
    crowded = stores["crowded hive file"]["median_us"]
    rows.append(("store pass after another program's write, %s keys elsewhere" % format(crowded_keys, ","),
                 fmt(crowded),
                 "%s – %s" % (fmt(stores["crowded hive file"]["p10_us"]), fmt(stores["crowded hive file"]["p90_us"])),
                 "%.2f× the hive file's pass" % (crowded / hive), goal(crowded <= 100000, "≤ 100 ms")))
    rows.append(("the same opens and reads in plain maps (floor)", fmt(floor),
                 "%s – %s" % (fmt(stores["plain map"]["p10_us"]), fmt(stores["plain map"]["p90_us"])), "", ""))
    # What SQLite alone spends on the same rows of the hive file, with none of
    # the hive's work: the floor of any store kept in that file.
    bare = stores["bare SQLite"]["median_us"]
    rows.append(("the same rows by bare SQLite statements, hive file", fmt(bare),
                 "%s – %s" % (fmt(stores["bare SQLite"]["p10_us"]), fmt(stores["bare SQLite"]["p90_us"])),
                 "the hive file is %.2f× this" % (hive / bare), ""))
    if "Wine registry" in stores:
        # Wine's figure depends on how fast wineserver wakes, which an idle
        # machine makes slow: the ratio is taken to its fast mode, the 10th
        # percentile, so that it means the same on an idle and a busy machine.
        wine = stores["Wine registry"]["median_us"]
        wine_fast = stores["Wine registry"]["p10_us"]
        rows.append(("store pass, Wine's registry calls", fmt(wine),
                     "%s – %s" % (fmt(wine_fast), fmt(stores["Wine registry"]["p90_us"])),
                     "its 10th percentile is %.1f× the hive file" % (wine_fast / hive),
                     goal(wine_fast >= 10 * hive, "≥ 10× (10th percentile)")))
    if on_wine:
        # The Windows build's whole pass, and its two parts: the same reads
        # alone, timed beside each pass, and the rest.
        passes_row, wine_startups = on_wine
        whole = passes_row["median_us"]
        split = "store %s, window %s" % (fmt(passes_row["store_median_us"]), fmt(passes_row["window_median_us"]))
        rows.append(("whole pass, sample window, Win32 build under Wine", fmt(whole),
                     "%s – %s" % (fmt(passes_row["p10_us"]), fmt(passes_row["p90_us"])), split,
                     goal(whole <= 10000, "≤ 10 ms")))
        rows.append(("start-up to first frame (Win32 build under Wine, Xvfb)",
                     fmt(statistics.median(wine_startups) * 1000), spread([t * 1000 for t in wine_startups]), "",
                     ""))

    def bench_row(label, key, limit=None, text=""):
        figure = window[key]
        rows.append((label, fmt(figure["median_us"]), "± " + fmt(figure["stddev_us"]), "",
                     goal(figure["median_us"] < limit, text) if limit else ""))

    bench_row("whole pass, sample window", "BM_SampleWindowPass", 50, "≤ 50 µs")
    bench_row("drag of 1,000 size changes", "BM_Drag1000")
    bench_row("capture at start-up", "BM_Capture", 5000, "< 5 ms")
    for count in (10, 100, 1000):
        key = "BM_GeneratedWindowPass/%d" % count
        bench_row("pass, %d controls" % count, key, 16000 if count == 1000 else None,
                  "< 16 ms" if count == 1000 else "")
    per_control = [window["BM_GeneratedWindowPass/%d" % n]["median_us"] / n for n in (10, 100, 1000)]
    rows.append(("pass cost per control (10 / 100 / 1,000)",
                 " / ".join(fmt(v) for v in per_control), "", "linear when these agree", ""))
    def growth_row(label, key, limit=None, text=""):
        if key not in growth:
            return None
        figure = growth[key]
        rows.append((label, fmt(figure["median_us"]), "± " + fmt(figure["stddev_us"]), "",
                     goal(figure["median_us"] < limit, text) if limit else ""))
        return figure["median_us"]

    exports = {}
    for count in (1000, 10000, 100000):
        median = growth_row("export, %s keys" % format(count, ","), "BM_ExportKeys/%d" % count,
                            2e6 if count == 100000 else None, "< 2 s" if count == 100000 else "")
        if median is not None:
            exports[count] = median / count
    if len(exports) > 1:
        rows.append(("export cost per key (%s)" % " / ".join(format(n, ",") for n in exports),
                     " / ".join(fmt(v) for v in exports.values()), "", "linear when these agree", ""))
    growth_row("query of one key's 30,000 values", "BM_QueryValues/30000")
    growth_row("capture over 30,000 stale keys", "BM_CaptureOverStaleKeys/30000")
    start = statistics.median(startups)
    peer_start = statistics.median(peer_startups)
    rows.append(("start-up to first frame (Xvfb)", fmt(start * 1000), spread([s * 1000 for s in startups]),
                 "%.2f× the peer" % (start / peer_start),
                 goal(start < 150, "< 150 ms") + "; " + goal(start <= 1.2 * peer_start, "≤ 1.2× the peer")))
    rows.append(("the same, the peer", fmt(peer_start * 1000), spread([s * 1000 for s in peer_startups]), "", ""))
    peak = statistics.median(peaks)
    rows.append(("peak memory (VmHWM)", "%.1f MB" % peak,
                 "%.1f – %.1f MB" % (min(peaks), max(peaks)) if len(peaks) > 1 else "—", "", goal(peak < 60, "< 60 MB")))
    peer_peak = statistics.median(peer_peaks)
    rows.append(("the same, the peer", "%.1f MB" % peer_peak,
                 "%.1f – %.1f MB" % (min(peer_peaks), max(peer_peaks)) if len(peer_peaks) > 1 else "—",
                 "the program is %.2f× this" % (peak / peer_peak), ""))

    def latencies(label, size, part):
        """One part of each size change (0 the notice, 1 the frame, 2 the
        last repaint), in microseconds, and their median."""
        values = [change[part] * 1e6 for change in frames[(label, size)]]
        return statistics.median(values), values

    for width, height in SIZES:
        size = (width, height)
        frame, frames_seen = latencies("program", size, 1)
        last, lasts_seen = latencies("program", size, 2)
        peer_frame, peer_frames_seen = latencies("peer", size, 1)
        peer_last, peer_lasts_seen = latencies("peer", size, 2)
        floor, floors_seen = latencies("bare window", size, 1)
        notice, _ = latencies("bare window", size, 0)
        # A window that draws nothing is still drawn after its frame: the X
        # server exposes the strip a window grew by, and copies a shrunken
        # one again, after the configure. The program's own repaints after
        # its frame are what it has beyond that.
        floor_last, _ = latencies("bare window", size, 2)
        rows.append(("size change to repainted frame, %d×%d (openbox)" % (width, height), fmt(frame),
                     spread(frames_seen), "%.2f× the peer, %.2f× the bare window" % (frame / peer_frame, frame / floor),
                     goal(frame <= peer_frame, "≤ 1.0× the peer")))
        # What the program draws after its frame that the bare window does
        # not: the second repaint of a control, where there is one.
        drawn_late = set().union(*(change[3] for change in frames[("program", size)]))
        served_late = set().union(*(change[3] for change in frames[("bare window", size)]))
        extra = drawn_late - served_late
        rows.append(("the same, to its last repaint", fmt(last), spread(lasts_seen),
                     "%.2f× the peer's; %s after its frame, the bare window %s after its own" % (
                         last / peer_last, fmt(last - frame), fmt(floor_last - floor)),
                     goal(not extra, "nothing drawn after its frame that the bare window does not draw") +
                     ("" if not extra else " (%d rectangles)" % len(extra))))
        rows.append(("the same, the peer", fmt(peer_frame), spread(peer_frames_seen), "", ""))
        rows.append(("the same, the peer to its last repaint", fmt(peer_last), spread(peer_lasts_seen), "", ""))
        hostile, hostiles_seen = latencies("out-of-range records", size, 1)
        rows.append(("the same, a button and a grid column 2³¹−1 wide", fmt(hostile), spread(hostiles_seen),
                     "%.2f× the program's" % (hostile / frame), goal(hostile <= 100000, "≤ 100 ms")))
        rows.append(("the same, bare Qt window", fmt(floor), spread(floors_seen),
                     "the resize notice after %s" % fmt(notice), ""))

    # Against the program with its own records, through the same changes.
    grown = frames[("out-of-range records", "peak MB")] - frames[("program", "peak MB")]
    rows.append(("peak memory over those size changes, beyond the program's own", "%.1f MB" % grown, "", "",
                 goal(grown <= 20, "≤ 20 MB")))

    print("| measurement | median | spread | ratio | goal |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    if options.quick:
        print("(quick run: every measurement once, briefly; the figures mean nothing)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
