# Type stubs of the compiled module xor_trainer, for editors and type checkers.
from typing import Callable, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str
STATES: Tuple[str, str, str, str]
ARITHMETICS: Tuple[str, ...]
VECTOR_PATH: bool

Axis = Union[Sequence[float], npt.ArrayLike]
Progress = Callable[[int, int], object]

def sweep(
    rates: Axis,
    betas: Axis,
    limit: int,
    threads: Optional[int] = None,
    *,
    progress: Optional[Progress] = None,
) -> Tuple[npt.NDArray[np.int64], npt.NDArray[np.int8]]:
    """Trains every pair of a grid; (epochs, states) of shape (len(rates), len(betas))."""

def pairs(
    rates: Axis,
    betas: Axis,
    limit: int,
    threads: Optional[int] = None,
    *,
    progress: Optional[Progress] = None,
) -> Tuple[npt.NDArray[np.int64], npt.NDArray[np.int8]]:
    """Trains rates[k] with betas[k]; (epochs, states) of that length."""

def arithmetics(
    rates: Axis,
    betas: Axis,
    limit: int,
    threads: Optional[int] = None,
    *,
    pairs: bool = False,
    progress: Optional[Progress] = None,
) -> Tuple[npt.NDArray[np.int64], npt.NDArray[np.int8], Tuple[str, ...]]:
    """Each pair under every lab's arithmetic, the arithmetic the last axis; and their names."""

def run(
    rate: float, beta: float, limit: Optional[int] = None
) -> Tuple[npt.NDArray[np.float64], str]:
    """One run: Y0..Y3 after each epoch, shape (epochs, 4), and its end state."""
