"""How a sweep runs under Python: the GIL, Ctrl-C, the progress callback, its memory."""
import os
import select
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import xor_trainer

# Pairs that never train (rate 5, beta 2): each cell costs its limit in epochs.
NEVER = 5.0, 2.0


def line_of(proc, seconds):
    """The child's next line, or "" when none comes within `seconds`."""
    ready, _, _ = select.select([proc.stdout], [], [], seconds)
    return proc.stdout.readline() if ready else ""


def child(script):
    """`script` in a Python of its own, with this one's module path."""
    return subprocess.Popen([sys.executable, "-c", textwrap.dedent(script)],
                            stdout=subprocess.PIPE, text=True, env=os.environ.copy())


def threads_now():
    return len(os.listdir("/proc/self/task"))


def test_gil_released_while_training():
    # A Python thread waits for the sweep's threads, counts, then interrupts
    # the sweep with Ctrl-C. It can do so only while the sweep lets the GIL
    # go: with the GIL held, it could not run at all until the sweep (a few
    # seconds, nothing Python in them) had ended by itself.
    alone = threads_now() + 1
    counted = 0
    ended = threading.Event()

    def count_and_interrupt():
        nonlocal counted
        while threads_now() == alone:
            if ended.wait(0.001):
                return
        while counted < 10_000:
            counted += 1
        os.kill(os.getpid(), signal.SIGINT)

    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    counter = threading.Thread(target=count_and_interrupt)
    counter.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            xor_trainer.pairs([NEVER[0]] * 8, [NEVER[1]] * 8, 20_000_000, threads=1)
        assert counted == 10_000
    finally:
        ended.set()
        counter.join()
        signal.signal(signal.SIGINT, before)


def test_ctrl_c_stops_a_sweep_within_a_second_and_every_thread_ends():
    proc = child("""
        import os, signal, threading, time, xor_trainer
        signal.signal(signal.SIGINT, signal.default_int_handler)
        threads = lambda: len(os.listdir("/proc/self/task"))
        alone = threads()
        # No Python runs on the calling thread while it trains: Ctrl-C must
        # reach the sweep by itself. This thread says when its four threads run.
        def watch():
            while threads() < alone + 1 + 4:
                time.sleep(0.001)
            print("training", threads() - alone - 1, flush=True)
        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            # Would take days.
            xor_trainer.sweep([5.0] * 64, [2.0] * 64, 10**12, threads=4)
        except KeyboardInterrupt:
            watcher.join()
            print("stopped", threads() - alone, flush=True)
    """)
    try:
        assert line_of(proc, 60).split() == ["training", "4"]
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        line = line_of(proc, 10)
        took = time.monotonic() - sent
        assert line.split() == ["stopped", "0"]
        assert took < 1.0
        assert proc.wait(timeout=30) == 0
    finally:
        proc.kill()
        proc.wait()


def test_progress_called_from_the_calling_thread_a_few_times_a_second():
    calls = []
    here = threading.get_ident()

    def progress(done, total):
        calls.append((threading.get_ident(), done, total, time.monotonic()))

    rates, betas = [NEVER[0]] * 8, [NEVER[1]] * 8
    xor_trainer.sweep(rates, betas, 600_000, threads=1, progress=progress)
    assert {c[0] for c in calls} == {here}
    assert {c[2] for c in calls} == {64}
    done = [c[1] for c in calls]
    assert done == sorted(done) and done[-1] == 64 and done.count(64) == 1
    # A second or more of training: several calls, a quarter of a second
    # apart but for the last, which says the end.
    assert len(calls) >= 3
    gaps = np.diff([c[3] for c in calls[:-1]])
    assert (gaps > 0.2).all()


@pytest.mark.parametrize("limit, at", [(10**12, "0"), (10, "64")])
def test_an_exception_of_the_callback_stops_the_sweep_and_is_raised(limit, at):
    # Raised at its first call, or at its last, when every cell is done.
    def progress(done, total):
        if str(done) == at:
            raise RuntimeError(f"stop at {done} of {total}")

    with pytest.raises(RuntimeError, match=f"stop at {at} of 64"):
        xor_trainer.sweep([5.0] * 8, [2.0] * 8, limit, threads=2, progress=progress)


def test_a_4096_square_sweep_holds_its_arrays_alone():
    proc = child("""
        import numpy as np, xor_trainer
        # The peak of this process's own memory (getrusage's would keep the
        # peak of the process it was forked from).
        def peak():
            with open("/proc/self/status") as status:
                line = next(line for line in status if line.startswith("VmHWM:"))
            return int(line.split()[1]) * 1024
        axis = np.linspace(0.01, 10.0, 4096)
        xor_trainer.sweep(axis[:2], axis[:2], 1)
        before = peak()
        epochs, states = xor_trainer.sweep(axis, axis, 1, threads=4)
        print(peak() - before, epochs.nbytes + states.nbytes)
    """)
    grew, arrays = map(int, proc.communicate(timeout=120)[0].split())
    assert proc.returncode == 0
    assert arrays == 4096 * 4096 * 9
    # The arrays and the sweep's window of a few MB; a second copy of the
    # grid would add at least 16 MB.
    assert arrays <= grew < arrays + 12 * 2**20


# A run in a child of its own, its address space bounded to what it has and
# `room` more, so that a run that cannot be stopped fails soon rather than
# taking the machine's memory.
RUN_CHILD = """
    import os, resource, signal, threading, time, xor_trainer
    signal.signal(signal.SIGINT, signal.default_int_handler)
    def status(field):
        with open("/proc/self/status") as status:
            return int(next(l for l in status if l.startswith(field)).split()[1]) * 1024
    alone = status("VmRSS:")
    resource.setrlimit(resource.RLIMIT_AS, (status("VmSize:") + {room}, resource.RLIM_INFINITY))
"""


def run_child(room, script):
    return child(textwrap.dedent(RUN_CHILD.format(room=room)) + textwrap.dedent(script))


def test_ctrl_c_stops_a_run_within_a_second_and_frees_its_outputs():
    proc = run_child(2 * 2**30, """
        # The run trains on the calling thread with the GIL let go: this
        # thread can then watch its outputs grow, and says when they pass 64 MB.
        def watch():
            while status("VmRSS:") < alone + 64 * 2**20:
                time.sleep(0.001)
            print("training", flush=True)
        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            # Would take days, and terabytes.
            xor_trainer.run(5.0, 2.0, 10**12)
        except KeyboardInterrupt:
            watcher.join()
            print("stopped", (status("VmRSS:") - alone) // 2**20, flush=True)
    """)
    try:
        assert line_of(proc, 30) == "training\n"
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        line = line_of(proc, 10)
        took = time.monotonic() - sent
        stopped, kept = line.split()
        assert stopped == "stopped" and int(kept) < 16
        assert took < 1.0
        assert proc.wait(timeout=30) == 0
    finally:
        proc.kill()
        proc.wait()


def test_a_run_the_memory_cannot_hold_raises_memory_error_and_frees_what_it_took():
    proc = run_child(256 * 2**20, """
        try:
            xor_trainer.run(5.0, 2.0, 10**12)
        except MemoryError as e:
            print(e)
        outputs, state = xor_trainer.run(5.0, 1.0)
        print(len(outputs), state)
    """)
    out = proc.communicate(timeout=120)[0].splitlines()
    assert proc.returncode == 0
    assert len(out) == 2 and out[1] == "18384 nauczona"
    assert out[0].startswith("the run's outputs could not grow past ") and " epochs " in out[0]
