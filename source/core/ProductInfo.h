#pragma once

namespace glim
{

/** The product's name, title and version: the one place the code takes them from. The version is
    the project's, handed in by the build. */
namespace ProductInfo
{
constexpr const char* name = "Glimmerbar";
constexpr const char* title = "Glimmerbar: Launchpad & Launchpad S";
constexpr const char* version = GLIMMERBAR_VERSION;

/** The name the settings folder, the settings files and the log are stored under. It stays the
    one the first releases used, so that users' saved settings and logs are found again. */
constexpr const char* storageName = "Lumigrid";
} // namespace ProductInfo

} // namespace glim
