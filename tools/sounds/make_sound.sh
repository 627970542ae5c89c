#!/usr/bin/env bash
# Makes one packaged sound as MP3 from a recipe below, with sox (synthesis) and lame (encoding).
# Repeatable: sox runs with -R (fixed noise seed), lame writes no tags, so the same tools give
# the same bytes. Usage: make_sound.sh <name> <out.mp3>
set -euo pipefail
name=$1
out=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=44100
sx() { sox -R -V1 "$@"; }

# A plucked tone: sine with a quick attack and an exponential-looking decay.
tone() { # file seconds freq gain
    sx -n -r $rate -c 1 "$1" synth "$2" sine "$3" sine "$(awk "BEGIN{print $3*2}")" \
        remix 1v0.8,2v0.2 fade q 0.005 "$2" "$(awk "BEGIN{print $2*0.85}")" gain "$4"
}
# A short crack: a burst of filtered noise with an instant attack and a steep decay.
crack() { # file seconds highpass lowpass gain
    sx -n -r $rate -c 1 "$1" synth "$2" whitenoise fade l 0 "$2" "$2" \
        highpass "$3" lowpass "$4" gain "$5"
}
join() { sx "$@"; }
silence() { sx -n -r $rate -c 1 "$1" trim 0 "$2"; }

case "$name" in
beep)   # count-down tick: a clear short tone
    tone "$tmp/s.wav" 0.16 1046.5 -6 ;;
pause)  # the gap between spoken words
    silence "$tmp/s.wav" 0.30 ;;
completed)  # set target reached: a bright rising two-note chime
    tone "$tmp/a.wav" 0.18 1046.5 -8
    tone "$tmp/b.wav" 0.45 1568.0 -8
    join "$tmp/a.wav" "$tmp/b.wav" "$tmp/s.wav" ;;
crack1 | crack2 | crack3 | crack4 | crack5)  # the record cracks more and more
    n=${name#crack}
    parts=()
    for i in $(seq 1 "$n"); do
        crack "$tmp/c$i.wav" "$(awk "BEGIN{print 0.03+0.015*$i}")" "$((2400 - 300 * i))" 7500 \
            "$(awk "BEGIN{print -2+1.2*$n}")"
        silence "$tmp/g$i.wav" "$(awk "BEGIN{print 0.012+0.008*($i%3)}")"
        parts+=("$tmp/c$i.wav" "$tmp/g$i.wav")
    done
    join "${parts[@]}" "$tmp/r.wav"
    # a low thump under the bigger cracks gives them body
    sx -n -r $rate -c 1 "$tmp/t.wav" synth 0.12 sine 90 fade q 0.002 0.12 0.1 gain "$(awk "BEGIN{print -16+2*$n}")"
    sx -m "$tmp/r.wav" "$tmp/t.wav" "$tmp/s.wav" ;;
award)  # level completed: a short major arpeggio fanfare ending on a held chord
    tone "$tmp/1.wav" 0.14 523.25 -9
    tone "$tmp/2.wav" 0.14 659.25 -9
    tone "$tmp/3.wav" 0.14 783.99 -9
    sx -n -r $rate -c 1 "$tmp/4.wav" synth 0.9 sine 1046.5 sine 1318.5 sine 1568 remix 1,2,3 \
        fade q 0.01 0.9 0.7 gain -12
    join "$tmp/1.wav" "$tmp/2.wav" "$tmp/3.wav" "$tmp/4.wav" "$tmp/s.wav" ;;
summary)  # the summary appears: a soft swelling chord
    sx -n -r $rate -c 1 "$tmp/s.wav" synth 1.1 sine 392 sine 493.88 sine 587.33 remix 1,2,3 \
        fade h 0.25 1.1 0.6 tremolo 6 15 gain -10 ;;
*)
    echo "make_sound: no recipe for '$name'" >&2
    exit 1 ;;
esac

mkdir -p "$(dirname "$out")"
lame --quiet --noreplaygain -m m -b 96 "$tmp/s.wav" "$tmp/out.mp3"
mv "$tmp/out.mp3" "$out"
