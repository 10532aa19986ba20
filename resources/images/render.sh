#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders the SVG sources in this directory into the PNGs the build embeds
# (see images.qrc). Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
#
#   ./render.sh          re-render every PNG in place
#
# Every picture comes at 1x (NAME.png, its size on a 96 DPI screen) and at 2x
# (NAME@2x.png, twice as many pixels each way, drawn from the same SVG rather
# than scaled up), for screens that ask for more device pixels per pixel.
#
# Conventions:
#  * Icons with a 16x16 variant carry two drawings in one SVG: group .px32 on
#    the 32-pixel grid and group .px16, a simplified drawing on the 16-pixel
#    grid. small.css swaps them for the 16x16 rendering.
#  * mascot.svg is rendered at 4x and reduced, then flattened onto the window
#    pink #FFC0FF as 24-bit RGB without alpha.
#  * The character icon reuses mascot.svg with head-only.css (head alone, on
#    transparency), cropped and reduced, plus a small alarm clock badge.
set -eu
cd "$(dirname "$0")"

PINK='#FFC0FF'
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT INT TERM

# Strip metadata (timestamps) so re-rendering gives identical files.
tidy() { convert "$1" -strip PNG32:"$1"; }

svg32() {   # svg32 NAME  -> NAME.png at the SVG's own size, NAME@2x.png at twice it
    rsvg-convert "$1.svg" -o "$1.png"
    tidy "$1.png"
    rsvg-convert -z 2 "$1.svg" -o "$1@2x.png"
    tidy "$1@2x.png"
}
svg16() {   # svg16 NAME  -> NAME16.png (and @2x) from the 16-pixel-grid drawing
    rsvg-convert -s small.css -w 16 -h 16 "$1.svg" -o "$1"16.png
    tidy "$1"16.png
    rsvg-convert -s small.css -w 32 -h 32 "$1.svg" -o "$1"16@2x.png
    tidy "$1"16@2x.png
}

# 1. mascot portrait, 105x105 (and 210x210), RGB, no alpha
rsvg-convert -w 420 -h 420 mascot.svg -o "$TMP/mascot420.png"
convert "$TMP/mascot420.png" -filter Lanczos -resize 105x105 \
        -background "$PINK" -flatten -alpha off -type TrueColor -strip \
        PNG24:mascot.png
rsvg-convert -w 840 -h 840 mascot.svg -o "$TMP/mascot840.png"
convert "$TMP/mascot840.png" -filter Lanczos -resize 210x210 \
        -background "$PINK" -flatten -alpha off -type TrueColor -strip \
        PNG24:mascot@2x.png

# 2.-4. light bulbs and alarm clock, 32x32 and 16x16
for n in bulb_off bulb_on alarmclock; do
    svg32 "$n"
    svg16 "$n"
done

# 5. mouse pointer (hot spot at the fingertip, pixel 11,1)
svg32 hand

# 6. compact window icon
svg32 icon_compact

# 7. character window icon: the mascot's head with an alarm clock badge.
#    Head box in the 840-pixel rendering: 716x716 at +62+27.
rsvg-convert -s head-only.css -w 840 -h 840 mascot.svg -o "$TMP/head840.png"
convert "$TMP/head840.png" -crop 716x716+62+27 +repage -filter Lanczos \
        -resize 64x64 -channel RGB -unsharp 0x0.6+0.5+0 +channel "$TMP/head64.png"
convert "$TMP/head840.png" -crop 716x716+62+27 +repage -filter Lanczos \
        -resize 32x32 -channel RGB -unsharp 0x0.6+0.9+0 +channel "$TMP/head32.png"
rsvg-convert -w 26 -h 26 alarmclock.svg -o "$TMP/clock26.png"
rsvg-convert clock_badge.svg -o "$TMP/clock12.png"
convert "$TMP/head64.png" "$TMP/clock26.png" -geometry +38+38 -composite \
        -strip PNG32:icon_character64.png
convert "$TMP/head32.png" "$TMP/clock12.png" -geometry +20+19 -composite \
        -strip PNG32:icon_character.png
#    Its 2x is the 64-pixel drawing, the window icon's large size as well.
cp icon_character64.png icon_character@2x.png

# 8. loudspeaker for the voice preview button, 40x32 (and 80x64)
svg32 speaker

echo "rendered: $(ls ./*.png | tr '\n' ' ')"
