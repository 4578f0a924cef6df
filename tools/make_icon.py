#!/usr/bin/env python3
"""Draws the desktop icons of rotdemo from its own picture, assets/Quenabel.pcx.

The 100 x 100 picture, resampled to each icon size of the hicolor theme that rotdemo installs,
written as packaging/icons/SIZExSIZE/rotdemo.png. Needs PIL (Debian package python3-pil):
    python3 tools/make_icon.py
"""

import os
import sys

from PIL import Image

SIZES = (32, 48, 64, 128, 256)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    picture = Image.open(os.path.join(root, "assets", "Quenabel.pcx")).convert("RGB")
    for size in SIZES:
        folder = os.path.join(root, "packaging", "icons", f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        icon = picture.resize((size, size), Image.Resampling.LANCZOS)
        icon.save(os.path.join(folder, "rotdemo.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
