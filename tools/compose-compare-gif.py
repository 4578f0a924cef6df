#!/usr/bin/env python3
"""Lines up runs' captures (ROTDEMO_RECORD folders, NNNNNN.png by retrace) as one GIF: their
screens across (three: the phases on one model, or one phase on the three period models), a
label under each (model, method, rate), retrace by retrace, each frame shown until the next
retrace at which a screen changed, its delay the difference of the retraces' times rounded to
centiseconds (as the program's own GIF recording does), so that the whole keeps time to 1 cs.

Each run reaches its phase by keys at its first retraces, before its first frame (as
tools/make-compare-gif.sh runs them), so that each phase before shows one frame: the phase's
frames are all but those. Its rate is counted from its first frame to its last, as the readout
counts it: frames after the first over the retraces between them, at the VGA's 70.086 Hz. The
GIF starts at the latest of the phases' first frames.

Usage: compose-compare-gif.py OUT.gif SECONDS MODEL:PHASE:FOLDER...
(MODEL as ROTDEMO_CPU names it, PHASE 1 to 3: the phase the run ends in.)
       compose-compare-gif.py --check OUT.gif START END
checks such a GIF of three screens, from retrace START to END (as each GIF is checked once
written): the screens across with a label under each, different pictures, and delays that
fall on retraces and add up to the time between them.
"""
import pathlib
import sys

from PIL import Image, ImageDraw, ImageFont

