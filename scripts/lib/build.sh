# Builds with scripts/build (the caller's GLIMMERBAR_* settings apply) and takes the binaries'
# paths from what it prints: sets `app`, `sim`, `device_tool` and `bench` (empty when not built).
# The caller sets `root` to the repository.
build_and_locate() {
  local built
  built=$("$root/scripts/build") || return 1
  app=$(sed -n 's/^app: //p' <<<"$built")
  sim=$(sed -n 's/^sim: //p' <<<"$built")
  device_tool=$(sed -n 's/^device: //p' <<<"$built")
  bench=$(sed -n 's/^bench: //p' <<<"$built")
}
