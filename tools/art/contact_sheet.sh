#!/usr/bin/env bash
# Contact sheet of the package images for review: every image at 2x (large ones shrunk to the
# tile), labelled with its resource name and size in points, in manifest order.
# Usage: contact_sheet.sh <images-dir> <out.png> <name.png>...
set -euo pipefail
images=$1
out=$2
shift 2
font=$(fc-match -f '%{file}' 'Liberation Sans:style=Regular')
args=()
for one in "$@"; do
    # By its place in the package: some images stand in a folder of their own there.
    stem=${one#"$images"/}
    stem=${stem%.png}
    name=$(basename "$stem")
    size=$(identify -format '%wx%h' "$images/$stem.png")
    args+=(-label "$name  ${size}pt" "$images/$stem@2x.png")
done
mkdir -p "$(dirname "$out")"
montage -font "$font" -pointsize 10 -fill '#fafafa' -background '#6e6e74' \
    "${args[@]}" -tile 7x -geometry '170x150>+10+8' -title 'Package images (2x, name and size in points)' \
    -define png:exclude-chunks=date,time "$out"
echo "contact sheet: $out"
