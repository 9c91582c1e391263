#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glim
{

/** Novation's SysEx framing and the LED commands of the RGB models, as their programmer's
    reference manuals give them. */
namespace NovationSysex
{
constexpr std::array<uint8_t, 5> sysexHeader{ 0xF0, 0x00, 0x20, 0x29, 0x02 }; // the model byte follows
constexpr uint8_t sysexEnd = 0xF7;
constexpr uint8_t mk3LedCommand = 0x03;
constexpr uint8_t mk3RgbLighting = 0x03;
constexpr uint8_t mk3PaletteLighting = 0x00;
constexpr uint8_t mk3FlashLighting = 0x01;
constexpr uint8_t mk3PulseLighting = 0x02;
constexpr uint8_t rgbLedCommand = 0x0B;
} // namespace NovationSysex

/** One MIDI message as raw bytes; a SysEx message carries its F0 and F7. */
using MidiBytes = std::vector<uint8_t>;

/** How a Launchpad model takes its LED colours. */
enum class LedProtocol
{
    classic,  // note-ons and CCs carrying a red/green colour code (original Launchpad, Launchpad S)
    mk3Sysex, // F0 00 20 29 02 <model> 03 03 <index> <r> <g> <b> F7, levels 0..127
    rgbSysex  // F0 00 20 29 02 <model> 0B <index> <r> <g> <b> F7, levels 0..63
};

/**
    What differs between Launchpad models: how the output's name shows the model, how to take the
    device over, how to address and colour an LED, and how to hand the device back.

    The LED indices are those of the programmer layout (Session layout on the MK2): the 8 x 8 pads are
    11 (bottom left) to 88 (top right). Plain data; every thread may read the table.
*/
struct LaunchpadProfile
{
    std::string name;
    std::vector<std::string> nameMarks; // any of them in the output's name, ignoring case
    LedProtocol protocol = LedProtocol::classic;
    uint8_t modelByte = 0;                // the SysEx header's device byte
    uint8_t maxLevel = 3;                 // the brightest red, green or blue level
    MidiBytes enter;                      // sent in place of the classic reset at a takeover
    MidiBytes leave;                      // back to the device's own mode, last at shut-down (may be empty)
    MidiBytes allDark;                    // darkens every LED at once (empty: each LED on its own)
    std::vector<uint8_t> allDarkMisses;   // LEDs the all-dark message does not reach
    std::array<uint8_t, 8> topButtons{};  // LED indices of the top row of buttons, left to right
    std::array<uint8_t, 8> sideButtons{}; // the right-hand column, top to bottom
    std::vector<uint8_t> otherLeds;       // LEDs the classic device lacks (logo, left column, bottom rows)
    bool hasDawPort = false;              // the model also lists a DAW port, which ignores lighting

    bool isClassic() const noexcept { return protocol == LedProtocol::classic; }
};

/** Every known profile, most specific first; the classic profile is the last. */
const std::vector<LaunchpadProfile>& launchpadProfiles();

/** The first profile whose name mark appears in the output name (ignoring case), else the classic one. */
const LaunchpadProfile& profileForOutputName (const std::string& outputName);

/** Whether the output is the DAW port of a model that has one: that port drives no LEDs. */
bool isDawPortName (const LaunchpadProfile& profile, const std::string& outputName);

/** The port to choose instead of a DAW port: the same name with "MIDI" for "DAW". */
std::string lightingPortName (const std::string& dawPortName);

/** LED index of pad (row, column), row 0 at the top, column 0 at the left; 0 outside the grid. */
uint8_t padLedIndex (int row, int column) noexcept;

/** A classic red or green level (0..3) on a scale of 0..maxLevel, and back (rounded). */
uint8_t scaledLevel (int classicLevel, int maxLevel) noexcept;
int classicLevel (int scaled, int maxLevel) noexcept;

/** The profile's message that sets one LED to a red/green/blue colour (levels already scaled). */
MidiBytes ledMessage (const LaunchpadProfile& profile, uint8_t index, uint8_t red, uint8_t green,
                      uint8_t blue);

/** Whether the message is the classic reset, B0 00 00. */
bool isClassicReset (const uint8_t* data, size_t size) noexcept;

/** What the classic reset stands for at the point it is sent. */
enum class ClassicReset
{
    takeOver, // the first message of a takeover: the device enters the profile's lighting mode
    darken    // everything dark, and the device handed back
};

/**
    Appends the messages that carry out one classic Launchpad message on the profile's device: the
    same bytes for the classic profile; otherwise one LED message per pad or button, the enter message
    or the darkening for the reset, and nothing for the layout select.
*/
void translateClassicMessage (const LaunchpadProfile& profile, const uint8_t* data, size_t size,
                              ClassicReset reset, std::vector<MidiBytes>& out);

/** Every pad and button dark, then (where the profile has one) the message that hands it back. */
std::vector<MidiBytes> darkeningSequence (const LaunchpadProfile& profile);

} // namespace glim
