// What help(xor_trainer) and help(xor_trainer.sweep) say.
#pragma once

namespace xor_py {

constexpr const char* kModuleDoc = R"(The exact XOR trainer's engine, with numpy arrays.

Every cell is trained by the same engine as xor_sweep (every core, the vector
path where this machine has it) and stops at exactly the epoch the trainer
stops at: sweep([5.0], [1.0], 100000) gives 18384 on x86-64.

Functions: sweep (a grid), pairs (given pairs), arithmetics (each pair under
every lab's arithmetic), run (one run's outputs epoch by epoch).

STATES names the state codes, as the CSV of xor_sweep words them:
STATES[code] is 'nauczona' (trained), 'limit' (not within the limit),
'nan' (the outputs stopped being numbers) or 'zastoj' (no weight moved, so
it can never train). ARITHMETICS names the arithmetics this build has.
VECTOR_PATH tells whether cells are trained four at a time here.

Training releases the GIL; Ctrl-C (KeyboardInterrupt) stops it within a
second, in a sweep and in a run. Bad values raise ValueError; arrays that
are not one-dimensional numbers, and limits that are not integers,
TypeError. numpy is imported with the module.)";

constexpr const char* kSweepDoc =
    R"(sweep(rates, betas, limit, threads=None, *, progress=None)
--

Trains every pair of a grid of learning rates and betas: (epochs, states).

Parameters
----------
rates, betas : 1-D sequences or arrays of int or float
    The axes: cell (i, j) is rates[i] with betas[j]. Finite values, at most
    1048576 on an axis and 2**30 cells in all (xor_sweep's bounds). Each
    value is trained as the double it is: a float32 axis trains its float32
    values exactly (np.float32(0.1) is 0.100000001490116...), not the
    decimals they were written from.
limit : int
    Most epochs a cell is trained for, from 1 to 999999999999999999, as
    xor_sweep --limit-epok: an int or a numpy integer, not a float or a bool.
threads : int, optional
    Threads to train with (1 to 1024); every core this process may use by
    default. The answers do not depend on it.
progress : callable, optional
    Called as progress(done, total) with the cells done so far (cells, not
    epochs: total is len(rates) * len(betas)), from the calling thread, at
    most four times a second and once at the end. With
    tqdm: bar = tqdm(total=len(rates) * len(betas)), then
    progress=lambda done, total: bar.update(done - bar.n).

Returns
-------
(epochs, states) : two numpy arrays of shape (len(rates), len(betas))
    epochs (int64): the epoch at which the cell ended; states (int8): how,
    a code of STATES. Equal cell for cell to xor_sweep --csv's epoki and
    stan for the same doubles.

Raises
------
ValueError
    limit or threads out of range, an empty axis, a value that is not
    finite, a grid beyond the bounds.
TypeError
    An axis that is not one-dimensional or not numbers; a limit or threads
    that is not an integer.
KeyboardInterrupt
    Ctrl-C: the sweep stops and every thread it started has ended.)";

constexpr const char* kPairsDoc =
    R"(pairs(rates, betas, limit, threads=None, *, progress=None)
--

Trains given pairs: rates[k] with betas[k].

rates and betas are 1-D sequences or arrays of one length (at most
1048576); limit, threads and progress are as for sweep() (progress counts
the pairs). Returns
(epochs, states), two numpy arrays of that length, equal to
xor_sweep --pary ... --csv for the same pairs.)";

constexpr const char* kArithmeticsDoc =
    R"(arithmetics(rates, betas, limit, threads=None, *, pairs=False, progress=None)
--

Trains each pair under every arithmetic a lab runs.

As xor_sweep --arytmetyki: each pair under the exact copy of each lab
machine's exp (glibc with FMA, glibc without, mingw-w64 on Windows, as far
as this build has them), whatever machine this is.

rates, betas, limit, threads, progress as for sweep(); pairs=True takes them
as given pairs, as pairs() does. progress counts cells, each pair under each
arithmetic one: total is len(rates) * len(betas) * len(ARITHMETICS) for a
grid, len(rates) * len(ARITHMETICS) for pairs.

Returns
-------
(epochs, states, names)
    epochs (int64) and states (int8) with the arithmetic as the last axis:
    shape (len(rates), len(betas), len(names)) for a grid, (len(rates),
    len(names)) for pairs; names the arithmetics (ARITHMETICS), the
    column names of xor_sweep's CSV: 'fma', 'sse2', 'windows'.)";

constexpr const char* kRunDoc = R"(run(rate, beta, limit=None)
--

One training run of a pair, epoch by epoch: (outputs, state).

Trains rate and beta (ints or floats, not bools) from the trainer's fixed
start for at most limit epochs (an int from 1 to 999999999999999999;
default 1000000, as xor_curve). The outputs grow as the run goes, 32 bytes
an epoch: a run that trains early takes little memory whatever its limit,
one that never trains takes 32 bytes for every epoch up to the limit (32 GB
at 10**9). Training releases the GIL; Ctrl-C (KeyboardInterrupt) stops it
within a second, and its outputs are freed.

Returns
-------
(outputs, state)
    outputs: float64 array of shape (epochs, 4), Y0..Y3 after each epoch,
    the values xor_curve --csv prints to six decimals; state: how the run
    ended, a word of STATES.

Raises ValueError for a limit out of range or a value that is not finite,
TypeError for a limit that is not an integer or a rate or beta that is not a
number, MemoryError when the system gives no more memory for the outputs.)";

}  // namespace xor_py
