# What scripts/test and scripts/test-checked share: phases whose times are printed at the end, and
# ctest under a virtual X server of its own.

phases=()

# Runs a phase and records its time, as "NAME  M min S s".
phase() {
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  record_phase "$name" "$start"
  return "$status"
}

record_phase() {
  local seconds=$(($(date +%s) - $2))
  phases+=("$(printf '%-32s %2d min %2d s' "$1" $((seconds / 60)) $((seconds % 60)))")
}

report_phases() {
  [ "${#phases[@]}" -gt 0 ] || return 0
  echo "$1: time by phase"
  printf '  %s\n' "${phases[@]}"
}

# run_ctest BUILD_DIR [CTEST ARGUMENTS]: the build's tests side by side, one per core
# (GLIMMERBAR_JOBS), under a virtual X server: the GUI tests need a display, and each run gets its
# own, so that two runs side by side do not share windows or the keyboard focus.
run_ctest() {
  (cd "$1" && shift && xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 600 --parallel "${GLIMMERBAR_JOBS:-$(nproc)}" "$@")
}
