# Options of the sanitizer runtimes for a run of sanitized programs: the project's suppressions
# (tests/sanitizers/*.supp, each with its reason) and symbolized stacks. With a folder given, every
# report is written there (a run goes on after a report and the caller counts the files); without
# one, reports go to stderr and fail the program that made them. The caller sets `root`.
# Usage: export_sanitizer_options [REPORT_FOLDER]
export_sanitizer_options() {
  local supp="$root/tests/sanitizers" asan_log="" ubsan_log="" tsan_log="" halt=1
  if [ -n "${1:-}" ]; then
    asan_log="log_path=$1/asan:" ubsan_log="log_path=$1/ubsan:" tsan_log="log_path=$1/tsan:" halt=0
  fi
  export ASAN_OPTIONS="${asan_log}detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="${ubsan_log}print_stacktrace=1:halt_on_error=$halt:suppressions=$supp/ubsan.supp"
  export TSAN_OPTIONS="${tsan_log}suppressions=$supp/tsan.supp:second_deadlock_stack=1:history_size=4"
  export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14 TSAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
}
