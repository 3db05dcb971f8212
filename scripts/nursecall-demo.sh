#!/usr/bin/env bash
# A stand-in for the nurse-call system: writes its protocol file the way the terminal
# reads it, one record of 33 characters and CR LF per event, the room at positions 5
# to 8 and the state at 30 ("1" open call, "0" cleared).
#
#   scripts/nursecall-demo.sh setup [FOLDER]     the folder (default demo/Lichtruf) with
#                                                today's file, and the display switched on
#                                                in the terminal's settings file
#   scripts/nursecall-demo.sh call ROOM [FILE]   an open call from ROOM (0 to 9999)
#   scripts/nursecall-demo.sh clear ROOM [FILE]  the call from ROOM cleared
#
# FILE defaults to today's file in the folder of setup: FOLDER/yymmdd.log, the name the
# default pattern "%yy%%mm%%tt%" with the extension "log" gives.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
folder="${NURSECALL_DEMO_FOLDER:-$here/demo/Lichtruf}"
today_file() { printf '%s/%s.log' "$1" "$(date +%y%m%d)"; }

record() {
  local room="$1" state="$2" file="$3"
  case "$room" in '' | *[!0-9]*) echo "room must be a number from 0 to 9999: $room" >&2; exit 2 ;; esac
  room=$((10#$room))
  if [ "$room" -gt 9999 ]; then echo "room must be a number from 0 to 9999: $room" >&2; exit 2; fi
  mkdir -p "$(dirname "$file")"
  printf 'LR1 %04d %s %s ST%s B1\r\n' "$room" "$(date +%d.%m.%y)" "$(date +%H:%M:%S)" "$state" >>"$file"
}

# Sets the keys of [LRSys] in the settings file, leaving every other line as it is
# (CR LF, one byte per character).
switch_on() {
  local ini="$1" path="$2" tmp
  tmp="$(mktemp "$ini.XXXXXX")"
  LC_ALL=C awk -v path="$path" '
    function put() {
      printf "LRUse=1\r\nLRPath=%s\r\nLRFileUse=1\r\nLRVari1=%%yy%%%%mm%%%%tt%%\r\nLRVari2=log\r\n", path
      done = 1
    }
    {
      line = $0; sub(/\r$/, "", line)
      if (line ~ /^\[/) {
        if (inside && !done) put()
        inside = (tolower(line) == "[lrsys]")
        print line "\r"; next
      }
      if (inside && tolower(line) ~ /^(lruse|lrpath|lrfileuse|lrvari1|lrvari2)=/) next
      print line "\r"
    }
    END {
      if (inside && !done) put()
      else if (!done) { printf "[LRSys]\r\n"; put() }
    }' "$ini" >"$tmp"
  mv "$tmp" "$ini"
}

case "${1:-}" in
setup)
  folder="$(mkdir -p "${2:-$folder}" && cd "${2:-$folder}" && pwd)"
  file="$(today_file "$folder")"
  [ -f "$file" ] || record 1 0 "$file"
  ini="${XDG_DATA_HOME:-$HOME/.local/share}/ZRB/Kurvanto/DuzirUreduzid.INI"
  if [ -f "$ini" ]; then
    switch_on "$ini" "$folder"
    echo "Nurse-call display switched on in $ini, folder $folder"
  else
    echo "No $ini yet: start the terminal once (bash scripts/demo.sh), then run setup again," >&2
    echo "or switch the display on by hand on the page \"Optionen - Schnittstelle Schwesternrufanlage\"." >&2
  fi
  echo "Protocol file: $file"
  ;;
call | clear)
  [ $# -ge 2 ] || { echo "usage: $0 $1 ROOM [FILE]" >&2; exit 2; }
  state=1
  [ "$1" = clear ] && state=0
  record "$2" "$state" "${3:-$(today_file "$folder")}"
  ;;
*)
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
  ;;
esac
