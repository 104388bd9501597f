#!/usr/bin/env bash
# Runs each libFuzzer target of fuzz/ for the given number of seconds
# (default 60), built in the sanitizer build (KORVANE_FUZZ_BUILD, default
# build-asan: scripts/configure-sanitizer.sh, with clang). A crash, a hang or
# a sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${KORVANE_FUZZ_BUILD:-build-asan}"

if [ "$(scripts/configure-sanitizer.sh "$build")" != fuzz ]; then
  echo "The fuzz targets need clang"
  exit 1
fi
cmake --build "$build" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# fuzz_one NAME: seeds the target's corpus when it is empty and runs the
# target; its output goes to $build/fuzz/NAME.log, its exit status to
# $build/fuzz/NAME.status.
fuzz_one() {
  local name="$1"
  local corpus="$build/corpus/$name"
  if [ "${KORVANE_FUZZ_FRESH:-0}" = 1 ]; then rm -rf "$corpus"; fi
  mkdir -p "$corpus"
  # The longest input tried. The supplier feed target takes 1024 bytes: a
  # supplier line is one message of 100-300 characters, and the target's
  # line-building mode makes one of about 6 input bytes, so 1024 bytes hold
  # some 170 lines (a few cars over many laps); a supplier input decodes
  # about 25 times its length in lines, and at 4096 bytes the target tried
  # half as many inputs and reached less of its code in a minute. The record
  # feed keeps long inputs: the gaps, class ranks and best times of a race
  # take some 40 records of several cars, 4 KB as the feed has them (at 1024
  # bytes its seeds reached 300 fewer edges). The snapshot target patches
  # a snapshot of its own with a few bytes a patch, or reads the input
  # whole, which takes a snapshot's length.
  local max_len=65536
  if [ "$name" = fuzz_supplier_feed ]; then max_len=1024; fi
  # Seeds: the first records of every recorded feed, in pieces of whole
  # lines within the length limit, and one file per record type (the
  # snapshot target also patches a real session's snapshot of its own).
  local feeds="${KORVANE_FEEDS_DIR:-../shared/data/feeds}"
  if [ -z "$(ls -A "$corpus")" ] && [ -d "$feeds" ]; then
    for f in "$feeds"/*.txt; do
      head -c 4096 "$f" | split -C "$max_len" - "$corpus/seed_head_$(basename "$f")_"
      for t in A B C COMP D E F G H I J JQ L Q T STAT; do
        grep -a -m 8 "^\\\$$t," "$f" >"$corpus/seed_${t}_$(basename "$f")" || rm -f "$corpus/seed_${t}_$(basename "$f")"
      done
    done
  fi
  # The seed: KORVANE_FUZZ_SEED, or a fixed 1 by default, so a check of a
  # commit repeats the run before it on the same corpus; 0 lets libFuzzer
  # pick one. CI's stage (scripts/test.sh) starts every target from the seed
  # inputs alone (KORVANE_FUZZ_FRESH=1) with a random seed, so that no run
  # repeats the last one and a finding the kept corpus steers away from is
  # still met; the seed is printed so that a finding can be repeated.
  # The entropic schedule counts a feature as rare below 16 hits, not 255:
  # at 255 its list of rare features grew to thousands, and looking each hit
  # of an input up in it took half the run (libFuzzer 14 searches the list
  # one entry at a time); the 100 rarest are still kept and weighted.
  local seed="${KORVANE_FUZZ_SEED:-1}"
  echo "seed $seed" >"$build/fuzz/$name.log"
  local status=0
  # Every finding kept in fuzz/findings/NAME is tried first: a fix that
  # regresses fails here whatever the search meets.
  local findings="fuzz/findings/$name"
  if [ -d "$findings" ] && [ -n "$(ls -A "$findings")" ]; then
    "$build/fuzz/$name" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/$name-" "$findings"/* >>"$build/fuzz/$name.log" 2>&1 || status=$?
  fi
  if [ "$status" = 0 ]; then
    (cd "$build" && "./fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 -seed="$seed" -artifact_prefix="fuzz/$name-" \
      -entropic_feature_frequency_threshold=16 "corpus/$name") \
      >>"$build/fuzz/$name.log" 2>&1 || status=$?
  fi
  echo "$status" >"$build/fuzz/$name.status"
}

# The targets run side by side, all at once, each for the given number of
# seconds (libFuzzer's limit is wall time: on fewer cores than targets they
# share the cores, and the stage still takes the given time, not a multiple of
# it); their outputs are printed one after the other, in the order of the
# targets.
names=()
for src in fuzz/*.cpp; do
  name="$(basename "$src" .cpp)"
  names+=("$name")
  rm -f "$build/fuzz/$name.status" "$build/fuzz/$name"-*
  echo "Fuzzing $name for $seconds s"
  fuzz_one "$name" &
done
wait
failed=0
for name in "${names[@]}"; do
  echo "---- $name"
  cat "$build/fuzz/$name.log"
  status="$(cat "$build/fuzz/$name.status" 2>/dev/null || echo 1)"
  if [ "$status" != 0 ]; then
    echo "$name failed (exit status $status)"
    # The input that failed, in hex: to be kept in fuzz/findings/$name.
    for f in "$build/fuzz/$name"-crash-* "$build/fuzz/$name"-oom-* "$build/fuzz/$name"-timeout-* "$build/fuzz/$name"-leak-*; do
      [ -f "$f" ] && echo "$(basename "$f"): $(od -An -tx1 -v "$f" | tr -s ' \n' ' ' | head -c 2048)"
    done
    failed=1
  fi
done
exit $failed
