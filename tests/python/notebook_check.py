"""Runs docs/atlas.ipynb as CI does (jupyter nbconvert --execute) in a folder of
its own, and checks that it drew its figure and that its box-counting
dimension is xor_sweep --wymiar's for the same frame.

Usage: notebook_check.py NOTEBOOK FOLDER (XOR_SWEEP names the sweep)."""
import json
import os
import re
import shutil
import subprocess
import sys


def main(notebook, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    copy = shutil.copy(notebook, folder)
    env = dict(os.environ, PYDEVD_DISABLE_FILE_VALIDATION="1")
    subprocess.run([sys.executable, "-m", "jupyter", "nbconvert", "--execute", "--to", "notebook",
                    "--output", "executed.ipynb", copy], check=True, env=env, timeout=300)
    with open(os.path.join(folder, "executed.ipynb")) as f:
        cells = json.load(f)["cells"]
    outputs = [o for c in cells if c["cell_type"] == "code" for o in c["outputs"]]
    assert any("image/png" in o.get("data", {}) for o in outputs), "no figure shown"
    with open(os.path.join(folder, "atlas_boundary.png"), "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n", "atlas_boundary.png is no PNG"
    printed = "".join("".join(o.get("text", "")) for o in outputs)
    ours = re.search(r"^dimension: (\S+)$", printed, re.M).group(1)
    sweep = subprocess.run([os.environ["XOR_SWEEP"], "--uczenie", "0.502:1.012:0.002", "--beta",
                            "4.744:5.254:0.002", "--limit-epok", "1000", "--wymiar"],
                           check=True, capture_output=True, text=True, timeout=120).stdout
    theirs = re.search(r"^wymiar: (\S+) ", sweep, re.M).group(1)
    assert ours == theirs, f"the notebook's dimension {ours}, xor_sweep's {theirs}"
    print(f"the notebook ran, drew its figure, and measured {ours} as xor_sweep does")


if __name__ == "__main__":
    main(*sys.argv[1:])
