// glimmerbar-jack-device: devices around Glimmerbar on a JACK server, for tests and the headless
// run. A Launchpad stand-in (a MIDI input port that records every message and keeps the pad
// picture) and a DAW stand-in (a MIDI output port for Mackie Control messages, single ones or a
// continuous music-like meter stream, and audio ports that play a sine of known peak). Commands come on
// standard input, one a line; answers go to standard output, each ending with a line "ok" or "error: ...".
#include "core/LedColour.h"
#include "core/LedGrid.h"
#include "testing/LaunchpadModel.h"
#include "testing/JackStandIn.h"
#include "testing/McuMeterStream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

const char* const usage =
    "usage: glimmerbar-jack-device [--launchpad CLIENT] [--daw CLIENT] [--record FILE]\n"
    "commands: tone PEAK | connect-tones CLIENT | connect SOURCE DESTINATION | mcu HEX... |\n"
    "          meters STEPS_PER_SECOND | pads | count | wait-count N [MS] | latency STEPS PEAK |\n"
    "          ports | quit\n";

/** What the Launchpad stand-in received, filled by the recorder thread. It keeps the count of
    every message but only the newest ones, so that a long run does not fill the memory. */
struct DeviceState
{
    static constexpr size_t keptMessages = 1 << 16;

    std::mutex lock;
    glim::LaunchpadModel model;
    std::deque<glim::JackStandIn::Received> messages;
    size_t receivedCount = 0;
};

/** Plays a DAW's meter stream on the stand-in's Mackie Control port at a settable pace, on a
    thread of its own; the command thread's single messages share the port through sendLock. */
class MeterPlayer
{
public:
    MeterPlayer (glim::JackStandIn& dawToUse, std::mutex& sendLockToUse)
        : daw (dawToUse)
        , sendLock (sendLockToUse)
        , thread ([this] { run(); })
    {
    }

    ~MeterPlayer()
    {
        running.store (false);
        thread.join();
    }

    /** Steps a second; 0 stops the stream. */
    void setRate (double stepsPerSecond) noexcept { rate.store (stepsPerSecond); }

private:
    void run()
    {
        auto nextStep = Clock::now();

        while (running.load())
        {
            const auto stepsPerSecond = rate.load();

            if (stepsPerSecond <= 0.0)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
                nextStep = Clock::now();
                continue;
            }

            {
                const std::lock_guard<std::mutex> guard (sendLock);

                for (const auto& message : stream.nextStep())
                    daw.send (message);
            }

            nextStep += std::chrono::duration_cast<Clock::duration> (
                std::chrono::duration<double> (1.0 / stepsPerSecond));
            std::this_thread::sleep_until (nextStep);
        }
    }

    glim::JackStandIn& daw;
    std::mutex& sendLock;
    glim::McuMeterStream stream;
    std::atomic<double> rate{ 0.0 };
    std::atomic<bool> running{ true };
    std::thread thread;
};

bool isPadNoteOn (const std::vector<uint8_t>& bytes)
{
    return bytes.size() == 3 && bytes[0] == glim::LaunchpadMidi::noteOn && bytes[1] % 16 < 8;
}

bool isDark (const glim::LedFrame& pads)
{
    return std::all_of (pads.begin(), pads.end(), [] (uint8_t c) { return c == glim::LedColour::off; });
}

std::string hex (const std::vector<uint8_t>& bytes)
{
    std::string text;
    char digits[4];

    for (auto b : bytes)
    {
        std::snprintf (digits, sizeof (digits), text.empty() ? "%02X" : " %02X", b);
        text += digits;
    }

    return text;
}

