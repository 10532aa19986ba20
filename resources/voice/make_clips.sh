#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the mascot's two voice clips, MIPO01.wav and MIPO02.wav, from espeak-ng's Japanese voice.
#
# Only needed to change the clips: the build uses the committed WAV files. Needs espeak-ng, sox
# and python3. The voice is made small and bright by speeding it up (which raises the formants,
# as a small animal's short vocal tract does), pitched up further, given a little edge for a
# bark, then fitted to the exact sample count the clock's clips have always had.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=11025

# make_clip NAME TEXT SAMPLES WORDS_PER_MINUTE SPEED_FACTOR PITCH_CENTS LEAD_S FADE_OUT_S
make_clip() {
    local name=$1 text=$2 samples=$3 words=$4 speed=$5 cents=$6 lead=$7 tail=$8
    local raw=$work/$name.espeak.wav shaped=$work/$name.shaped.wav out=$work/$name.wav

    espeak-ng -v ja -p 99 -s "$words" -a 150 -w "$raw" "$text"

    # Headroom first, so that pitching and the drive never clip before the final level is set.
    sox -R -D "$raw" -t wavpcm -b 16 "$shaped" \
        gain -10 \
        silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse \
        speed "$speed" rate -v 22050 pitch "$cents" \
        highpass 280 equalizer 3200 1.2q +5 overdrive 5 8 highpass 150

    # Stretch or squeeze the voiced part so that it fills the clip between the lead and the fade.
    local have want tempo
    have=$(sox --i -D "$shaped")
    want=$(python3 -c "print($samples / $rate - $lead - $tail * 0.3)")
    tempo=$(python3 -c "print(f'{$have / $want:.4f}')")
    echo "$name: voiced ${have}s, fitted to ${want}s (tempo $tempo)"

    local fitted=$work/$name.fitted.wav
    sox -R -D "$shaped" -t wavpcm -b 16 "$fitted" tempo -s "$tempo" rate -v "$rate" norm -1

    # Silence before and after makes up the exact count; a voice that came out long is cut.
    local voiced lead_samples rest
    voiced=$(sox --i -s "$fitted")
    lead_samples=$(python3 -c "print(round($lead * $rate))")
    rest=$((samples - lead_samples - voiced))
    if [ "$rest" -lt 0 ]; then
        voiced=$((voiced + rest))
        rest=0
    fi
    sox -R -D "$fitted" -t wavpcm -b 8 -e unsigned-integer -c 1 "$out" \
        trim 0 "${voiced}s" pad "${lead_samples}s" "${rest}s" \
        fade q 0.006 "${samples}s" "$tail"

    # sox may add chunks of its own; the clip is rewritten as the plain 44-byte layout.
    python3 - "$out" "$here/$name.wav" "$samples" "$rate" <<'PY'
import struct, sys
src, dst, count, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
image = open(src, 'rb').read()
assert image[0:4] == b'RIFF' and image[8:12] == b'WAVE', 'not a WAV file'
pos, fmt, data = 12, None, None
while pos + 8 <= len(image):
    tag, size = image[pos:pos + 4], struct.unpack('<I', image[pos + 4:pos + 8])[0]
    body = image[pos + 8:pos + 8 + size]
    if tag == b'fmt ':
        fmt = struct.unpack('<HHIIHH', body[:16])
    elif tag == b'data':
        data = body
        break
    pos += 8 + size + (size & 1)
assert fmt == (1, 1, rate, rate, 1, 8), f'unexpected format {fmt}'
assert data is not None and len(data) == count, f'{len(data)} samples, not {count}'
header = b'RIFF' + struct.pack('<I', 36 + count) + b'WAVE'
header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, rate, rate, 1, 8)
header += b'data' + struct.pack('<I', count)
with open(dst, 'wb') as f:
    f.write(header + data + (b'\0' if count & 1 else b''))
PY
    echo "$name: $(stat -c %s "$here/$name.wav") bytes"
}

# やっほー, 0.749 s: a cheerful call, the ほー drawn out a little and falling away.
make_clip MIPO01 "やっほー" 8256 80 1.8 1000 0.012 0.08
# うぇ, 0.286 s: a short, yelpy grumble.
make_clip MIPO02 "うぇ" 3152 110 1.8 1100 0.008 0.05
