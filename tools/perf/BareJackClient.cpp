// A bare JACK client with two audio inputs that reads the peak of every block and does nothing
// else: what any meter on the server costs at least. scripts/perf's yardstick for the window-less
// app, built only by that script. Runs until SIGINT or SIGTERM.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
std::atomic<bool> running{ true };
jack_port_t* inputs[2] = {};
std::atomic<float> peak{ 0.0f };

extern "C" void stop (int)
{
    running.store (false);
}

int process (jack_nframes_t frames, void*)
{
    float blockPeak = 0.0f;

    for (auto* port : inputs)
    {
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (port, frames));

        for (jack_nframes_t i = 0; i < frames; ++i)
            blockPeak = std::max (blockPeak, std::fabs (samples[i]));
    }

    peak.store (blockPeak, std::memory_order_relaxed);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "bare-meter";
    jack_status_t status{};
    auto* client = jack_client_open (name, JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 1;
    }

    inputs[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, nullptr);
    std::signal (SIGINT, stop);
    std::signal (SIGTERM, stop);

    if (inputs[0] == nullptr || inputs[1] == nullptr || jack_activate (client) != 0)
        return 1;

    while (running.load())
        pause();

    jack_deactivate (client);
    jack_client_close (client);
    return 0;
}
