"""What the module refuses, and how it says so; what its stubs name."""
import ast
import math
import os

import numpy as np
import pytest

import xor_trainer

S, P, A, R = xor_trainer.sweep, xor_trainer.pairs, xor_trainer.arithmetics, xor_trainer.run


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda: S([5], [1], 0), ValueError, "limit must be a positive"),
        (lambda: S([5], [1], -3), ValueError, "limit must be a positive"),
        (lambda: P([5], [1], 0), ValueError, "limit must be a positive"),
        (lambda: R(5, 1, 0), ValueError, "limit must be a positive"),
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
        (lambda: S([5], [1], 10, threads=0), ValueError, "threads must be from 1 to 1024"),
        (lambda: S([5], [1], 10, threads=1025), ValueError, "threads must be from 1 to 1024"),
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
        (lambda: S([5], [1], 10.5), TypeError, ""),
        (lambda: R("5", 1), TypeError, ""),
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
    # Every function's parameters, in order, as the docstring's signature has them.
    for f in (n for n in tree.body if isinstance(n, ast.FunctionDef)):
        params = [a.arg for a in f.args.args + f.args.kwonlyargs]
        first = getattr(xor_trainer, f.name).__doc__.splitlines()[0]
        assert first.startswith(f"{f.name}(") and all(p in first for p in params), first
