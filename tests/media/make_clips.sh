#!/usr/bin/env bash
# Makes the small clips the media tests play, into the folder given
# (idempotent: a clip already there is kept). ffmpeg only.
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

chapters() { # file, duration in s, then "start title" pairs
  local file=$1; shift
  local end=$1; shift
  {
    echo ";FFMETADATA1"
    local starts=() titles=()
    while (($#)); do starts+=("$1"); titles+=("$2"); shift 2; done
    for i in "${!starts[@]}"; do
      local s=${starts[$i]} e=$end
      if ((i + 1 < ${#starts[@]})); then e=${starts[$((i + 1))]}; fi
      printf '[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=%s\n' \
        $((s * 1000)) $((e * 1000)) "${titles[$i]}"
    done
  } >"$file"
}

# Two audio tracks (aac English "Stereo", ac3 German 5.1), an English SDH
# text subtitle and chapters ending with "End Credits".
if [[ ! -f tracks.mkv ]]; then
  printf '1\n00:00:00,500 --> 00:00:09,500\nHello from the subtitle\n' >tracks.srt
  chapters tracks.meta 10 0 Opening 4 Middle 8 "End Credits"
  ff -f lavfi -i testsrc=size=320x240:rate=25:duration=10 \
     -f lavfi -i sine=frequency=440:duration=10:sample_rate=48000 \
     -f lavfi -i "sine=frequency=220:duration=10:sample_rate=48000,pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" \
     -i tracks.srt -i tracks.meta \
     -map 0:v -map 1:a -map 2:a -map 3:s -map_metadata 4 -map_chapters 4 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
     -c:a:0 aac -ac:a:0 2 -c:a:1 ac3 -c:s srt \
     -metadata:s:a:0 language=eng -metadata:s:a:0 title=Stereo \
     -metadata:s:a:1 language=deu \
     -metadata:s:s:0 language=eng -metadata:s:s:0 title=SDH \
     tracks.tmp.mkv && mv tracks.tmp.mkv tracks.mkv
fi

# A film whose only audio is TrueHD.
if [[ ! -f truehd.mkv ]]; then
  ff -f lavfi -i testsrc=size=160x120:rate=25:duration=4 \
     -f lavfi -i sine=frequency=440:duration=4:sample_rate=48000 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a truehd -strict -2 \
     truehd.tmp.mkv && mv truehd.tmp.mkv truehd.mkv
fi

# Plain red at 4:3, for the picture's centre and the bars beside it.
if [[ ! -f red43.mkv ]]; then
  ff -f lavfi -i color=c=red:size=320x240:rate=25:duration=4 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p red43.tmp.mkv && mv red43.tmp.mkv red43.mkv
fi

# Red above, blue below: a picture drawn upside down shows.
if [[ ! -f topbottom.mkv ]]; then
  ff -f lavfi -i color=c=red:size=320x120:rate=25:duration=4 \
     -f lavfi -i color=c=blue:size=320x120:rate=25:duration=4 \
     -filter_complex vstack -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
     topbottom.tmp.mkv && mv topbottom.tmp.mkv topbottom.mkv
fi

# 250 chapters of 0.2 s each.
if [[ ! -f chapters250.mkv ]]; then
  {
    echo ";FFMETADATA1"
    for i in $(seq 0 249); do
      printf '[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=Chapter %d\n' \
        $((i * 200)) $((i * 200 + 200)) $((i + 1))
    done
  } >chapters250.meta
  ff -f lavfi -i color=c=gray:size=160x120:rate=25:duration=50 -i chapters250.meta \
     -map 0:v -map_chapters 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
     chapters250.tmp.mkv && mv chapters250.tmp.mkv chapters250.mkv
fi

# A 1080p clip with sound, for timing the open and an exact seek.
if [[ ! -f hd1080.mkv ]]; then
  ff -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=10 \
     -f lavfi -i sine=frequency=440:duration=10:sample_rate=48000 \
     -c:v libx264 -preset ultrafast -crf 30 -pix_fmt yuv420p -g 50 -c:a aac \
     hd1080.tmp.mkv && mv hd1080.tmp.mkv hd1080.mkv
fi

# The same 10 s in the four index layouts a stream meets: MP4 with the moov
# before the media and after it, Matroska with the Cues reserved at the front
# and written at the end. A keyframe every second gives one cue a second.
index_src=(-f lavfi -i testsrc=size=320x240:rate=25:duration=10
           -f lavfi -i sine=frequency=440:duration=10:sample_rate=48000
           -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -b:a 64k)
if [[ ! -f index_fast.mp4 ]]; then
  ff "${index_src[@]}" -movflags +faststart index_fast.tmp.mp4 && mv index_fast.tmp.mp4 index_fast.mp4
fi
if [[ ! -f index_end.mp4 ]]; then
  ff "${index_src[@]}" index_end.tmp.mp4 && mv index_end.tmp.mp4 index_end.mp4
fi
if [[ ! -f cues_front.mkv ]]; then
  ff "${index_src[@]}" -reserve_index_space 8192 cues_front.tmp.mkv && mv cues_front.tmp.mkv cues_front.mkv
fi
if [[ ! -f cues_end.mkv ]]; then
  ff "${index_src[@]}" cues_end.tmp.mkv && mv cues_end.tmp.mkv cues_end.mkv
fi

# 60 s at a steady 600 kbit/s (constant-rate video padded with filler, 64
# kbit/s of sound): a stream of known bit rate.
if [[ ! -f steady60.mkv ]]; then
  ff -f lavfi -i testsrc2=size=640x360:rate=25:duration=60 \
     -f lavfi -i sine=frequency=440:duration=60:sample_rate=48000 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
     -b:v 536k -minrate 536k -maxrate 536k -bufsize 268k -x264-params nal-hrd=cbr \
     -c:a aac -b:a 64k steady60.tmp.mkv && mv steady60.tmp.mkv steady60.mkv
fi

# 600 s, tiny, at a steady 48 kbit/s: a film long enough to play while
# it downloads, whose bytes grow evenly with its running time.
if [[ ! -f steady600.mkv ]]; then
  ff -f lavfi -i testsrc2=size=64x48:rate=5:duration=600 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 5 \
     -b:v 48k -minrate 48k -maxrate 48k -bufsize 24k -x264-params nal-hrd=cbr \
     steady600.tmp.mkv && mv steady600.tmp.mkv steady600.mkv
fi

# 120 s at a steady 2 Mbit/s, a keyframe every second: a film big enough
# for a stream to come in many pieces, which a late joiner streams.
if [[ ! -f join120.mkv ]]; then
  ff -f lavfi -i testsrc2=size=640x360:rate=25:duration=120 \
     -f lavfi -i sine=frequency=440:duration=120:sample_rate=48000 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
     -b:v 1936k -minrate 1936k -maxrate 1936k -bufsize 968k -x264-params nal-hrd=cbr \
     -c:a aac -b:a 64k join120.tmp.mkv && mv join120.tmp.mkv join120.mkv
fi

# 120 s, small, a keyframe every second: a film two players watch together.
if [[ ! -f together120.mkv ]]; then
  ff -f lavfi -i testsrc=size=160x120:rate=25:duration=120 \
     -f lavfi -i sine=frequency=440:duration=120:sample_rate=48000 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -b:a 48k \
     together120.tmp.mkv && mv together120.tmp.mkv together120.mkv
fi

# An episode of 1300 s at one frame a second with an English and a German
# audio track: long enough for a resume offer, a credits stretch (from
# 1180 s) and the up-next countdown (from 1261 s), and quick to make.
if [[ ! -f long1300.mkv ]]; then
  ff -f lavfi -i color=c=0x203040:size=64x48:rate=1:duration=1300 \
     -f lavfi -i anullsrc=r=8000:cl=mono -f lavfi -i anullsrc=r=8000:cl=mono \
     -map 0:v -map 1:a -map 2:a -t 1300 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 10 -c:a aac -b:a 8k \
     -metadata:s:a:0 language=eng -metadata:s:a:1 language=deu \
     long1300.tmp.mkv && mv long1300.tmp.mkv long1300.mkv
fi
