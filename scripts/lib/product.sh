# The app's names and where it keeps its files under a HOME, for the scripts and the tests, read
# from their one places: the storage name from the top CMakeLists.txt, the window's title from
# source/core/ProductInfo.h. Sets `storage_name` and `app_title`.
product_root="$(dirname "${BASH_SOURCE[0]}")/../.."
storage_name=$(sed -n 's/^set(GLIMMERBAR_STORAGE_NAME "\([^"]*\)")$/\1/p' "$product_root/CMakeLists.txt")
app_title=$(sed -n 's/^constexpr const char\* title = "\([^"]*\)";$/\1/p' "$product_root/source/core/ProductInfo.h")

# The folder of the settings files, the main settings, the DAW Meter mode's settings and the log
# under the home folder HOME.
app_settings_folder() { echo "$1/.$storage_name"; }
app_settings_file() { echo "$1/.$storage_name/$storage_name.settings"; }
app_daw_settings_file() { echo "$1/.$storage_name/$storage_name.mcu"; }
app_log_file() { echo "$1/.config/$storage_name/$storage_name.log"; }
