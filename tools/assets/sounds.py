"""Sounds of the shell and the meter: the background music, the metronome beat, the two
reminders and the ten time announcements, the spoken ones in every voice the app speaks.

Speech is espeak-ng (American English, Cantonese and Mandarin voices), tones are sox, and
everything is encoded to MP3 with lame. The music is synthesised here, sample by sample, into
a circular buffer: a note whose tail runs past the end of the loop continues at its start, so
the loop is periodic by construction and repeats without a seam at any sample. Its length is a whole
number of MP3 frames (1152 samples) and lame writes its gapless (LAME/Info) tag, so a
gapless decoder gives back exactly the loop's samples.

Everything is deterministic: fixed note lists, no randomness, no clock.
"""
import math
import os
import struct
import subprocess
import tempfile
import wave

RATE = 44100  # Hz, every sound
MP3_FRAME = 1152  # samples per MPEG-1 layer III frame

# Background music: 8 bars of 4/4 at 60 beats per minute, 32 s.
MUSIC_BPM = 60
MUSIC_BARS = 8
MUSIC_GAIN = 0.55  # peak headroom before encoding; the app plays it at volume 0.2
# Soft pads and bells under the app's voice at volume 0.2: 64 kbit/s joint stereo, the rate of
# the speech, keeps them clean at half the download of 128.
MUSIC_KBPS = 64

# Reminder texts: one file serves both directions of each check, so each says what is
# wrong and what to do in a way that is right whichever way it is wrong.
REMINDERS = {
    "incorrect_freq.mp3": "Check your speed. Push with the beat.",
    "incorrect_depth.mp3": "Check your depth. Push 5 to 6 centimetres.",
}

ANNOUNCEMENTS = [
    ("30sec_pass.mp3", "30 seconds"),
    ("1min_pass.mp3", "1 minute"),
    ("1_5min_pass.mp3", "1 minute 30 seconds"),
    ("2min_pass.mp3", "2 minutes"),
    ("2_5min_pass.mp3", "2 minutes 30 seconds"),
    ("3min_pass.mp3", "3 minutes"),
    ("3_5min_pass.mp3", "3 minutes 30 seconds"),
    ("4min_pass.mp3", "4 minutes"),
    ("4_5min_pass.mp3", "4 minutes 30 seconds"),
    ("5min_pass.mp3", "5 minutes"),
]

VOICE = "en-us"
SPEECH_WPM = 150
SPEECH_PITCH = 45

# The other voices of the spoken prompts. Each file is the English one's name with the voice
# after an underscore ("30sec_pass_yue.mp3"); the app picks the voice from its language
# (Cantonese for Hong Kong and Macau, Mandarin for Taiwan and Simplified Chinese).
#
# Cantonese is written Chinese, which espeak-ng's yue voice reads character by character.
# Its cmn voice reads Chinese characters as English letter names, so Mandarin is given in
# tone-numbered pinyin to the cmn-latn-pinyin voice (the tones as spoken: yi4 before a first
# tone, zhe5 unstressed), with the characters it says beside it.
#
# Every prompt carries the phonemes espeak-ng makes of it (espeak-ng -v VOICE -q -x TEXT),
# checked syllable by syllable against the Jyutping and the pinyin of its words: a text, or an
# espeak-ng, that reads differently stops the generator rather than ship a misread prompt.
#
# The reminders say what the English ones say: check the speed and push with the beat (the
# meter's beat is 112 a minute, within 100 to 120); check the depth and push 5 to 6 cm.
OTHER_VOICES = {"yue": "yue", "cmn": "cmn-latn-pinyin"}

