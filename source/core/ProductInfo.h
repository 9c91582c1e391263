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
} // namespace ProductInfo

} // namespace glim
