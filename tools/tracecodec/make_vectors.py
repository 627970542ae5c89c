#!/usr/bin/env python3
"""Expected bytes of the session sample traces, computed independently of the C++ codec.

Writes tests/frameworks/me-area/libs/network/TraceVectors.h: each case's input samples, the
trace bytes they encode to (hex), and the samples that decoding those bytes gives. Layouts:
a big-endian signed 32-bit count, then fixed-size samples; floats are IEEE single precision.

Run from the repository root:  python3 tools/tracecodec/make_vectors.py
"""
import base64
import math
import os
import shutil
import struct
import subprocess
import sys

OUT = os.path.join("tests", "frameworks", "me-area", "libs", "network", "TraceVectors.h")


def f32(x):
    """The single-precision value nearest to x."""
    return struct.unpack(">f", struct.pack(">f", x))[0]


def round_half_away(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def trunc(x):
    return int(math.trunc(x))


def low_bits(value, bits):
    """Two's complement value of the low `bits` bits."""
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >= 1 << (bits - 1) else value


def mps_to_kph(v):
    return f32(f32(v) * 3.6)


def kph_to_mps(v):
    return f32(f32(v) * 0.277777778)


def ms(seconds):
    return trunc(seconds * 1000.0)


def hundredths(fraction):
    # single-precision product (exact in double, then rounded to single), then rounded
    return round_half_away(f32(f32(fraction) * f32(100.0)))


def pack(fmt, *values):
    return struct.pack(">" + fmt, *values)


# ---- encoders: one struct format per layout ----

def gps_bytes(s):
    def acc(v):
        return min(255, max(0, round_half_away(f32(v))))
    return pack("qfffBBfiihh", s["unixTimestamp"], f32(s["longitude"]), f32(s["latitude"]), f32(s["altitude"]),
                acc(s["gpsVerticalAccuracy"]), acc(s["gpsHorizontalAccuracy"]), mps_to_kph(s["sessionSpeed"]),
                s["sessionDuration"], trunc(f32(s["sessionDistance"])),
                low_bits(s["sessionElevationGain"], 16), low_bits(s["sessionElevationLoss"], 16))


def heart_rate_bytes(s):
    return pack("qbbii", ms(s["timestamp"]), low_bits(s["heartRate"], 8), low_bits(hundredths(s["signalStrength"]), 8),
                s["sessionDuration"], round_half_away(f32(s["sessionDistance"])))


def cadence_bytes(s):
    return pack("qbibii", ms(s["timestamp"]), low_bits(s["cadence"], 8), s["totalCrankRevolutions"],
                low_bits(hundredths(s["signalStrength"]), 8), s["sessionDuration"],
                round_half_away(f32(s["sessionDistance"])))


def speed_bytes(s):
    return pack("qfbbii", ms(s["timestamp"]), mps_to_kph(float(s["speed"])), low_bits(s["sourceType"], 8),
                low_bits(hundredths(s["signalStrength"]), 8), s["sessionDuration"],
                round_half_away(f32(s["sessionDistance"])))


def elevation_bytes(s):
    return pack("qfbii", ms(s["timestamp"]), f32(s["elevation"]), low_bits(s["sourceType"], 8), s["sessionDuration"],
                round_half_away(f32(s["sessionDistance"])))


def step_bytes(s):
    return pack("qihii", ms(s["timestamp"]), trunc(s["step"]), low_bits(trunc(s["stepFrequency"]), 16),
                trunc(s["sessionDuration"] * 1000.0), trunc(s["sessionDistance"]))


# ---- decoders (what reading the bytes back gives), one-byte fields unsigned ----

def gps_decode(b):
    t, lon, lat, alt, va, ha, kph, dur, dist, gain, loss = struct.unpack(">qfffBBfiihh", b)
    return dict(unixTimestamp=t, longitude=lon, latitude=lat, altitude=alt, gpsVerticalAccuracy=float(va),
                gpsHorizontalAccuracy=float(ha), sessionSpeed=kph_to_mps(kph), sessionDuration=dur,
                sessionDistance=float(dist), sessionElevationGain=gain, sessionElevationLoss=loss)


def heart_rate_decode(b):
    t, hr, sig, dur, dist = struct.unpack(">qBBii", b)
    return dict(timestamp=t * 0.001, heartRate=hr, signalStrength=f32(f32(sig) * f32(0.01)), sessionDuration=dur,
                sessionDistance=float(dist))


def cadence_decode(b):
    t, cad, rev, sig, dur, dist = struct.unpack(">qBiBii", b)
    return dict(timestamp=t * 0.001, cadence=cad, totalCrankRevolutions=rev, signalStrength=f32(f32(sig) * f32(0.01)),
                sessionDuration=dur, sessionDistance=float(dist))


def speed_decode(b):
    t, kph, src, sig, dur, dist = struct.unpack(">qfBBii", b)
    return dict(timestamp=t * 0.001, speed=trunc(kph_to_mps(kph)), sourceType=src,
                signalStrength=f32(f32(sig) * f32(0.01)), sessionDuration=dur, sessionDistance=float(dist))


KINDS = {
    # kind: (sample size, encoder, decoder or None, C++ record, fields in order with their C++ kind)
    "GPS": (38, gps_bytes, gps_decode, "ZVNetworkLocation",
            [("unixTimestamp", "i64"), ("longitude", "f"), ("latitude", "f"), ("altitude", "f"),
             ("gpsVerticalAccuracy", "f"), ("gpsHorizontalAccuracy", "f"), ("sessionSpeed", "f"),
             ("sessionDuration", "i"), ("sessionDistance", "f"), ("sessionElevationGain", "i"),
             ("sessionElevationLoss", "i"), ("gpsUnixTimestamp", "i64")]),
    "HeartRate": (18, heart_rate_bytes, heart_rate_decode, "ZVNetworkHeartRate",
                  [("timestamp", "date"), ("heartRate", "i"), ("signalStrength", "f"), ("sessionDuration", "i"),
                   ("sessionDistance", "f")]),
    "Cadence": (22, cadence_bytes, cadence_decode, "ZVNetworkCadence",
                [("timestamp", "date"), ("cadence", "i"), ("totalCrankRevolutions", "i"), ("signalStrength", "f"),
                 ("sessionDuration", "i"), ("sessionDistance", "f")]),
    "Speed": (22, speed_bytes, speed_decode, "ZVNetworkSpeed",
              [("timestamp", "date"), ("speed", "i"), ("sourceType", "i"), ("signalStrength", "f"),
               ("sessionDuration", "i"), ("sessionDistance", "f")]),
    "Elevation": (21, elevation_bytes, None, "ZVNetworkElevation",
                  [("timestamp", "date"), ("elevation", "f"), ("sourceType", "i"), ("tileSetId", "i"),
                   ("sessionDuration", "i"), ("sessionDistance", "f")]),
    "Step": (22, step_bytes, None, "ZVNetworkStep",
             [("speed", "d"), ("stepFrequency", "d"), ("step", "d"), ("timestamp", "date"), ("sessionDuration", "d"),
              ("sessionDistance", "d")]),
}

FUNCTIONS = {"GPS": "gpsCases", "HeartRate": "heartRateCases", "Cadence": "cadenceCases", "Speed": "speedCases",
             "Elevation": "elevationCases", "Step": "stepCases"}

T0 = 1355000000.25  # a quarter second after a whole second

CASES = [
    ("HeartRate", "empty heart-rate trace", []),
    ("GPS", "empty GPS trace", []),
    ("Step", "empty step trace", []),
    ("HeartRate", "one heart-rate sample, distance 10.5 rounds up", [
        dict(timestamp=T0, heartRate=150, signalStrength=0.95, sessionDuration=60000, sessionDistance=10.5)]),
    ("HeartRate", "heart rate above 127 and full signal", [
        dict(timestamp=T0 + 1.0009, heartRate=181, signalStrength=2.0, sessionDuration=61000, sessionDistance=-3.5),
        dict(timestamp=T0 + 2, heartRate=255, signalStrength=0.005, sessionDuration=62000, sessionDistance=12.49)]),
    ("HeartRate", "values beyond their bytes keep the low bits", [
        dict(timestamp=-1.5, heartRate=300, signalStrength=3.0, sessionDuration=-1, sessionDistance=2147483000.0)]),
    ("GPS", "two GPS samples: accuracies clamped, distance cut, speed in km/h", [
        dict(unixTimestamp=1355000000123, longitude=16.3738, latitude=48.2082, altitude=171.5,
             gpsVerticalAccuracy=300.4, gpsHorizontalAccuracy=-2.0, sessionSpeed=5.0, sessionDuration=1000,
             sessionDistance=10.9, sessionElevationGain=3, sessionElevationLoss=1, gpsUnixTimestamp=99),
        dict(unixTimestamp=1355000001123, longitude=-122.4194, latitude=-37.7749, altitude=-12.25,
             gpsVerticalAccuracy=12.5, gpsHorizontalAccuracy=254.6, sessionSpeed=3.3, sessionDuration=2000,
             sessionDistance=-7.9, sessionElevationGain=40000, sessionElevationLoss=-5, gpsUnixTimestamp=0)]),
    ("Cadence", "two cadence samples", [
        dict(timestamp=T0, cadence=90, totalCrankRevolutions=1234, signalStrength=0.5, sessionDuration=5000,
             sessionDistance=20.5),
        dict(timestamp=T0 + 0.5, cadence=200, totalCrankRevolutions=-7, signalStrength=1.0, sessionDuration=5500,
             sessionDistance=21.4)]),
    ("Speed", "speed 5 m/s is 18 km/h", [
        dict(timestamp=T0, speed=5, sourceType=2, signalStrength=0.75, sessionDuration=3000, sessionDistance=15.0),
        dict(timestamp=T0 + 1, speed=12, sourceType=130, signalStrength=0.01, sessionDuration=4000,
             sessionDistance=27.5)]),
    ("Elevation", "elevation samples", [
        dict(timestamp=T0, elevation=512.75, sourceType=1, tileSetId=77, sessionDuration=1000, sessionDistance=2.5),
        dict(timestamp=T0 + 3, elevation=-3.5, sourceType=256, tileSetId=0, sessionDuration=4000,
             sessionDistance=-2.5)]),
    ("Step", "step samples keep seconds", [
        dict(speed=1.5, stepFrequency=172.9, step=1200.7, timestamp=T0, sessionDuration=61.2345, sessionDistance=99.99),
        dict(speed=0.0, stepFrequency=70000.0, step=-3.2, timestamp=T0 + 1, sessionDuration=0.0005,
             sessionDistance=-0.5)]),
]

# Base64 writer: (name, input bytes, line length)
BASE64_CASES = [
    ("empty input", b"", 76),
    ("three bytes, one group, no break", b"\x01\x02\x03", 76),
    ("57 bytes fill one line of 76 and end with a break", bytes(range(57)), 76),
    ("58 bytes: a full line and a padded group", bytes(range(200, 256)) + b"\x00\x01", 76),
    ("one byte padded with ==", b"\xff", 76),
    ("two bytes padded with =", b"\xfb\xff", 76),
    ("no line length: never a break", bytes(range(256)) * 2, 0),
    ("line length 10 breaks after 12 characters", bytes(range(30)), 10),
]


def base64_lines(data, line_length):
    text = base64.b64encode(data).decode("ascii")
    if line_length == 0:
        return text
    per_line = -(-line_length // 4) * 4  # whole groups until the line holds line_length
    out = []
    for i in range(0, len(text), per_line):
        chunk = text[i:i + per_line]
        out.append(chunk + ("\n" if len(chunk) == per_line else ""))
    return "".join(out)


# ---- C++ output ----

def cpp_value(kind, value):
    if kind == "f":
        text = "%.9g" % f32(value)
        return text + ("f" if any(c in text for c in ".e") else ".0f")
    if kind == "d":
        return "%.17g" % value
    if kind == "date":
        return "core::Date(%.17g)" % value
    if kind == "i64":
        return "int64_t(%dLL)" % value
    return "%d" % value


def cpp_record(record, fields, sample):
    setters = []
    for name, kind in fields:
        if name not in sample:
            continue
        setter = "set" + name[0].upper() + name[1:]
        setters.append("s.%s(%s);" % (setter, cpp_value(kind, sample[name])))
    return "[] { %s s; %s return s; }()" % (record, " ".join(setters))


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    lines = [
        "#pragma once",
        "// Generated by tools/tracecodec/make_vectors.py (Python struct module); do not edit.",
        "// Each case: input samples, the trace bytes (hex) and what decoding them gives.",
        '#include "frameworks/me-area/libs/network/records/ZVNetworkCadence.h"',
        '#include "frameworks/me-area/libs/network/records/ZVNetworkElevation.h"',
        '#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRate.h"',
        '#include "frameworks/me-area/libs/network/records/ZVNetworkLocation.h"',
        '#include "frameworks/me-area/libs/network/records/ZVNetworkSpeed.h"',
        '#include "frameworks/me-area/libs/network/records/ZVNetworkStep.h"',
        "",
        "#include <cstdint>",
        "#include <string>",
        "#include <vector>",
        "",
        "namespace trace_vectors {",
        "",
        "template <class Sample> struct Case {",
        "    const char* name;",
        "    std::vector<Sample> samples;",
        "    std::string hex;",
        "    std::vector<Sample> decoded; // empty for the kinds without a decoder",
        "};",
        "",
    ]
    for kind, (size, encode, decode, record, fields) in KINDS.items():
        cases = [c for c in CASES if c[0] == kind]
        lines.append("inline std::vector<Case<%s>> %s() {" % (record, FUNCTIONS[kind]))
        lines.append("    return {")
        for _, name, samples in cases:
            data = pack("i", len(samples)) + b"".join(encode(s) for s in samples)
            assert len(data) == 4 + size * len(samples), name
            decoded = [decode(data[4 + i * size:4 + (i + 1) * size]) for i in range(len(samples))] if decode else []
            lines.append("        {%s," % cpp_string(name))
            lines.append("         {%s}," % ", ".join(cpp_record(record, fields, s) for s in samples))
            lines.append("         %s," % cpp_string(data.hex()))
            lines.append("         {%s}}," % ", ".join(cpp_record(record, fields, s) for s in decoded))
        lines.append("    };")
        lines.append("}")
        lines.append("")
    lines.append("struct Base64Case {")
    lines.append("    const char* name;")
    lines.append("    std::string inputHex;")
    lines.append("    unsigned lineLength;")
    lines.append("    std::string text;")
    lines.append("};")
    lines.append("")
    lines.append("inline std::vector<Base64Case> base64Cases() {")
    lines.append("    return {")
    for name, data, line_length in BASE64_CASES:
        lines.append("        {%s, %s, %d, %s}," % (cpp_string(name), cpp_string(data.hex()), line_length,
                                                   cpp_string(base64_lines(data, line_length))))
    lines.append("    };")
    lines.append("}")
    lines.append("")
    lines.append("} // namespace trace_vectors")
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")
    # Formatted like the sources around it, so that a run without changes changes nothing.
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", OUT], check=True)
    print("wrote", OUT)


if __name__ == "__main__":
    sys.exit(main())