SPOKEN = {
    "30sec_pass.mp3": {
        "yue": ("三十秒", "saa1ms'a6p_| m'iu5_|"),
        "cmn": ("三十秒", "san1 shi2 miao3", "s'a55n_| s.'i.35_| mj'Au214_|"),
    },
    "1min_pass.mp3": {
        "yue": ("一分鐘", "j'a1t_| f'a1n_| z'ung1_|"),
        "cmn": ("一分钟", "yi4 fen1 zhong1", "j'i51_| f'@55n_| ts.'ong55_|"),
    },
    "1_5min_pass.mp3": {
        "yue": ("一分三十秒", "j'a1t_| f'a1n_| saa1ms'a6p_| m'iu5_|"),
        "cmn": ("一分三十秒", "yi4 fen1 san1 shi2 miao3",
                "j'i51_| f'@55n_| s'a55n_| s.'i.35_| mj'Au214_|"),
    },
    "2min_pass.mp3": {
        "yue": ("兩分鐘", "l'oeng5_| f'a1n_| z'ung1_|"),
        "cmn": ("两分钟", "liang3 fen1 zhong1", "l'iA21N_| f'@55n_| ts.'ong55_|"),
    },
    "2_5min_pass.mp3": {
        "yue": ("兩分三十秒", "l'oeng5_| f'a1n_| saa1ms'a6p_| m'iu5_|"),
        "cmn": ("两分三十秒", "liang3 fen1 san1 shi2 miao3",
                "l'iA21N_| f'@55n_| s'a55n_| s.'i.35_| mj'Au214_|"),
    },
    "3min_pass.mp3": {
        "yue": ("三分鐘", "saa1mf'a1n_| z'ung1_|"),
        "cmn": ("三分钟", "san1 fen1 zhong1", "s'a55n_| f'@55n_| ts.'ong55_|"),
    },
    "3_5min_pass.mp3": {
        "yue": ("三分三十秒", "saa1mf'a1n_| saa1ms'a6p_| m'iu5_|"),
        "cmn": ("三分三十秒", "san1 fen1 san1 shi2 miao3",
                "s'a55n_| f'@55n_| s'a55n_| s.'i.35_| mj'Au214_|"),
    },
    "4min_pass.mp3": {
        "yue": ("四分鐘", "s'ei3_| f'a1n_| z'ung1_|"),
        "cmn": ("四分钟", "si4 fen1 zhong1", "s'i[51_| f'@55n_| ts.'ong55_|"),
    },
    "4_5min_pass.mp3": {
        "yue": ("四分三十秒", "s'ei3_| f'a1n_| saa1ms'a6p_| m'iu5_|"),
        "cmn": ("四分三十秒", "si4 fen1 san1 shi2 miao3",
                "s'i[51_| f'@55n_| s'a55n_| s.'i.35_| mj'Au214_|"),
    },
    "5min_pass.mp3": {
        "yue": ("五分鐘", "'ng5_| f'a1n_| z'ung1_|"),
        "cmn": ("五分钟", "wu3 fen1 zhong1", "w'u21_| f'@55n_| ts.'ong55_|"),
    },
    "incorrect_freq.mp3": {
        # lau4 ji3 on3 aat3 cuk1 dou6, gan1 zyu6 zit3 paak3 on3
        "yue": ("留意按壓速度，跟住節拍按。",
                "l'au4_| j'i3_| 'o3n_| N'aa3t_| c'u1k_| d'ou6_| "
                "g'a1n_| z'yu6_| z'i3t_| p'aa3k_| 'o3n_|"),
        "cmn": ("注意按压速度，跟着节拍按压。",
                "zhu4 yi4 an4 ya1 su4 du4, gen1 zhe5 jie2 pai1 an4 ya1.",
                "ts.'u51_| j'i51_| 'a51n_| j'iA55_| s'u51_| t'u51_| "
                "k'@55n_| ts.o-22_| tS;'iE35_| ph'ai55_| 'a51n_| j'iA55_|"),
    },
    "incorrect_depth.mp3": {
        # lau4 ji3 on3 aat3 sam1 dou6, jiu3 on3 lok6 ng5 zi3 luk6 lei4 mai5
        "yue": ("留意按壓深度，要按落五至六厘米。",
                "l'au4_| j'i3_| 'o3n_| N'aa3t_| s'a1m_| d'ou6_| "
                "j'iu3_| 'o3n_| l'o6k_| 'ng5_| z'i3_| l'u6k_| l'ei4_| m'ai5_|"),
        "cmn": ("注意按压深度，按下五到六厘米。",
                "zhu4 yi4 an4 ya1 shen1 du4, an4 xia4 wu3 dao4 liu4 li2 mi3.",
                "ts.'u51_| j'i51_| 'a51n_| j'iA55_| s.'@55n_| t'u51_| "
                "'a51n_| S;'iA51_| w'u21_| t'Au51_| l'iou51_| l'i35_| m'i214_|"),
    },
}


def voiced_name(name, voice):
    """The file of the prompt `name` (the English file's name) in `voice`."""
    stem, ext = os.path.splitext(name)
    return f"{stem}_{voice}{ext}"


