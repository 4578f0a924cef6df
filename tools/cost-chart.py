#!/usr/bin/env python3
"""Draws the README's cost chart, docs/images/cost-chart.svg, from a real run of the program.

For each period processor model that the program offers (the ROTDEMO_CPU values that
`rotdemo --help` lists, the host's own speed left out), tools/phase-rates.sh runs the three
phases headless and counts each phase's frames per second; the chart shows them side by side,
with the time a frame takes, both from the exact count (frames over retraces at the VGA's
70.086 Hz), not from a rounded rate. The same program gives the same file byte for byte: the
SVG's ids come from a fixed salt and it holds no date. Needs matplotlib (Debian package
python3-matplotlib; tools/install-deps.sh chart installs it):
    python3 tools/cost-chart.py [rotdemo binary]      (default build/release/host/rotdemo)
"""

import os
import re
import subprocess
import sys

try:
    import matplotlib
except ImportError:
    sys.exit("cost-chart: needs matplotlib, Debian's python3-matplotlib: install it with "
             "tools/install-deps.sh chart (as root), then run /usr/bin/python3 tools/cost-chart.py")

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# Long phases, so that each has many frames even at the slowest rate.
KEYS = ("1400", "2100", "2800")  # as the README's period table
CAPTIONS = ("sans table précalculée", "AVEC table", "table + optimisation")
REFRESH_HZ = 25175000 / (800 * 449)  # the VGA's retraces a second in mode 13h, as phase-rates.sh


def period_models(binary):
    """The ROTDEMO_CPU values of the program's help, in its order, without the host."""
    help_text = subprocess.run([binary, "--help"], check=True, capture_output=True,
                               text=True).stdout
    match = re.search(r"^  ROTDEMO_CPU\n +(.+?) \(default", help_text, re.MULTILINE)
    if not match:
        sys.exit("cost-chart: rotdemo --help lists no ROTDEMO_CPU values")
    return [m.strip() for m in match.group(1).split("|") if m.strip() != "host"]


def phase_rates(binary, model):
    """The frames per second of the three phases on a model, from tools/phase-rates.sh's count
    of frames and retraces (its printed rate is rounded)."""
    environment = {"PATH": os.environ["PATH"], "ROTDEMO_DISPLAY": "headless",
                   "ROTDEMO_CPU": model}
    out = subprocess.run([os.path.join(ROOT, "tools", "phase-rates.sh"), *KEYS, binary],
                         check=True, capture_output=True, text=True, env=environment).stdout
    counts = re.findall(r"(\d+) frames in (\d+) retraces", out)
    rates = [int(frames) * REFRESH_HZ / int(retraces) for frames, retraces in counts]
    if len(rates) != 3:
        sys.exit(f"cost-chart: tools/phase-rates.sh gave no three rates for {model}:\n{out}")
    return rates


def draw(models, rates, path):
    plt.rcParams["svg.fonttype"] = "none"  # text stays text: a small file
    plt.rcParams["svg.hashsalt"] = "rotdemo"  # the same ids at every run
    figure, axes = plt.subplots(figsize=(7.5, 3.6))
    width = 0.8 / len(CAPTIONS)
    colours = ("#b0413e", "#e0a526", "#3b7d4f")
    top = max(max(r) for r in rates)
    for phase, caption in enumerate(CAPTIONS):
        xs = [m + (phase - 1) * width for m in range(len(models))]
        ys = [rates[m][phase] for m in range(len(models))]
        bars = axes.bar(xs, ys, width * 0.92, label=f"{phase + 1}. {caption}",
                        color=colours[phase])
        for bar, y in zip(bars, ys):
            axes.text(bar.get_x() + bar.get_width() / 2, y + top * 0.015,
                      f"{y:.1f}\n{1000 / y:.0f} ms", ha="center", va="bottom", fontsize=8)
    axes.set_xticks(range(len(models)), [f"ROTDEMO_CPU={m}" for m in models])
    axes.set_ylabel("frames per second")
    axes.set_ylim(0, top * 1.3)
    axes.set_title("What each method costs: frames per second (and time a frame)", fontsize=10)
    axes.legend(fontsize=8, loc="upper left", frameon=False)
    axes.spines[["top", "right"]].set_visible(False)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})


def main():
    binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else
                              os.path.join(ROOT, "build", "release", "host", "rotdemo"))
    models = period_models(binary)
    rates = [phase_rates(binary, model) for model in models]
    for model, model_rates in zip(models, rates):
        print(model, " ".join(f"{r:.2f}" for r in model_rates))
    path = os.path.join(ROOT, "docs", "images", "cost-chart.svg")
    draw(models, rates, path)
    print(f"{path}: {os.path.getsize(path)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
