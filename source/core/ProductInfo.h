#pragma once

namespace glim
{

/** The product's name, title and version: the one place the code takes them from. The version and
    the storage name are the project's, handed in by the build. */
namespace ProductInfo
{
constexpr const char* name = "Glimmerbar";
constexpr const char* title = "Glimmerbar: Launchpad & Launchpad S";
constexpr const char* version = GLIMMERBAR_VERSION;

/** The name the settings folder, the settings files and the log are stored under (see the
    top CMakeLists.txt: the first releases' name, kept so that users' settings are found again). */
constexpr const char* storageName = GLIMMERBAR_STORAGE_NAME;
} // namespace ProductInfo

} // namespace glim
