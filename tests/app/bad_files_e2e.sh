#!/usr/bin/env bash
# The real application on damaged settings files and saved states: it starts on defaults, keeps
# the damaged file beside itself as NAME.bad, says so in the log, and quits in order.
set -u
app="$1"

# new_home, launch_app and stop_app: a fresh HOME (with `log` and `settings`), start the app in it
# and wait for its painted window; end it with SIGINT and check its exit.
source "$(dirname "$0")/../lib/harness.sh"
require_display

# The processor's state as the standalone holder stores it: the block written by
# AudioProcessor::copyXmlToBinary (magic, text length, text, zero) in MemoryBlock's base-64
# form "SIZE.CHARS". The optional second argument overrides the length field.
juce_state() {
  perl -e '
    my ($text, $length) = @ARGV;
    $length = length($text) if $length eq "";
    my $block = pack("VV", 0x21324356, $length) . $text . "\0";
    my $table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    my $bits = unpack("b*", $block);
    my $out = length($block) . ".";
    for (my $i = 0; $i * 6 < length($bits); $i++) {
      my $chunk = substr($bits . "00000", $i * 6, 6);
      my $v = 0;
      $v |= substr($chunk, $_, 1) << $_ for 0 .. 5;
      $out .= substr($table, $v, 1);
    }
    print $out;' "$1" "${2:-}"
}

# Decodes the stored state of a settings file back to its XML text.
stored_state_text() {
  perl -ne '
    next unless /name="filterState" val="(\d+)\.([^"]*)"/;
    my ($size, $chars) = ($1, $2);
    my $table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    my $bits = "";
    for my $c (split //, $chars) {
      my $v = index($table, $c);
      $bits .= join "", map { ($v >> $_) & 1 } 0 .. 5;
    }
    my $block = pack("b*", substr($bits, 0, $size * 8));
    print substr($block, 8, unpack("V", substr($block, 4, 4)));' "$1"
}

settings_file() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n%s\n</PROPERTIES>\n' "$1"
}

params() {
  printf '<Parameters>%s</Parameters>' "$1"
}

invalid_utf8() { perl -e 'print "\xc3\x28\x80\xbf\xff\xfe\xe2\x82" x 60'; }
value() { printf '  <VALUE name="%s" val="%s"/>' "$1" "$2"; }

# The damaged files, one generator each.
utf8_settings() { settings_file "$(value shouldMuteInput "$(invalid_utf8)")"; }
deep_settings() { settings_file "$(perl -e 'print "<a>" x 40000')"; }
garbage_settings() { printf 'garbage<<<'; }
other_root() { printf '<OTHER/>'; }
doctype() { printf '<!DOCTYPE p [<!ENTITY e SYSTEM "/etc/hostname">]><PROPERTIES>&e;</PROPERTIES>'; }
negative_state_size() { settings_file "$(value filterState -1.ABCD)"; }
huge_state_size() { settings_file "$(value filterState 2000000000.ABCD)"; }
utf8_mcu() { settings_file "$(value mcuPortName "$(invalid_utf8)")"; }
garbage_mcu() { printf 'not xml at all'; }
nan_state() {
  settings_file "$(value filterState "$(juce_state "$(params '<PARAM id="boostDb" value="nan"/><PARAM id="meterStyle" value="3.0"/>')")")"
}
out_of_range_state() {
  settings_file "$(value filterState "$(juce_state "$(params '<PARAM id="sensitivity" value="500"/><PARAM id="meterStyle" value="3.0"/>')")")"
}
# JUCE looks for the root element in a file's first 8192 bytes alone: more than that before it,
# or a character of its start tag cut at byte 8192 (the "é" is bytes 8191 and 8192).
comments_before_root() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<!-- %s -->\n' "$(perl -e 'print "x" x 9000')"
  printf '<PROPERTIES>\n%s\n</PROPERTIES>\n' "$(value shouldMuteInput 1)"
}
cut_character_in_root() {
  perl -e '
    my $head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES note=\"";
    print $head, "x" x (8191 - length $head), "\xc3\xa9\">\n";'
  printf '%s\n</PROPERTIES>\n' "$(value shouldMuteInput 1)"
}
# The length field (60) ends inside the two bytes of "é".
cut_character_state() {
  settings_file "$(value filterState "$(juce_state "$(params '<PARAM id="meterStyle" value="3.0"/><PARAM id="é" value="1"/>')" 60)")"
}

# name | file | generator | part of the warning | outcome: "moved" (the file is set aside and the
# app starts on defaults), "repaired" (the bad value takes its default, the rest of the state
# stays) or "refused" (the whole saved state is ignored, the rest of the file stays)
cases=(
  "invalid UTF-8|settings|utf8_settings|invalid UTF-8 at byte|moved"
  "deep nesting|settings|deep_settings|nested deeper than|moved"
  "not XML|settings|garbage_settings|a tag without a name|moved"
  "other root|settings|other_root|a root element <OTHER>|moved"
  "document type|settings|doctype|a document type declaration|moved"
  "negative state size|settings|negative_state_size|a saved state whose size|moved"
  "huge state size|settings|huge_state_size|a saved state whose size|moved"
  "invalid UTF-8 in the MCU file|mcu|utf8_mcu|invalid UTF-8 at byte|moved"
  "unparsable MCU file|mcu|garbage_mcu|no element|moved"
  "comments past 8 KiB before the root|settings|comments_before_root|start tag ends past byte 8192|moved"
  "character cut at byte 8192 in the root|settings|cut_character_in_root|start tag ends past byte 8192|moved"
  "nan in the state|settings|nan_state|boostDb is not a number|repaired"
  "out of range in the state|settings|out_of_range_state|sensitivity 500 is outside 80 to 175|repaired"
  "state length cuts a character|settings|cut_character_state|invalid UTF-8|refused"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name which generator warning outcome <<<"$entry"
  new_home bad
  mkdir -p "$(app_settings_folder "$HOME")"
  file="$(app_settings_folder "$HOME")/$storage_name.$which"
  "$generator" >"$file"
  cp "$file" "$HOME/original"

  # Each start must come up within the driver's 15 s, whatever the file holds.
  launch_app || continue
  stop_app

  cmp -s "$file.bad" "$HOME/original" || fail "$name: $file.bad does not hold the damaged file"
  grep "WARNING: " "$log" | grep -q -F -- "$warning" || fail "$name: no warning with '$warning' in the log"
  grep "WARNING: " "$log" | grep -q -F -- "$file" || fail "$name: the warning does not name $file"
  grep -q -F "=== Shutdown ===" "$log" || fail "$name: no orderly shut-down"

  grep -q 'name="shouldMuteInput" val="0"' "$settings" 2>/dev/null || fail "$name: settings not saved at exit"
  [ "$outcome" = moved ] && continue

  # The stored state is now the state in force: the fault does not come back at the next start.
  state=$(stored_state_text "$settings")
  grep -q -F '<PARAM id="boostDb"' <<<"$state" || fail "$name: the state in force was not stored: $state"
  grep -q -i -E 'value="(nan|500)"|é' <<<"$state" && fail "$name: the bad state was stored again: $state"
  if [ "$outcome" = repaired ]; then
    grep -q -F '<PARAM id="meterStyle" value="3.0"/>' <<<"$state" || fail "$name: the good value was lost: $state"
  else
    grep -q -F '<PARAM id="meterStyle" value="1.0"/>' <<<"$state" || fail "$name: the state was not refused: $state"
  fi
done

[ "$failures" -eq 0 ] && echo "bad files end-to-end: all checks passed"
exit $((failures > 0))
