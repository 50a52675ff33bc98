"""What the module refuses, and how it says so; what its stubs name."""
import ast
import inspect
import math
import os
import subprocess
import sys

import numpy as np
import pytest

import xor_trainer

S, P, A, R = xor_trainer.sweep, xor_trainer.pairs, xor_trainer.arithmetics, xor_trainer.run
LIMIT = "limit must be an integer from 1 to 999999999999999999"
THREADS = "threads must be an integer from 1 to 1024"


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda: S([5], [1], 0), ValueError, f"{LIMIT}, not 0"),
        (lambda: S([5], [1], -3), ValueError, f"{LIMIT}, not -3"),
        (lambda: P([5], [1], 0), ValueError, f"{LIMIT}, not 0"),
        (lambda: R(5, 1, 0), ValueError, f"{LIMIT}, not 0"),
        (lambda: S([5], [1], 10**18), ValueError, f"{LIMIT}, not 1000000000000000000"),
        (lambda: A([5], [1], 2**63), ValueError, f"{LIMIT}, not 9223372036854775808"),
        (lambda: R(5, 1, 2**64), ValueError, f"{LIMIT}, not 18446744073709551616"),
        # Ints only, however whole the float; never a bool, as the axes.
        (lambda: S([5], [1], 1e5), TypeError, f"{LIMIT}, not float"),
        (lambda: P([5], [1], np.float64(100)), TypeError, f"{LIMIT}, not float64"),
        (lambda: S([5], [1], True), TypeError, f"{LIMIT}, not bool"),
        (lambda: R(5, 1, np.bool_(True)), TypeError, f"{LIMIT}, not bool_"),
        (lambda: R(5, 1, "100"), TypeError, f"{LIMIT}, not str"),
        (lambda: S([5], [1], 10, threads=True), TypeError, f"{THREADS}, not bool"),
        (lambda: S([5], [1], 10, threads=2.0), TypeError, f"{THREADS}, not float"),
        (lambda: R(True, 1), TypeError, "rate must be a real number (int or float), not bool"),
        (lambda: R(5, np.bool_(0)), TypeError, "beta must be a real number (int or float), not"),
        (lambda: R(5, [1]), TypeError, "beta must be a real number (int or float), not list"),
        (lambda: R(1j, 1), TypeError, "rate must be a real number (int or float), not complex"),
        (lambda: S([], [1], 10), ValueError, "rates is empty"),
        (lambda: S([5], np.array([]), 10), ValueError, "betas is empty"),
        (lambda: P([], [], 10), ValueError, "rates is empty"),
        (lambda: S([5, math.nan], [1], 10), ValueError, "rates[1] is nan"),
        (lambda: S([5], [1, 2, math.inf], 10), ValueError, "betas[2] is inf"),
        (lambda: P([5], [-math.inf], 10), ValueError, "betas[0] is -inf"),
        (lambda: A([math.nan], [1], 10), ValueError, "rates[0] is nan"),
        (lambda: R(math.nan, 1), ValueError, "rate is nan"),
        (lambda: R(5, math.inf), ValueError, "beta is inf"),
        (lambda: P([5, 1], [1], 10), ValueError, "differ in length: 2 and 1"),
        (lambda: S([5], [1], 10, threads=0), ValueError, f"{THREADS}, not 0"),
        (lambda: S([5], [1], 10, threads=1025), ValueError, f"{THREADS}, not 1025"),
        # Beyond the sweep's bound of 2^30 cells, refused before any memory is taken.
        (lambda: S(np.ones(32769), np.ones(32768), 10), ValueError,
         "32769 x 32768 cells is beyond the sweep's bound of 1073741824 cells"),
        (lambda: S(np.ones(1048577), [1], 10), ValueError,
         "rates has 1048577 values; a sweep takes at most 1048576"),
        (lambda: P(np.ones(1048577), np.ones(1048577), 10), ValueError, "at most 1048576"),
        (lambda: S(np.ones((2, 2)), [1], 10), TypeError, "rates must be one-dimensional"),
        (lambda: S([5], 1.0, 10), TypeError, "betas must be one-dimensional"),
        (lambda: S([[5], [1, 2]], [1], 10), TypeError, "rates must be a one-dimensional"),
        (lambda: S(["5"], [1], 10), TypeError, "rates must hold real numbers"),
        (lambda: S([5], [None], 10), TypeError, "betas must hold real numbers"),
        (lambda: S([5], [True], 10), TypeError, "betas must hold real numbers"),
        (lambda: S([5], [1j], 10), TypeError, "betas must hold real numbers"),
        (lambda: R("5", 1), TypeError, "rate must be a real number (int or float), not str"),
    ],
)
def test_refused(call, error, words):
    with pytest.raises(error) as caught:
        call()
    assert words in str(caught.value)


def test_numbers_of_any_real_type_are_taken():
    rates = [np.array([5], dtype=np.int32), np.array([5], dtype=np.float32), [5], (5.0,)]
    for r in rates:
        epochs, _ = S(r, np.array([1], dtype=np.uint8), 100000)
        assert epochs.tolist() == [[18384]]
    # numpy's integers stand for ints, as operator.index takes them.
    epochs, _ = P([5], [1], np.int64(100000), threads=np.uint8(2))
    assert epochs.tolist() == [18384]
    outputs, state = R(np.float32(5), np.int8(1), np.uint32(18384))
    assert (len(outputs), state) == (18384, "nauczona")
    # A strided view is read as the values it shows.
    epochs, _ = S(np.array([5.0, 0.0, 5.0])[::2], [1], 100000)
    assert epochs.tolist() == [[18384], [18384]]


def test_the_type_stubs_beside_the_module_name_what_it_has():
    stubs = os.path.join(os.path.dirname(xor_trainer.__file__), "xor_trainer.pyi")
    with open(stubs) as f:
        tree = ast.parse(f.read())
    named = {n.name for n in tree.body if isinstance(n, ast.FunctionDef)}
    named |= {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}
    public = {name for name in dir(xor_trainer) if not name.startswith("_")}
    assert named - {"Axis", "Progress", "__version__"} == public
    # Every function's signature, as inspect reads it from the module, has
    # the stubs' parameters in order, of the same kinds and defaults.
    for f in (n for n in tree.body if isinstance(n, ast.FunctionDef)):
        stub = f.args
        defaults = [None] * (len(stub.args) - len(stub.defaults)) + stub.defaults
        expected = [(a.arg, "POSITIONAL_OR_KEYWORD", d) for a, d in zip(stub.args, defaults)]
        expected += [(a.arg, "KEYWORD_ONLY", d) for a, d in zip(stub.kwonlyargs, stub.kw_defaults)]
        params = inspect.signature(getattr(xor_trainer, f.name)).parameters.values()
        assert [(p.name, p.kind.name, p.default) for p in params] == [
            (name, kind, inspect.Parameter.empty if d is None else ast.literal_eval(d))
            for name, kind, d in expected
        ], f.name


def test_a_python_without_numpy_is_told_so_at_the_import():
    # numpy as a Python without it has it: None in sys.modules halts its import.
    script = "import sys; sys.modules['numpy'] = None; import xor_trainer"
    proc = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=os.environ.copy(), timeout=60)
    assert proc.returncode == 1
    last = proc.stderr.splitlines()[-1]
    assert last.startswith("ImportError: xor_trainer needs numpy, which this Python (")
    assert last.endswith("such as Debian's /usr/bin/python3 with python3-numpy installed")
