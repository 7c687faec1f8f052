#!/usr/bin/env python3
"""Writes login.wav, Lantern's login chime: two soft bell tones, 0.5 s, 22,050 Hz mono 16-bit PCM.

Run it again only to change the sound; the WAV beside it is what the program embeds."""
import math
import struct
import wave
from pathlib import Path

RATE = 22050
NOTES = [(0.00, 880.0), (0.16, 1318.5)]   # A5, then E6
LENGTH = 0.5

frames = []
for i in range(int(RATE * LENGTH)):
    t = i / RATE
    v = 0.0
    for start, freq in NOTES:
        if t >= start:
            u = t - start
            attack = min(1.0, u / 0.005)
            # A bell: the tone and a quieter octave, dying away.
            v += attack * math.exp(-u * 9.0) * (math.sin(2 * math.pi * freq * u) + 0.3 * math.sin(4 * math.pi * freq * u))
    frames.append(struct.pack('<h', int(max(-1.0, min(1.0, v * 0.35)) * 32767)))

with wave.open(str(Path(__file__).with_name('login.wav')), 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b''.join(frames))