def _phonemes(voice, text):
    out = subprocess.run(["espeak-ng", "-v", voice, "-q", "-x", text], check=True,
                         capture_output=True, text=True).stdout
    return " ".join(out.split())


def _spoken_text(name, voice):
    """What espeak-ng is given for the prompt in the voice, once its phonemes are checked."""
    entry = SPOKEN[name][voice]
    text, expected = entry[-2], entry[-1]
    got = _phonemes(OTHER_VOICES[voice], text)
    if got != expected:
        raise SystemExit(f"sounds: {voiced_name(name, voice)} reads as {got!r}, "
                         f"not {expected!r}: check its text ({entry[0]})")
    return text


def _run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _lame(wav, mp3, mono=True, bitrate=None):
    cmd = ["lame", "--quiet", "--noreplaygain", "-q", "2"]
    if bitrate:
        cmd += ["--cbr", "-b", str(bitrate)]
    else:
        cmd += ["-V", "4"]
    if mono:
        cmd += ["-m", "m"]
    # No ID3 tag: the files carry nothing but the audio and the gapless Info frame.
    cmd += [wav, mp3]
    _run(cmd)


def _speech(text, mp3, tmp, voice=VOICE):
    raw = os.path.join(tmp, "raw.wav")
    clean = os.path.join(tmp, "clean.wav")
    _run(["espeak-ng", "-v", voice, "-s", str(SPEECH_WPM), "-p", str(SPEECH_PITCH), "-w", raw,
          text])
    # Resample, trim the voice's own silences, keep a short pad so nothing clips on
    # start, lift it to a steady loudness.
    _run(["sox", "-R", "-D", raw, "-r", str(RATE), "-c", "1", "-b", "16", clean,
          "silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%", "reverse",
          "highpass", "90", "treble", "2", "4000", "norm", "-1", "pad", "0.05", "0.15"])
    _lame(clean, mp3, bitrate=64)


def _beat(mp3, tmp):
    """A short woody tick: two damped partials, 60 ms."""
    wav = os.path.join(tmp, "beat.wav")
    _run(["sox", "-R", "-D", "-n", "-r", str(RATE), "-c", "1", "-b", "16", wav,
          "synth", "0.06", "sine", "1750", "sine", "3500", "remix", "1,2",
          "fade", "q", "0.001", "0.06", "0.055", "gain", "-n", "-2"])
    _lame(wav, mp3, bitrate=96)


# ------------------------------------------------------------------ music

# Chords of the 8 bars (MIDI notes), a calm I - vi - IV - V with sevenths and sixths in C.
CHORDS = [
    [48, 55, 60, 64, 71],  # Cmaj7
    [45, 52, 57, 60, 67],  # Am7
    [41, 48, 57, 60, 64],  # Fmaj7
    [43, 50, 55, 59, 64],  # G6
    [48, 55, 60, 64, 67],  # C
    [45, 52, 57, 60, 64],  # Am
    [41, 48, 53, 57, 64],  # Fadd9-ish
    [43, 50, 55, 59, 62],  # G
]

# The melody of the arpeggio: per bar, 8 eighth notes as indexes into the chord's upper
# notes (None is a rest), rising and falling so the last bar leads back to the first.
ARP = [0, 2, 3, 4, 3, 2, 1, 2]
MELODY = {  # bar -> list of (beat, midi, beats long)
    0: [(0, 76, 2), (2, 74, 1), (3, 72, 1)],
    1: [(0, 72, 3), (3, 69, 1)],
    2: [(0, 69, 2), (2, 72, 2)],
    3: [(0, 71, 3), (3, 67, 1)],
    4: [(0, 76, 2), (2, 79, 1), (3, 77, 1)],
    5: [(0, 76, 3), (3, 72, 1)],
    6: [(0, 74, 2), (2, 72, 1), (3, 69, 1)],
    7: [(0, 71, 2), (2, 74, 2)],
}


def _freq(midi):
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def _add_note(buf, length, start, dur, freq, amp, attack, release, partials, pan):
    """Render one note into the circular stereo buffer (list of [l, r] floats)."""
    total = int((dur + release) * RATE)
    a_n = max(1, int(attack * RATE))
    d_n = int(dur * RATE)
    r_n = max(1, int(release * RATE))
    gl = amp * math.cos(pan * math.pi / 2)
    gr = amp * math.sin(pan * math.pi / 2)
    w = [2 * math.pi * freq * k / RATE for k, _ in partials]
    for i in range(total):
        if i < a_n:
            env = i / a_n
        elif i < d_n:
            env = 1.0
        else:
            env = max(0.0, 1.0 - (i - d_n) / r_n)
        env = env * env  # softer shoulders
        s = 0.0
        for (k, pa), wk in zip(partials, w):
            s += pa * math.sin(wk * i)
        s *= env
        j = (start + i) % length
        buf[0][j] += s * gl
        buf[1][j] += s * gr


