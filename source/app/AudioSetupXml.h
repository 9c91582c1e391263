#pragma once

namespace glim
{

/** The names JUCE's AudioDeviceManager gives its saved state (createStateXml) and reads back. */
namespace AudioSetupXml
{
constexpr const char* tag = "DEVICESETUP";
constexpr const char* deviceType = "deviceType";
constexpr const char* inputDeviceName = "audioInputDeviceName";
constexpr const char* outputDeviceName = "audioOutputDeviceName";
constexpr const char* bothDevicesName = "audioDeviceName"; // one device for both directions
} // namespace AudioSetupXml

} // namespace glim