template <typename Condition>
bool waitUntil (Condition condition, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);

    while (! condition())
    {
        if (Clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

double percentile (std::vector<double> values, double fraction)
{
    std::sort (values.begin(), values.end());
    const auto index =
        (size_t) std::min ((double) values.size() - 1, std::ceil (fraction * values.size()) - 1);
    return values[index];
}

/** Steps the tone from silence to peak and times the first pad message after each step.
    A PipeWire graph that runs late drops a cycle's MIDI now and then (jackd in synchronous mode
    never does): the pads of that frame keep their old colour, and the app cannot know. A step whose
    picture does not come is therefore measured again after a change that sends those pads anew;
    the count is printed, and more than a few are a failure. */
std::string measureLatency (glim::JackStandIn& daw, DeviceState& state, int steps, float peak)
{
    std::vector<double> frames;
    const double rate = daw.getSampleRate();
    const int maxAskedAgain = std::max (3, steps / 10);
    int askedAgain = 0;

    const auto deviceIsDark = [&state]
    {
        const std::lock_guard<std::mutex> guard (state.lock);
        return isDark (state.model.getPads());
    };

    // Silence, and a dark device, so that the first pad message after the step belongs to it.
    const auto darken = [&]
    {
        daw.setTonePeak (0.0f);

        while (! waitUntil (deviceIsDark, 2000))
        {
            if (++askedAgain > maxAskedAgain)
                return false;

            daw.setTonePeak (peak);
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            daw.setTonePeak (0.0f);
        }

        return true;
    };

    while ((int) frames.size() < steps)
    {
        if (! darken())
            return "error: pads did not go dark before step " + std::to_string (frames.size());

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        const auto stepsBefore = daw.getStepCount();
        daw.setTonePeak (peak);

        if (! waitUntil ([&] { return daw.getStepCount() != stepsBefore; }, 2000))
            return "error: the tone did not change";

        const auto stepFrame = daw.getLastStepFrame();
        uint32_t padFrame = 0;

        const bool lit = waitUntil (
            [&]
            {
                const std::lock_guard<std::mutex> guard (state.lock);

                for (auto it = state.messages.rbegin(); it != state.messages.rend(); ++it)
                {
                    if ((int32_t) (it->frame - stepFrame) < 0)
                        break;

                    if (isPadNoteOn (it->bytes) && it->bytes[2] != glim::LedColour::off)
                        padFrame = it->frame;
                }

                return padFrame != 0;
            },
            2000);

        if (lit)
            frames.push_back ((double) (uint32_t) (padFrame - stepFrame));
        else if (++askedAgain > maxAskedAgain)
            return "error: no pad message after step " + std::to_string (frames.size());
    }

    daw.setTonePeak (0.0f);
    std::ostringstream text;
    text.setf (std::ios::fixed);
    text.precision (1);
    text << "latency steps=" << steps << " p50=" << percentile (frames, 0.5) * 1000.0 / rate
         << "ms p99=" << percentile (frames, 0.99) * 1000.0 / rate
         << "ms max=" << *std::max_element (frames.begin(), frames.end()) * 1000.0 / rate
         << "ms (frames p50=" << percentile (frames, 0.5) << " p99=" << percentile (frames, 0.99) << " at "
         << rate << " Hz; " << askedAgain << " steps measured again, " << daw.getLateCycleCount() << " late cycles)";
    return text.str();
}
} // namespace

int main (int argc, char** argv)
{
    glim::JackStandIn::Options launchpadOptions;
    launchpadOptions.clientName = "Launchpad S";
    launchpadOptions.midiOutputName.clear();

    glim::JackStandIn::Options dawOptions;
    dawOptions.clientName = "Stand-in DAW";
    dawOptions.midiInputName.clear();
    dawOptions.midiOutputName = "mcu";
    dawOptions.audioOutputs = 2;

    std::string recordPath;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];

        if (i + 1 < argc && option == "--launchpad")
            launchpadOptions.clientName = argv[++i];
        else if (i + 1 < argc && option == "--daw")
            dawOptions.clientName = argv[++i];
        else if (i + 1 < argc && option == "--record")
            recordPath = argv[++i];
        else
        {
            std::cerr << usage;
            return 2;
        }
    }

    glim::JackStandIn launchpad (launchpadOptions);
    glim::JackStandIn daw (dawOptions);

    if (! launchpad.isOpen() || ! daw.isOpen())
    {
        std::cerr << "glimmerbar-jack-device: no JACK server\n";
        return 1;
    }

    DeviceState state;
    std::ofstream record;

    if (! recordPath.empty())
        record.open (recordPath);

    std::atomic<bool> running{ true };
    std::thread recorder (
        [&]
        {
            while (running.load())
            {
                auto received = launchpad.takeReceived();

                if (! received.empty())
                {
                    const std::lock_guard<std::mutex> guard (state.lock);

                    for (auto& message : received)
                    {
                        state.model.receive (
                            juce::MidiMessage (message.bytes.data(), (int) message.bytes.size()));

                        if (record.is_open())
                            record << message.frame << ' ' << hex (message.bytes) << '\n';

                        state.messages.push_back (std::move (message));
                        ++state.receivedCount;

                        if (state.messages.size() > DeviceState::keptMessages)
                            state.messages.pop_front();
                    }

                    record.flush();
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    std::mutex sendLock;
    MeterPlayer meters (daw, sendLock);

    std::cout << "ready " << launchpad.getClientName() << ":in " << daw.getClientName() << ":mcu"
              << std::endl;

    for (std::string line; std::getline (std::cin, line);)
    {
        std::istringstream words (line);
        std::string command;
        words >> command;
        std::string answer = "ok";

        if (command.empty() || command[0] == '#')
            continue;

        if (command == "quit")
            break;

        if (command == "tone")
        {
            float peak = 0.0f;
            words >> peak;
            daw.setTonePeak (peak);
        }
        else if (command == "connect-tones")
        {
            std::string client;
            std::getline (words >> std::ws, client);
            std::vector<std::string> inputs;

            for (const auto& port : daw.findPorts (false, true))
                if (port.rfind (client + ":", 0) == 0)
                    inputs.push_back (port);

            const auto tones = daw.getClientName();

            if (inputs.empty())
                answer = "error: no audio inputs of " + client;

            for (size_t i = 0; i < inputs.size() && i < 2; ++i)
                if (! daw.connect (tones + ":tone_" + std::to_string (i + 1), inputs[i]))
                    answer = "error: cannot connect to " + inputs[i];
        }
        else if (command == "connect")
        {
            std::string source, destination;
            words >> source >> destination;

            if (! daw.connect (source, destination))
                answer = "error: cannot connect " + source + " to " + destination;
        }
        else if (command == "mcu")
        {
            std::vector<uint8_t> bytes;

            for (std::string byte; words >> byte;)
                bytes.push_back ((uint8_t) std::stoul (byte, nullptr, 16));

            const std::lock_guard<std::mutex> guard (sendLock);

            if (bytes.empty() || ! daw.send (bytes))
                answer = "error: not sent";
        }
        else if (command == "meters")
        {
            double stepsPerSecond = -1.0;
            words >> stepsPerSecond;

            if (stepsPerSecond < 0.0 || stepsPerSecond > 1000.0)
                answer = "error: steps per second must be 0..1000";
            else
                meters.setRate (stepsPerSecond);
        }
        else if (command == "pads")
        {
            const std::lock_guard<std::mutex> guard (state.lock);
            const auto& pads = state.model.getPads();

            for (int row = 0; row < 8; ++row)
            {
                for (int column = 0; column < 8; ++column)
                    std::cout << (column > 0 ? " " : "") << (int) pads[(size_t) (row * 8 + column)];

                std::cout << '\n';
            }
        }
        else if (command == "count")
        {
            const std::lock_guard<std::mutex> guard (state.lock);
            std::cout << state.receivedCount << '\n';
        }
        else if (command == "wait-count")
        {
            size_t count = 0;
            int milliseconds = 5000;
            words >> count >> milliseconds;

            if (! waitUntil (
                    [&]
                    {
                        const std::lock_guard<std::mutex> guard (state.lock);
                        return state.receivedCount >= count;
                    },
                    milliseconds))
                answer = "error: fewer than " + std::to_string (count) + " messages";
        }
        else if (command == "latency")
        {
            int steps = 50;
            float peak = 0.2f;
            words >> steps >> peak;
            const auto result = measureLatency (daw, state, std::max (1, steps), peak);

            if (result.rfind ("error", 0) == 0)
                answer = result;
            else
                std::cout << result << '\n';
        }
        else if (command == "ports")
        {
            for (bool midi : { true, false })
                for (bool inputs : { true, false })
                    for (const auto& port : daw.findPorts (midi, inputs))
                        std::cout << (midi ? "midi " : "audio ") << (inputs ? "in " : "out ") << port << '\n';
        }
        else
        {
            answer = "error: unknown command " + command;
        }

        std::cout << answer << std::endl;
    }

    running.store (false);
    recorder.join();
    return 0;
}
