#!/usr/bin/env python3
"""Draws the README's cost chart, docs/images/cost-chart.svg, from a real run of the program.

For each period processor model that the program offers (the ROTDEMO_CPU values that
`rotdemo --help` lists, the host's own speed left out), tools/phase-rates.sh runs the three
phases headless and counts each phase's frames per second; the chart's upper panel shows them
side by side, with the time a frame takes, both from the exact count (frames over retraces at
the VGA's 70.086 Hz), not from a rounded rate. The same run writes its dump (ROTDEMO_DUMP),
whose "phases" split each phase's cycles by operation; the lower panel shows each phase's
cycles a frame, on each model, split into a few groups of operations, as shares of the whole.
The same program gives the same file byte for byte: the SVG's ids come from a fixed salt and
it holds no date. Needs matplotlib (Debian package python3-matplotlib; tools/install-deps.sh
chart installs it):
    python3 tools/cost-chart.py [rotdemo binary]      (default build/release/host/rotdemo)
"""

import json
import os
import re
import subprocess
import sys
import tempfile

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

# The groups the lower panel splits a frame's cycles into, in the bar's order: the dump's
# operations (its "cycles_by_operation" names) in each, and a colour of Okabe and Ito's
# palette, told apart with any colour vision; the waits last, in grey, as time not worked.
GROUPS = (
    ("sines and cosines (FSIN, FCOS)", ("FSIN", "FCOS"), "#D55E00"),
    ("multiplications (FMUL)", ("FMUL",), "#0072B2"),
    ("additions, divisions (FADD, FSUB, FDIV)", ("FADD/FSUB/FDIV",), "#56B4E9"),
    ("loads and roundings (FILD, FISTP...)", ("loads and roundings",), "#E69F00"),
    ("table reads", ("table reads",), "#CC79A7"),
    ("integer work (positions, reads)", ("integer position work", "memory reads"), "#009E73"),
    ("stores, loop steps, BIOS and DOS", ("stores", "loop steps", "BIOS, DOS and ports", "disk"),
     "#F0E442"),
    ("copy to the VGA", ("copy to the VGA",), "#555555"),
    ("waits (for the retrace)", ("waits",), "#D4D4D4"),
)
SHARE_LABEL_MIN = 0.06  # a segment this wide or wider carries its percentage


def period_models(binary):
    """The ROTDEMO_CPU values of the program's help, in its order, without the host."""
    help_text = subprocess.run([binary, "--help"], check=True, capture_output=True,
                               text=True).stdout
    match = re.search(r"^  ROTDEMO_CPU\n +(.+?) \(default", help_text, re.MULTILINE)
    if not match:
        sys.exit("cost-chart: rotdemo --help lists no ROTDEMO_CPU values")
    return [m.strip() for m in match.group(1).split("|") if m.strip() != "host"]


def measure(binary, model):
    """The frames per second of the three phases on a model, from tools/phase-rates.sh's count
    of frames and retraces (its printed rate is rounded), and the same run's dump's phases."""
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, "dump.json")
        environment = {"PATH": os.environ["PATH"], "ROTDEMO_DISPLAY": "headless",
                       "ROTDEMO_CPU": model, "ROTDEMO_DUMP": dump}
        out = subprocess.run([os.path.join(ROOT, "tools", "phase-rates.sh"), *KEYS, binary],
                             check=True, capture_output=True, text=True, env=environment).stdout
        with open(dump, encoding="utf-8") as file:
            phases = json.load(file)["phases"]
    counts = re.findall(r"(\d+) frames in (\d+) retraces", out)
    rates = [int(frames) * REFRESH_HZ / int(retraces) for frames, retraces in counts]
    if len(rates) != 3:
        sys.exit(f"cost-chart: tools/phase-rates.sh gave no three rates for {model}:\n{out}")
    return rates, [frame_split(model, phases, caption) for caption in CAPTIONS]


def frame_split(model, phases, caption):
    """A phase's cycles a frame and each group's share of them, from the dump; refuses a dump
    whose parts are not all grouped or do not add up to the phase's cycles."""
    phase = next((p for p in phases if p["caption"] == caption), None)
    if phase is None or phase["frames"] == 0:
        sys.exit(f"cost-chart: the dump on {model} has no frames of \"{caption}\"")
    parts = phase["cycles_by_operation"]
    grouped = {name for _, names, _ in GROUPS for name in names}
    if set(parts) - grouped:
        sys.exit(f"cost-chart: no group for {sorted(set(parts) - grouped)}: add it to GROUPS")
    if sum(parts.values()) != phase["cycles"]:
        sys.exit(f"cost-chart: the parts of \"{caption}\" on {model} do not add up")
    shares = [sum(parts.get(name, 0) for name in names) / phase["cycles"]
              for _, names, _ in GROUPS]
    return phase["cycles"] / phase["frames"], shares


