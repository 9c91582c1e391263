// mcu-meter-feed [CLIENT_NAME]: a JACK MIDI client that plays a DAW's Mackie Control surface
// output on its port "out": channel-pressure meters for eight strips about 30 times a second,
// rising and falling like music, with now and then an overload and a record arm. Runs until
// SIGINT or SIGTERM. Used by scripts/soak.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <unistd.h>

namespace
{
std::atomic<bool> running{ true };
jack_port_t* port = nullptr;
jack_nframes_t sampleRate = 48000;
uint64_t framesDone = 0;
uint64_t nextMeterFrame = 0;
uint32_t noise = 12345;
uint32_t step = 0;

uint32_t nextNoise()
{
    noise = noise * 1664525u + 1013904223u;
    return noise >> 8;
}

void writeMessage (void* buffer, jack_nframes_t offset, uint8_t a, uint8_t b, uint8_t c, size_t size)
{
    if (auto* data = jack_midi_event_reserve (buffer, offset, size))
    {
        data[0] = a;
        data[1] = b;
        if (size > 2)
            data[2] = c;
    }
}

/** The JACK process callback: real-time, no allocation, no locks. */
int process (jack_nframes_t frames, void*)
{
    auto* buffer = jack_port_get_buffer (port, frames);
    jack_midi_clear_buffer (buffer);

    while (nextMeterFrame < framesDone + frames)
    {
        const auto offset = (jack_nframes_t) (nextMeterFrame - framesDone);
        ++step;

        for (int strip = 0; strip < 8; ++strip)
        {
            // Each strip swells and fades at its own pace, with some jitter: levels 0..13.
            const double phase = (double) step * (0.02 + 0.007 * strip);
            const double envelope = 0.5 + 0.5 * std::sin (phase) * std::sin (phase * 0.31 + strip);
            const int level =
                (int) std::lround (envelope * 13.0 * (0.85 + 0.15 * (nextNoise() % 100) / 100.0));
            writeMessage (buffer, offset, 0xD0, (uint8_t) (strip * 16 + (level > 13 ? 13 : level)), 0, 2);
        }

        if (step % 97 == 0)
            writeMessage (buffer, offset, 0xD0, (uint8_t) ((nextNoise() % 8) * 16 + 14), 0, 2); // overload
        if (step % 131 == 0)
            writeMessage (buffer, offset, 0xD0, (uint8_t) ((nextNoise() % 8) * 16 + 15), 0, 2); // cleared
        if (step % 211 == 0)
            writeMessage (buffer, offset, 0x90, (uint8_t) (nextNoise() % 8), (step / 211) % 2 ? 0x7F : 0x00,
                          3);

        nextMeterFrame += sampleRate / 30;
    }

    framesDone += frames;
    return 0;
}

void stop (int)
{
    running = false;
}
} // namespace

int main (int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "mcu-meter-feed";
    jack_status_t status;
    auto* client = jack_client_open (name, JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::fprintf (stderr, "mcu-meter-feed: no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    sampleRate = jack_get_sample_rate (client);
    port = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);

    if (port == nullptr || jack_set_process_callback (client, process, nullptr) != 0
        || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "mcu-meter-feed: cannot register or activate\n");
        jack_client_close (client);
        return 1;
    }

    std::signal (SIGINT, stop);
    std::signal (SIGTERM, stop);

    while (running)
        usleep (100000);

    jack_deactivate (client);
    jack_client_close (client);
    return 0;
}
