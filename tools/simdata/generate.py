#!/usr/bin/env python3
"""Recordings of chest compressions from a physical model, for the meter's simulator and tests.

The phone lies screen-up on the chest and moves with it. Each compression is a smooth
down-and-up stroke (a raised-cosine push, a slightly slower raised-cosine return, a short
rest at full recoil) whose depth and length vary a little from one compression to the next.
The accelerometer measures specific force along its axes: with z out of the screen, z reads
-1 g at rest and -1 g + a/g while the chest accelerates downward at a (m/s²). The chest also
rocks the phone a little (small x and y components that follow the stroke), and every axis
carries white sensor noise. Samples are taken at 100 a second with a little timing jitter.

  generate.py --inc FILE
      The simulator's sequence (SimData passData): 1500 samples; samples 1 to 1000 hold
      exactly CYCLES_PER_LOOP compressions and the motion is periodic over them, so the replay,
      which loops samples 1 to 1000, runs on seamlessly. It begins with the phone at rest
      between two compressions. Samples 1001 to 1500 continue the motion with fresh noise.
  generate.py --csv FILE --seconds N [--format native|phyphox|sensor-logger|physics-toolbox]
              [--pause-at S --pause-for S] [--depth-cm D] [--rate PER_MIN] [--seed N]
              [--lead-in S] [--sample-rate HZ] [--no-gravity]
      A recording in the export format of a sensor-logging app (units and axis direction as
      that app writes them), for tests and benchmarks; it begins with LEAD_IN seconds (1) of
      the phone at rest, as a recording made by hand does. --depth-cm sets the mean depth
      (5.4 cm), --rate the mean compressions a minute (108), --sample-rate the readings a
      second (100; phone loggers record at 50 to 500), --no-gravity leaves gravity out of the
      readings, as Sensor Logger's default Accelerometer file and phyphox's "Acceleration
      without g" do.

The output depends only on the arguments (fixed seeds). Standard library only.
"""

import argparse
import bisect
import math
import random

RATE = 100.0                 # samples per second
G = 9.80665                  # m/s² per g
LOOP_SAMPLES = 1000          # samples the simulator replays in a loop
TOTAL_SAMPLES = 1500         # samples in the committed sequence
CYCLES_PER_LOOP = 18         # compressions per loop: 10 s / 18 = 556 ms, 108 a minute
DEPTH_CM = 5.4               # mean compression depth
DEPTH_SPREAD_CM = 0.15       # compression-to-compression variation (standard deviation)
PERIOD_SPREAD = 0.03         # relative variation of the compression length
PUSH_SHARE = 0.42            # share of a cycle spent pushing down
RETURN_SHARE = 0.46          # share spent coming back up; the rest is rest at full recoil
NOISE_G = 0.004              # sensor noise per axis, g (standard deviation)
TILT_G = 0.03                # x and y swing with the stroke at full depth, g
TIMING_JITTER_S = 0.0002     # spread of the reported sample interval, s


def stroke(tau, length, depth):
    """Downward displacement (m) and velocity (m/s) at time tau (s) into one compression."""
    push = PUSH_SHARE * length
    ret = RETURN_SHARE * length
    if tau < push:
        w = math.pi / push
        return depth * (1 - math.cos(w * tau)) / 2, depth * w * math.sin(w * tau) / 2
    if tau < push + ret:
        w = math.pi / ret
        u = tau - push
        return depth * (1 + math.cos(w * u)) / 2, -depth * w * math.sin(w * u) / 2
    return 0.0, 0.0


def cycles(total_seconds, rng, loop_seconds=None, pauses=(), lead_in=0.0, per_minute=None):
    """(start, length, depth) of each compression covering total_seconds.

    With loop_seconds, the lengths are scaled so that a whole number of compressions fills
    each loop exactly. Pauses are (at, length) spans without compressions. per_minute sets
    the mean rate (else 18 in 10 s)."""
    if loop_seconds:
        mean = loop_seconds / CYCLES_PER_LOOP
    else:
        mean = 60.0 / per_minute if per_minute else 10.0 / CYCLES_PER_LOOP
    out = []
    t = 0.0
    if loop_seconds:
        lengths = [mean * (1 + rng.gauss(0, PERIOD_SPREAD)) for _ in range(CYCLES_PER_LOOP)]
        scale = loop_seconds / sum(lengths)
        lengths = [length * scale for length in lengths]
        depths = [(DEPTH_CM + rng.gauss(0, DEPTH_SPREAD_CM)) / 100 for _ in lengths]
        while t < total_seconds:
            for length, depth in zip(lengths, depths):
                out.append((t, length, depth))
                t += length
        return out
    pauses = sorted(pauses)
    t = lead_in
    while t < total_seconds:
        for at, length in pauses:
            if at <= t < at + length:
                t = at + length
        length = mean * (1 + rng.gauss(0, PERIOD_SPREAD))
        out.append((t, length, (DEPTH_CM + rng.gauss(0, DEPTH_SPREAD_CM)) / 100))
        t += length
    return out


def motion(t, schedule):
    """Displacement (m) and velocity (m/s) of the chest at time t (s)."""
    i = bisect.bisect_right(schedule, (t, math.inf, math.inf)) - 1
    if i < 0:
        return 0.0, 0.0
    start, length, depth = schedule[i]
    tau = t - start
    return stroke(tau, length, depth) if tau < length else (0.0, 0.0)


