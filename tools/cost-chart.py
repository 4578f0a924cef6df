#!/usr/bin/env python3
"""Draws the README's cost chart, docs/images/cost-chart.svg, from a real run of the program.

For each period processor model that the program offers (the ROTDEMO_CPU values that
`rotdemo --help` lists, the host's own speed left out), tools/phase-rates.sh runs the three
phases headless and counts each phase's frames per second; the chart shows them side by side,
with the time a frame takes. Needs matplotlib (Debian package python3-matplotlib):
    python3 tools/cost-chart.py [rotdemo binary]      (default build/release/host/rotdemo)
"""

import os
import re
import subprocess
import sys

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# Long phases, so that each has many frames even at the slowest rate.
KEYS = ("1400", "2100", "2800")  # as the README's period table
CAPTIONS = ("sans table précalculée", "AVEC table", "table + optimisation")


def period_models(binary):
    """The ROTDEMO_CPU values of the program's help, in its order, without the host."""
    help_text = subprocess.run([binary, "--help"], check=True, capture_output=True,
                               text=True).stdout
    match = re.search(r"^  ROTDEMO_CPU\n +(.+?) \(default", help_text, re.MULTILINE)
    if not match:
        sys.exit("cost-chart: rotdemo --help lists no ROTDEMO_CPU values")
    return [m.strip() for m in match.group(1).split("|") if m.strip() != "host"]


def phase_rates(binary, model):
    """The frames per second of the three phases on a model, as tools/phase-rates.sh counts."""
    environment = {"PATH": os.environ["PATH"], "ROTDEMO_DISPLAY": "headless",
                   "ROTDEMO_CPU": model}
    out = subprocess.run([os.path.join(ROOT, "tools", "phase-rates.sh"), *KEYS, binary],
                         check=True, capture_output=True, text=True, env=environment).stdout
    rates = [float(r) for r in re.findall(r"([0-9.]+) frames per second", out)]
    if len(rates) != 3:
        sys.exit(f"cost-chart: tools/phase-rates.sh gave no three rates for {model}:\n{out}")
    return rates


def draw(models, rates, path):
    plt.rcParams["svg.fonttype"] = "none"  # text stays text: a small file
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
