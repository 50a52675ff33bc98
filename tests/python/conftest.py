"""What the module's tests share: the programs they compare it with, and their CSV."""
import csv
import io
import os
import subprocess

import pytest

import xor_trainer


def program(name):
    path = os.environ.get(name)
    if not path:
        pytest.skip(f"{name} is not set: ctest sets it to the built program")
    return path


def csv_rows(command):
    """The rows of a program's --csv output, as dictionaries."""
    out = subprocess.run(command, check=True, capture_output=True, text=True, timeout=120).stdout
    return list(csv.DictReader(io.StringIO(out)))


@pytest.fixture
def sweep_csv():
    path = program("XOR_SWEEP")
    return lambda *args: csv_rows([path, "--csv", *args])


@pytest.fixture
def curve_csv():
    path = program("XOR_CURVE")
    return lambda *args: csv_rows([path, "--csv", *args])


def state_code(word):
    return xor_trainer.STATES.index(word)
