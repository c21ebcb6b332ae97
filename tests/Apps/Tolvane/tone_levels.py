# Tone levels in a recorded run: DIR holds the run's report (out.txt, whose
# "sound output position" line maps level frames to the recording) and the
# disk driver's recording (sound.raw, 16-bit stereo). Each further argument
# F0:F1:HZ asks for the amplitude of the HZ tone over level frames F0 to F1
# (Goertzel), or with HZ 0 for the loudness of everything heard there (its
# root mean square); the levels are printed on one line.
# Usage: python3 tone_levels.py DIR F0:F1:HZ ...
import array, math, re, sys

d = sys.argv[1]
m = re.search(r'sound output position \(frames of (\d+) Hz\) at level frames 1 to \d+: ([\d ]+)', open(d + '/out.txt').read())
rate, pos = int(m.group(1)), [int(x) for x in m.group(2).split()]
a = array.array('h')
a.frombytes(open(d + '/sound.raw', 'rb').read())


def level(f0, f1, freq):
    f0, f1 = max(f0, 1), min(f1, len(pos))
    x = [(a[2 * i] + a[2 * i + 1]) / 2 for i in range(pos[f0 - 1], min(pos[f1 - 1], len(a) // 2))]
    if freq == 0:
        return math.sqrt(sum(v * v for v in x) / max(len(x), 1))
    c = 2 * math.cos(2 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for v in x:
        s1, s2 = v + c * s1 - s2, s1
    return math.sqrt(max(s1 * s1 + s2 * s2 - c * s1 * s2, 0)) / max(len(x), 1)


print(' '.join('%.1f' % level(*(int(v) for v in arg.split(':'))) for arg in sys.argv[2:]))