def text_colour(background):
    """Black or white, whichever contrasts more with the colour (WCAG's relative luminance)."""
    def linear(channel):
        value = int(channel, 16) / 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(background[i:i + 2]) for i in (1, 3, 5))
    luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue
    return "black" if (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) else "white"


def draw_rates(axes, models, rates):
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
    axes.set_xticks(range(len(models)), [f"ROTDEMO_CPU=\n{m}" for m in models])
    axes.set_ylabel("frames per second")
    axes.set_ylim(0, top * 1.3)
    axes.set_title("What each method costs: frames per second (and time a frame)", fontsize=10)
    axes.legend(fontsize=8, loc="upper left", frameon=False)
    axes.spines[["top", "right"]].set_visible(False)


def draw_split(axes, models, splits):
    """One horizontal bar a phase and model, its frame's cycles as shares of the groups."""
    rows, labels = [], []
    for m, model in enumerate(models):
        for phase in range(len(CAPTIONS)):
            rows.append(m * (len(CAPTIONS) + 1) + phase)
            labels.append(f"{model}, phase {phase + 1}")
    flat = [split for model_splits in splits for split in model_splits]
    left = [0.0] * len(flat)
    for g, (name, _, colour) in enumerate(GROUPS):
        widths = [shares[g] * 100 for _, shares in flat]
        axes.barh(rows, widths, 0.8, left=left, color=colour, label=name, edgecolor="white",
                  linewidth=0.6)
        for row, start, share in zip(rows, left, widths):
            if share >= SHARE_LABEL_MIN * 100:
                axes.text(start + share / 2, row, f"{share:.0f}%", ha="center", va="center",
                          fontsize=7, color=text_colour(colour))
        left = [start + share for start, share in zip(left, widths)]
    for row, (cycles, _) in zip(rows, flat):
        axes.text(101, row, f"{cycles / 1e6:.2f} M", ha="left", va="center", fontsize=8)
    axes.text(101, rows[0] - 0.9, "cycles a frame", ha="left", va="center", fontsize=8)
    axes.set_yticks(rows, labels, fontsize=8)
    axes.invert_yaxis()
    axes.set_xlim(0, 100)
    axes.set_xlabel("share of a frame's cycles (%)")
    axes.set_title("Where each frame's cycles go", fontsize=10, pad=14)
    axes.legend(fontsize=8, loc="upper center", bbox_to_anchor=(0.5, -0.18), ncol=3,
                frameon=False)
    axes.spines[["top", "right"]].set_visible(False)


def draw(models, rates, splits, path):
    plt.rcParams["svg.fonttype"] = "none"  # text stays text: a small file
    plt.rcParams["svg.hashsalt"] = "rotdemo"  # the same ids at every run
    figure, (upper, lower) = plt.subplots(2, 1, figsize=(8, 8.6),
                                          gridspec_kw={"height_ratios": (1, 1.45)})
    draw_rates(upper, models, rates)
    draw_split(lower, models, splits)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})


def main():
    binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else
                              os.path.join(ROOT, "build", "release", "host", "rotdemo"))
    models = period_models(binary)
    measured = [measure(binary, model) for model in models]
    rates = [model_rates for model_rates, _ in measured]
    splits = [model_splits for _, model_splits in measured]
    for model, model_rates, model_splits in zip(models, rates, splits):
        print(model, " ".join(f"{r:.2f}" for r in model_rates))
        for phase, (cycles, shares) in enumerate(model_splits):
            parts = ", ".join(f"{GROUPS[g][0]} {share * 100:.1f}%"
                              for g, share in enumerate(shares) if share > 0)
            print(f"  phase {phase + 1}: {cycles:,.0f} cycles a frame: {parts}")
    path = os.path.join(ROOT, "docs", "images", "cost-chart.svg")
    draw(models, rates, splits, path)
    print(f"{path}: {os.path.getsize(path)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