DOT_CLOCK_HZ = 25_175_000
DOTS_PER_FRAME = 800 * 449
CAPTIONS = ("sans table précalculée", "AVEC table", "table + optimisation")  # the program's
CHIPS = {"386dx-33": "i386DX-33 + i387DX", "486dx2-66": "i486DX2-66", "pentium-90": "Pentium 90"}
WIDTH, HEIGHT = 320, 200
MARGIN = 8
LINE = 16
GREY = (64, 64, 64)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def centiseconds(retrace):
    return (retrace * DOTS_PER_FRAME * 100 + DOT_CLOCK_HZ // 2) // DOT_CLOCK_HZ


class Run:
    """One run's captures: the frames (the retraces whose picture differs from the one before)
    and the phase it ends in."""

    def __init__(self, model, phase, folder):
        self.model = model
        self.caption = CAPTIONS[int(phase) - 1]
        self.captures = {}
        for path in sorted(pathlib.Path(folder).glob("[0-9]" * 6 + ".png")):
            with Image.open(path) as image:
                self.captures[int(path.stem)] = (image.tobytes(), bytes(image.getpalette()))
        if not self.captures:
            sys.exit(f"compose-compare-gif: no captures in {folder}")
        self.retraces = sorted(self.captures)
        self.frames = []
        previous = None
        for retrace in self.retraces:
            pixels = self.captures[retrace][0]
            if pixels != previous and any(pixels):
                self.frames.append(retrace)
            previous = pixels
        # The keys came before the first frame (at retraces 1 to PHASE - 1): each phase before
        # showed one frame and took one key.
        keys = int(phase) - 1
        if self.frames and self.frames[0] <= keys:
            sys.exit(f"compose-compare-gif: the first frame in {folder} came before the keys")
        self.phase_frames = self.frames[keys:]
        if len(self.phase_frames) < 2:
            sys.exit(f"compose-compare-gif: too few frames of one phase in {folder}")
        first, last = self.phase_frames[0], self.phase_frames[-1]
        self.rate = (len(self.phase_frames) - 1) * DOT_CLOCK_HZ / DOTS_PER_FRAME / (last - first)

    def at(self, retrace):
        """The capture shown at a retrace: the latest one up to it."""
        while retrace not in self.captures and retrace > self.retraces[0]:
            retrace -= 1
        return self.captures[max(retrace, self.retraces[0])]


def brightest(palette):
    """The palette's brightest colour, as the program chooses its caption's."""
    sums = [sum(palette[i * 3:i * 3 + 3]) for i in range(256)]
    return max(range(256), key=lambda i: (sums[i], -i if i else -256))


def nearest(palette, colour):
    """The palette's index nearest a colour."""
    return min(range(256), key=lambda i: sum((palette[i * 3 + c] - colour[c]) ** 2
                                             for c in range(3)))


def labels(runs, palette, background):
    """The strip under the screens, as palette indices: each run's model, method and rate."""
    strip = Image.new("L", (MARGIN + len(runs) * (WIDTH + MARGIN), 3 * LINE + MARGIN), 0)
    draw = ImageDraw.Draw(strip)
    font = ImageFont.truetype(FONT, 13)
    for i, run in enumerate(runs):
        lines = (CHIPS.get(run.model, run.model), run.caption, f"{run.rate:.2f} frames/s")
        centre = MARGIN + i * (WIDTH + MARGIN) + WIDTH // 2
        for n, line in enumerate(lines):
            draw.text((centre, n * LINE + 2), line, fill=255, font=font, anchor="ma")
    ink = brightest(palette)
    return strip.point(lambda v: ink if v >= 128 else background)


def check(path, start, end, count=3):
    """Reads a GIF of count screens back; gives what is wrong with it, or nothing."""
    size = (MARGIN + count * (WIDTH + MARGIN), 2 * MARGIN + HEIGHT + 3 * LINE + MARGIN)
    with Image.open(path) as gif:
        if gif.size != size:
            return f"{gif.size[0]} x {gif.size[1]}, not {size[0]} x {size[1]}"
        first = gif.convert("RGB")
        delays = []
        for n in range(gif.n_frames):
            gif.seek(n)
            delays.append(gif.info["duration"])
    if len(delays) < 2:
        return f"{len(delays)} frame"
    # Each frame ends at a retrace: its end's time is a retrace's, rounded to centiseconds.
    times = {centiseconds(r) - centiseconds(start) for r in range(start, end + 1)}
    elapsed = 0
    for n, delay in enumerate(delays):
        elapsed += delay // 10
        if delay <= 0 or delay % 10 or elapsed not in times:
            return f"frame {n} ends at {elapsed} cs, which is no retrace's time"
    if elapsed != centiseconds(end) - centiseconds(start):
        return f"the frames last {elapsed} cs, retraces {start} to {end} take " \
               f"{centiseconds(end) - centiseconds(start)}"
    screens = [first.crop((MARGIN + i * (WIDTH + MARGIN), MARGIN,
                           MARGIN + i * (WIDTH + MARGIN) + WIDTH, MARGIN + HEIGHT))
               for i in range(count)]
    if len({screen.tobytes() for screen in screens}) != count:
        return f"the first frame's screens are not {count} different pictures"
    for i in range(count):
        label = first.crop((MARGIN + i * (WIDTH + MARGIN), 2 * MARGIN + HEIGHT,
                            MARGIN + i * (WIDTH + MARGIN) + WIDTH, size[1]))
        if len(label.getcolors(1 << 16)) < 2:
            return f"no label under screen {i + 1}"
    return None


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--check":
        fault = check(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        if fault:
            sys.exit(f"compose-compare-gif: {sys.argv[2]}: {fault}")
        print(f"{sys.argv[2]}: three screens across, delays true to the retraces")
        return
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out, seconds = sys.argv[1], float(sys.argv[2])
    runs = [Run(*argument.split(":", 2)) for argument in sys.argv[3:]]
    start = max(run.phase_frames[0] for run in runs)
    end = start + round(seconds * DOT_CLOCK_HZ / DOTS_PER_FRAME)
    screens_palette = runs[0].at(start)[1]
    palette = bytearray(screens_palette)
    # The screens' black stands out on grey: a colour no screen uses, or the nearest one.
    used = set()
    for run in runs:
        for retrace in range(start, end):
            used.update(run.at(retrace)[0])
    free = [i for i in range(256) if i not in used]
    if free:
        background = free[0]
        palette[background * 3:background * 3 + 3] = bytes(GREY)
    else:
        background = nearest(palette, GREY)
    strip = labels(runs, palette, background)
    size = (strip.width, MARGIN + HEIGHT + MARGIN + strip.height)

    frames, times = [], []
    previous = None
    for retrace in range(start, end):
        shown = [run.at(retrace) for run in runs]
        if any(p != screens_palette for _, p in shown):
            sys.exit(f"compose-compare-gif: the screens' palette changes at retrace {retrace}")
        if shown == previous:
            continue
        previous = shown
        frame = Image.new("P", size, background)
        frame.putpalette(palette)
        for i, (pixels, _) in enumerate(shown):
            screen = Image.frombytes("P", (WIDTH, HEIGHT), pixels)
            frame.paste(screen, (MARGIN + i * (WIDTH + MARGIN), MARGIN))
        frame.paste(strip, (0, MARGIN + HEIGHT + MARGIN))
        frames.append(frame)
        times.append(retrace)
    times.append(end)
    delays = [10 * (centiseconds(b) - centiseconds(a)) for a, b in zip(times, times[1:])]
    frames[0].save(out, save_all=True, append_images=frames[1:], duration=delays, loop=0,
                   optimize=False)
    for run in runs:
        print(f"{run.model}: {run.caption}, {run.rate:.2f} frames per second "
              f"({len(run.phase_frames)} frames, retraces {run.phase_frames[0]} to "
              f"{run.phase_frames[-1]})")
    print(f"{out}: {len(frames)} frames, {size[0]} x {size[1]}, retraces {start} to {end}")
    # What was written, read back.
    fault = check(out, start, end, len(runs))
    if fault:
        sys.exit(f"compose-compare-gif: {out}: {fault}")
    print(f"{out}: {len(runs)} screens across, delays true to the retraces")


if __name__ == "__main__":
    main()
