"""The module's answers against the programs': the same doubles give the same cells."""
import numpy as np
import pytest

import xor_trainer
from conftest import state_code


def axes_of(rows):
    """The grid's axes as the CSV gives them, in order: its shortest texts read
    back as the very doubles xor_sweep trained."""
    rates = list(dict.fromkeys(float(r["wsp_ucz"]) for r in rows))
    betas = list(dict.fromkeys(float(r["beta"]) for r in rows))
    return rates, betas


@pytest.mark.parametrize(
    "rates, betas, limit",
    [
        # Every state: zastoj at a rate or beta of 0, nan at 1e300, limit and nauczona.
        ("0.0,0.5,5,1e300", "0.0,1,2,5", "20000"),
        # Ranges worked out in decimal, and the vector path's lanes in every mix.
        ("0.25:8:0.25", "0.125:3:0.125", "3000"),
    ],
)
def test_grid_equals_xor_sweep_csv(sweep_csv, rates, betas, limit):
    rows = sweep_csv("--uczenie", rates, "--beta", betas, "--limit-epok", limit)
    r, b = axes_of(rows)
    epochs, states = xor_trainer.sweep(r, b, int(limit), threads=3)
    assert epochs.shape == states.shape == (len(r), len(b))
    assert epochs.dtype == np.int64 and states.dtype == np.int8
    assert epochs.ravel().tolist() == [int(row["epoki"]) for row in rows]
    assert [xor_trainer.STATES[s] for s in states.ravel()] == [row["stan"] for row in rows]
    if rates.startswith("0.0"):
        assert set(states.ravel()) == {0, 1, 2, 3}


def test_pairs_equal_xor_sweep_csv(sweep_csv):
    given = "5/1,0.5/5,1e300/1,0/1,5/2,1.75/1.5,5/1"
    rows = sweep_csv("--pary", given, "--limit-epok", "20000")
    rates = [float(row["wsp_ucz"]) for row in rows]
    betas = [float(row["beta"]) for row in rows]
    epochs, states = xor_trainer.pairs(np.array(rates), tuple(betas), 20000)
    assert epochs.shape == (7,)
    assert epochs.tolist() == [int(row["epoki"]) for row in rows]
    assert states.tolist() == [state_code(row["stan"]) for row in rows]


@pytest.mark.parametrize("listed", [True, False])
def test_arithmetics_equal_xor_sweep_csv(sweep_csv, listed):
    if listed:
        rows = sweep_csv("--arytmetyki", "--pary", "1.75/1.5,3/1.5,5.75/1.25,2.5/2,8/0.875",
                         "--limit-epok", "100000")
        rates = [float(row["wsp_ucz"]) for row in rows]
        betas = [float(row["beta"]) for row in rows]
    else:
        rows = sweep_csv("--arytmetyki", "--uczenie", "1.5:2:0.25", "--beta", "1.25,1.5",
                         "--limit-epok", "100000")
        rates, betas = axes_of(rows)
    epochs, states, names = xor_trainer.arithmetics(rates, betas, 100000, pairs=listed)
    assert names == xor_trainer.ARITHMETICS and len(names) >= 2
    assert epochs.shape == ((len(rows),) if listed else (len(rates), len(betas))) + (len(names),)
    flat_epochs = epochs.reshape(-1, len(names))
    flat_states = states.reshape(-1, len(names))
    for a, name in enumerate(names):
        assert flat_epochs[:, a].tolist() == [int(row[f"epoki_{name}"]) for row in rows]
        assert flat_states[:, a].tolist() == [state_code(row[f"stan_{name}"]) for row in rows]
    # The pairs listed include some whose answers differ between arithmetics.
    differ = [row["zgodne"] == "nie" for row in rows]
    assert any(differ) or not listed
    assert [len(set(e)) > 1 for e in flat_epochs.tolist()] == differ


@pytest.mark.parametrize(
    "rate, beta, limit, state",
    [(0.5, 5.0, None, "nauczona"), (1e300, 1.0, None, "nan"), (0.0, 1.0, None, "zastoj"),
     (5.0, 2.0, 300, "limit")],
)
def test_run_equals_xor_curve_csv(curve_csv, sweep_csv, rate, beta, limit, state):
    given = ["--uczenie", repr(rate), "--beta", repr(beta)]
    given += ["--limit-epok", str(limit)] if limit else []
    rows = curve_csv(*given)
    outputs, end = xor_trainer.run(rate, beta, limit)
    assert end == state
    assert outputs.shape == (len(rows), 4) and outputs.dtype == np.float64
    assert [int(row["epoka"]) for row in rows] == list(range(1, len(rows) + 1))
    printed = [["" if np.isnan(y) else f"{y:.6f}" for y in epoch] for epoch in outputs]
    assert printed == [[row[f"Y{k}"] for k in range(4)] for row in rows]
    cell = sweep_csv("--pary", f"{rate!r}/{beta!r}", *given[4:])[0]
    assert (int(cell["epoki"]), cell["stan"]) == (len(rows), end)
