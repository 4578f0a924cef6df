#!/usr/bin/env python3
"""Writes the PCX fuzz target's seeds into fuzz/corpus/pcx, each named for what it pins.

A seed is a picture file followed by the six bytes choosing its target (pcx_fuzz_input.h):
width, height and the free memory beyond the target, little-endian words.
"""
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus" / "pcx"


def header(xmax, ymax, manufacturer=10, version=5, encoding=1, bits=8, planes=1):
    width = xmax + 1
    h = bytearray(128)
    h[0:4] = bytes([manufacturer, version, encoding, bits])
    struct.pack_into("<HHHHHH", h, 4, 0, 0, xmax, ymax, 72, 72)
    h[65] = planes
    struct.pack_into("<HH", h, 66, (width + (width & 1)) & 0xFFFF, 1)
    return bytes(h)


def encode(rows, width):
    """Run-length encodes rows of pixels, each padded to an even width."""
    out = bytearray()
    for row in rows:
        line = list(row) + [0] * (width + (width & 1) - len(row))
        i = 0
        while i < len(line):
            run = 1
            while i + run < len(line) and run < 63 and line[i + run] == line[i]:
                run += 1
            if run > 1 or line[i] >= 0xC0:
                out += bytes([0xC0 | run, line[i]])
            else:
                out.append(line[i])
            i += run
    return bytes(out)


def palette():
    return bytes([0x0C]) + bytes((i * 3 + c) & 0xFF for i in range(256) for c in range(3))


def picture(width, height, **fields):
    rows = [[(x + y) & 0xFF for x in range(width)] for y in range(height)]
    return header(width - 1, height - 1, **fields) + encode(rows, width) + palette()


def target(width, height, free_beyond=65535):
    return struct.pack("<HHH", width, height, free_beyond)


SEEDS = {
    # Loaded.
    "loads_4x3_into_100x100": picture(4, 3) + target(100, 100),
    "loads_odd_width_7x3_padded_line": picture(7, 3) + target(100, 100),
    "loads_100x100_filling_its_target": picture(100, 100) + target(100, 100),
    "loads_320x200_screen": picture(320, 200) + target(320, 200),
    "loads_256x256_one_whole_segment": picture(256, 256) + target(256, 256),
    "loads_29122_wide_line_filling_line_buffer": picture(29122, 2) + target(29122, 2),
    "loads_through_256_byte_read_buffer": picture(60, 40) + target(60, 40, 256),
    "loads_runs_crossing_line_end": header(2, 1) + bytes([0xC5, 7, 0xC3, 9]) + palette()
    + target(8, 8),
    "loads_data_running_out_as_zeros": header(9, 9) + bytes([0xC2, 5]) + palette() + target(10, 10),
    "loads_zero_count_runs": header(3, 1) + bytes([0xC0, 1, 0xC0, 2]) + encode([[1, 2, 3, 4]] * 2, 4)
    + palette() + target(4, 2),
    # Refused by the header.
    "refuses_manufacturer_not_zsoft": picture(4, 3, manufacturer=11) + target(100, 100),
    "refuses_version_3": picture(4, 3, version=3) + target(100, 100),
    "refuses_encoding_not_run_length": picture(4, 3, encoding=0) + target(100, 100),
    "refuses_4_bits_per_pixel": picture(4, 3, bits=4) + target(100, 100),
    "refuses_8_bits_in_3_planes": picture(4, 3, planes=3) + target(100, 100),
    "refuses_size_product_over_64k": header(257, 256) + palette() + target(300, 300),
    # Refused by the target and the loader's areas.
    "refuses_wider_than_target": picture(11, 3) + target(10, 10),
    "refuses_taller_than_target": picture(4, 11) + target(10, 10),
    "refuses_span_over_one_segment_in_320x256": header(319, 204) + palette() + target(320, 256),
    "refuses_29124_wide_line_whose_runs_pass_line_buffer": header(29123, 1)
    + (bytes([1]) * 17 + bytes([0xFF, 1]) * 463) * 2 + palette() + target(29200, 2),
    "refuses_read_buffer_under_256_free_bytes": picture(4, 3) + target(10, 10, 100),
    # Stopped by a short read.
    "stops_on_header_cut_short": picture(4, 3)[:100] + target(100, 100),
    "stops_on_palette_cut_short": picture(4, 3)[:-300] + target(100, 100),
    "stops_on_header_only": header(99, 99) + target(100, 100),
}


def main():
    for name, data in SEEDS.items():
        (CORPUS / name).write_bytes(data)


if __name__ == "__main__":
    main()