def _bell(buf, length, start, dur, freq, amp, pan):
    """A soft electric-piano like tone: exponential decay, a few partials."""
    total = int(dur * RATE)
    gl = amp * math.cos(pan * math.pi / 2)
    gr = amp * math.sin(pan * math.pi / 2)
    w1 = 2 * math.pi * freq / RATE
    a_n = int(0.008 * RATE)  # a soft onset: no click at each note
    tau = dur / 4.0
    for i in range(total):
        t = i / RATE
        env = math.exp(-t / tau) * (min(1.0, i / a_n) if a_n else 1.0)
        tail = min(1.0, (total - i) / (0.05 * RATE))  # reach zero, no click
        s = (math.sin(w1 * i) + 0.3 * math.sin(2 * w1 * i) * math.exp(-t / (tau * 0.5))
             + 0.08 * math.sin(3 * w1 * i))
        j = (start + i) % length
        v = s * env * tail
        buf[0][j] += v * gl
        buf[1][j] += v * gr


def _music(path, tmp):
    beat = 60.0 / MUSIC_BPM
    bar = 4 * beat
    length = int(round(MUSIC_BARS * bar * RATE))
    assert length % MP3_FRAME == 0, "the loop must be a whole number of MP3 frames"
    buf = [[0.0] * length, [0.0] * length]
    pad_partials = [(1, 1.0), (2, 0.25), (3, 0.08)]
    for b, chord in enumerate(CHORDS):
        start = int(round(b * bar * RATE))
        # Pad: chord tones swell in and out across the bar boundary; the release of the
        # last bar wraps into the first.
        for n, midi in enumerate(chord):
            pan = 0.3 + 0.4 * (n / (len(chord) - 1))
            amp = 0.05 if n else 0.07
            _add_note(buf, length, start, bar * 0.9, _freq(midi), amp, 0.8, 1.6,
                      pad_partials, pan)
        # Arpeggio on eighth notes over the chord's upper tones.
        upper = chord[1:]
        for e, idx in enumerate(ARP):
            midi = upper[idx % len(upper)] + 12
            s = start + int(round(e * beat / 2 * RATE))
            pan = 0.25 if e % 2 == 0 else 0.75
            _bell(buf, length, s, beat * 1.6, _freq(midi), 0.045, pan)
        for bt, midi, beats in MELODY.get(b, []):
            s = start + int(round(bt * beat * RATE))
            _bell(buf, length, s, beats * beat + 0.8, _freq(midi), 0.08, 0.5)
    peak = max(max(abs(v) for v in buf[0]), max(abs(v) for v in buf[1]))
    gain = MUSIC_GAIN / peak
    wav = os.path.join(tmp, "music.wav")
    with wave.open(wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for i in range(length):
            frames += struct.pack("<hh", int(round(buf[0][i] * gain * 32767)),
                                  int(round(buf[1][i] * gain * 32767)))
        w.writeframes(bytes(frames))
    _lame(wav, path, mono=False, bitrate=MUSIC_KBPS)


def generate(out_dir):
    sounds = os.path.join(out_dir, "Sounds")
    os.makedirs(sounds, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        _beat(os.path.join(sounds, "beat.mp3"), tmp)
        for name, text in REMINDERS.items():
            _speech(text, os.path.join(sounds, name), tmp)
        for name, text in ANNOUNCEMENTS:
            _speech(text, os.path.join(sounds, name), tmp)
        # Every spoken prompt in the other voices, the English ones being those above.
        english = set(REMINDERS) | {name for name, _ in ANNOUNCEMENTS}
        assert english == set(SPOKEN), "every spoken prompt needs every voice"
        for name in SPOKEN:
            for voice, espeak_voice in OTHER_VOICES.items():
                _speech(_spoken_text(name, voice), os.path.join(sounds, voiced_name(name, voice)),
                        tmp, espeak_voice)
        _music(os.path.join(sounds, "QEL_BG.mp3"), tmp)