def samples(count, schedule, rng, start=0.0, rate=RATE, gravity=1.0):
    """(x, y, z, interval) in g and s for count samples of the motion from time start (s)."""
    h = 1.0 / rate
    out = []
    for n in range(count):
        t = start + n * h
        # The mean acceleration over the sample period, as a sensor with a matching
        # anti-alias filter reports it: the change of velocity across the period.
        acc = (motion(t + h / 2, schedule)[1] - motion(t - h / 2, schedule)[1]) / h
        depth_now = motion(t, schedule)[0]
        swing = TILT_G * depth_now / (DEPTH_CM / 100)
        x = 0.012 * gravity + 0.6 * swing * gravity + rng.gauss(0, NOISE_G)
        y = -0.018 * gravity + swing * gravity + rng.gauss(0, NOISE_G)
        z = -gravity + acc / G + rng.gauss(0, NOISE_G)
        out.append((x, y, z, h + rng.gauss(0, TIMING_JITTER_S)))
    return out


def write_inc(path):
    rng = random.Random(20240611)
    loop = LOOP_SAMPLES / RATE
    schedule = cycles(TOTAL_SAMPLES / RATE + 2, rng, loop_seconds=loop)
    # The sequence begins in the rest at full recoil that ends the first compression, so a
    # replay starts, as a trainee does, with the phone still; the motion stays periodic over
    # the loop.
    _, first_length, _ = schedule[0]
    start = first_length * (PUSH_SHARE + RETURN_SHARE + (1 - PUSH_SHARE - RETURN_SHARE) / 2)
    rows = samples(TOTAL_SAMPLES, schedule, rng, start)
    with open(path, "w") as f:
        f.write("// Made by tools/simdata/generate.py --inc; do not edit.\n")
        f.write("// x, y, z (g), timne (s): %d samples at 100 a second, %d compressions in"
                " samples 1 to %d.\n" % (TOTAL_SAMPLES, CYCLES_PER_LOOP, LOOP_SAMPLES))
        for x, y, z, dt in rows:
            f.write("{%.5f, %.5f, %.5f, %.5f},\n" % (x, y, z, dt))


def write_csv(path, seconds, fmt, pauses, seed, lead_in, per_minute=None, rate=RATE,
              gravity=1.0):
    rng = random.Random(seed)
    schedule = cycles(seconds + 1, rng, pauses=pauses, lead_in=lead_in, per_minute=per_minute)
    rows = samples(int(round(seconds * rate)), schedule, rng, rate=rate, gravity=gravity)
    # Times to the millisecond where the period is whole milliseconds, else to the microsecond.
    places = 3 if (1000 / rate).is_integer() else 6
    with open(path, "w") as f:
        if fmt == "native":
            f.write("t,x,y,z\n")
            for n, (x, y, z, _) in enumerate(rows):
                f.write("%.*f,%.5f,%.5f,%.5f\n" % (places, n / rate, x, y, z))
        elif fmt == "phyphox":
            # m/s², axes as Android reports them (z up: +g at rest screen-up).
            f.write('"Time (s)","Acceleration x (m/s^2)","Acceleration y (m/s^2)",'
                    '"Acceleration z (m/s^2)"\n')
            for n, (x, y, z, _) in enumerate(rows):
                f.write("%.9E,%.9E,%.9E,%.9E\n" % (n / rate + 6e-4, -x * G, -y * G, -z * G))
        elif fmt == "sensor-logger":
            # Epoch nanoseconds, seconds elapsed, then z, y, x in m/s², axes as on iOS.
            f.write("time,seconds_elapsed,z,y,x\n")
            epoch = 1718000000000000000
            for n, (x, y, z, _) in enumerate(rows):
                t = n / rate
                f.write("%d,%.6f,%.6f,%.6f,%.6f\n" % (epoch + int(t * 1e9), t, z * G, y * G, x * G))
        elif fmt == "physics-toolbox":
            # g, Android axes, with the total as a last column.
            f.write("time,gFx,gFy,gFz,TgF\n")
            for n, (x, y, z, _) in enumerate(rows):
                f.write("%.*f,%.4f,%.4f,%.4f,%.4f\n" % (places, n / rate, -x, -y, -z,
                                                        math.sqrt(x * x + y * y + z * z)))
        else:
            raise SystemExit("unknown format " + fmt)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--inc")
    p.add_argument("--csv")
    p.add_argument("--seconds", type=float, default=70)
    p.add_argument("--format", default="native")
    p.add_argument("--pause-at", type=float)
    p.add_argument("--pause-for", type=float, default=0)
    p.add_argument("--depth-cm", type=float)
    p.add_argument("--rate", type=float, help="mean compressions a minute (108)")
    p.add_argument("--seed", type=int, default=7)
    p.add_argument("--sample-rate", type=float, default=RATE, help="readings a second (100)")
    p.add_argument("--no-gravity", action="store_true", help="leave gravity out of the readings")
    p.add_argument("--lead-in", type=float, default=1.0, help="seconds at rest before the first compression")
    a = p.parse_args()
    global DEPTH_CM
    if a.depth_cm:
        DEPTH_CM = a.depth_cm
    if a.inc:
        write_inc(a.inc)
    if a.csv:
        pauses = [(a.pause_at, a.pause_for)] if a.pause_at is not None else []
        if a.rate is not None and not 30 <= a.rate <= 200:
            raise SystemExit("--rate takes 30 to 200 compressions a minute")
        if not 10 <= a.sample_rate <= 1000:
            raise SystemExit("--sample-rate takes 10 to 1000 readings a second")
        write_csv(a.csv, a.seconds, a.format, pauses, a.seed, a.lead_in, a.rate, a.sample_rate,
                  0.0 if a.no_gravity else 1.0)


if __name__ == "__main__":
    main()
