// Cost of the audio callback against the work no meter can avoid, and the Launchpad traffic
// that music produces against repainting every pad at every frame.
#include "processor/AppProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 44100.0;
constexpr double fullRepaintPerSecond = 64.0 * 60.0; // 64 pads at 60 frames a second

/** Decaying sine notes over a little noise, in sections of changing loudness and silence. */
class MusicLikeSignal
{
public:
    MusicLikeSignal (double rate, juce::int64 seed)
        : sampleRateHz (rate)
        , random (seed)
    {
    }

    void fill (float* left, float* right, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (--samplesToNextSection <= 0)
                startSection();

            if (--samplesToNextNote <= 0)
                startNote();

            float l = 0.0f, r = 0.0f;

            for (auto& voice : voices)
            {
                const auto s = voice.amplitude * std::sin (voice.phase);
                voice.phase += voice.increment;

                if (voice.phase > juce::MathConstants<float>::twoPi)
                    voice.phase -= juce::MathConstants<float>::twoPi;

                voice.amplitude *= voice.decay;
                l += s * voice.pan;
                r += s * (1.0f - voice.pan);
            }

            const auto noise = noiseLevel * (random.nextFloat() * 2.0f - 1.0f);
            left[i] = sectionGain * (l + noise);
            right[i] = sectionGain * (r + 0.8f * noise);
        }
    }

private:
    struct Voice
    {
        float phase = 0.0f, increment = 0.0f, amplitude = 0.0f, decay = 1.0f, pan = 0.5f;
    };

    void startSection()
    {
        static constexpr std::array<float, 6> gains{ 1.0f, 0.5f, 0.2f, 0.05f, 0.0f, 1.6f };
        sectionGain = gains[(size_t) random.nextInt ((int) gains.size())];
        noiseLevel = 0.01f + 0.04f * random.nextFloat();
        samplesToNextSection = (int) (sampleRateHz * (0.5 + 1.5 * random.nextDouble()));
    }

    void startNote()
    {
        auto& voice = voices[nextVoice];
        nextVoice = (nextVoice + 1) % voices.size();

        const auto frequency = 60.0 * std::pow (2.0, 5.0 * random.nextDouble());
        const auto decaySeconds = 0.05 + 0.55 * random.nextDouble();
        voice.phase = 0.0f;
        voice.increment = (float) (juce::MathConstants<double>::twoPi * frequency / sampleRateHz);
        voice.amplitude = 0.1f + 0.5f * random.nextFloat();
        voice.decay = (float) std::exp (-1.0 / (sampleRateHz * decaySeconds));
        voice.pan = 0.2f + 0.6f * random.nextFloat();
        samplesToNextNote = (int) (sampleRateHz * (0.05 + 0.2 * random.nextDouble()));
    }

    double sampleRateHz;
    juce::Random random;
    std::array<Voice, 4> voices{};
    size_t nextVoice = 0;
    float sectionGain = 1.0f, noiseLevel = 0.02f;
    int samplesToNextNote = 0, samplesToNextSection = 0;
};

/** A few seconds of the signal, made once and replayed block by block. */
struct Recording
{
    Recording()
    {
        MusicLikeSignal signal (sampleRate, 1234);
        left.resize (length);
        right.resize (length);
        signal.fill (left.data(), right.data(), (int) length);
    }

    void copyBlock (juce::AudioBuffer<float>& buffer, size_t& position) const
    {
        const auto n = (size_t) buffer.getNumSamples();

        if (position + n > length)
            position = 0;

        juce::FloatVectorOperations::copy (buffer.getWritePointer (0), left.data() + position, (int) n);
        juce::FloatVectorOperations::copy (buffer.getWritePointer (1), right.data() + position, (int) n);
        position += n;
    }

    static constexpr size_t length = 4 * (size_t) sampleRate;
    std::vector<float> left, right;
};

const Recording& recording()
{
    static const Recording instance;
    return instance;
}

void setParameter (glim::AppProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void prepare (glim::AppProcessor& processor, int blockSize, int style)
{
    setParameter (processor, glim::ParamIds::meterStyle, (float) style);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// The window drains the queue every 8 ms; this many blocks stand for one of its ticks.
int blocksPerTick (int blockSize)
{
    return std::max (1, (int) std::ceil (0.008 * sampleRate / blockSize));
}

void processBlockTime (benchmark::State& state, int style)
{
    const auto blockSize = (int) state.range (0);
    glim::AppProcessor processor;
    prepare (processor, blockSize, style);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<glim::LedMessage> window;
    window.reserve (4096);
    size_t position = 0;
    const auto tick = blocksPerTick (blockSize);
    int block = 0;

    for (auto _ : state)
    {
        recording().copyBlock (buffer, position);
        processor.processBlock (buffer, midi);

        if (++block % tick == 0)
        {
            processor.takeOutgoing (window);
            window.clear();
        }
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// What any peak meter of this kind must do with the block: the same copy in, one absolute
// maximum per channel, the release recurrence when the peak does not rise, and the zeroing.
void unavoidableWorkTime (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto coeff = 1.0f - std::exp (-1.0f / (float) (sampleRate * 0.3));

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::array<float, 2> envelopes{};
    size_t position = 0;

    for (auto _ : state)
    {
        recording().copyBlock (buffer, position);

        for (int c = 0; c < 2; ++c)
        {
            const auto range =
                juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), blockSize);
            const auto peak = std::max (-range.getStart(), range.getEnd());
            auto e = envelopes[(size_t) c];

            if (peak > e)
                e = peak;
            else
                for (int i = 0; i < blockSize; ++i)
                    e += (peak - e) * coeff;

            envelopes[(size_t) c] = e;
        }

        buffer.clear();
        benchmark::DoNotOptimize (envelopes);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

const char* styleName (int style)
{
    static constexpr std::array<const char*, 5> names{ "Left", "Center", "Right", "Wide", "Butterfly" };
    return names[(size_t) style];
}

// A minute of music through the callback and the window's drain, counting the messages queued.
void messageRate (benchmark::State& state, int style)
{
    constexpr int blockSize = 512;
    constexpr double seconds = 60.0;
    double messages = 0.0;

    for (auto _ : state)
    {
        glim::AppProcessor processor;
        prepare (processor, blockSize, style);

        MusicLikeSignal signal (sampleRate, 99);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<glim::LedMessage> window;
        const auto numBlocks = (int) (seconds * sampleRate / blockSize);
        const auto tick = blocksPerTick (blockSize);
        messages = 0.0;

        for (int block = 0; block < numBlocks; ++block)
        {
            signal.fill (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
            processor.processBlock (buffer, midi);

            if ((block + 1) % tick == 0 || block + 1 == numBlocks)
            {
                processor.takeOutgoing (window);
                messages += (double) window.size();
                window.clear();
            }
        }
    }

    const auto perSecond = messages / seconds;
    state.counters["msg_per_s"] = perSecond;
    state.counters["of_full_repaint"] = perSecond / fullRepaintPerSecond;
}

/** Console output as usual, plus the CPU time of each run kept by name for the summary. */
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& reports) override
    {
        for (const auto& run : reports)
            if (! run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                cpuNanoseconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedCPUTime() * toNanoseconds (run.time_unit);

        ConsoleReporter::ReportRuns (reports);
    }

    std::map<std::string, double> cpuNanoseconds;

private:
    static double toNanoseconds (benchmark::TimeUnit unit)
    {
        switch (unit)
        {
            case benchmark::kNanosecond:
                return 1.0;
            case benchmark::kMicrosecond:
                return 1.0e3;
            case benchmark::kMillisecond:
                return 1.0e6;
            case benchmark::kSecond:
                return 1.0e9;
        }

        return 1.0;
    }
};

constexpr std::array<int, 4> blockSizes{ 64, 256, 512, 2048 };
constexpr std::array<int, 2> timedStyles{ glim::MeterStyle::center, glim::MeterStyle::butterfly };

void registerBenchmarks()
{
    for (const auto style : timedStyles)
    {
        auto* b = benchmark::RegisterBenchmark ((std::string ("processBlock/") + styleName (style)).c_str(),
                                                processBlockTime, style);
        for (const auto size : blockSizes)
            b->Arg (size);
    }

    auto* unavoidable = benchmark::RegisterBenchmark ("unavoidableWork", unavoidableWorkTime);
    for (const auto size : blockSizes)
        unavoidable->Arg (size);

    for (int style = 0; style < 5; ++style)
        benchmark::RegisterBenchmark ((std::string ("messageRate/") + styleName (style)).c_str(), messageRate,
                                      style)
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
}

void printSummary (const std::map<std::string, double>& cpu)
{
    std::printf ("\nprocessBlock against the unavoidable work (CPU time per stereo block)\n");
    std::printf ("%8s  %-10s %14s %14s %8s\n", "frames", "style", "processBlock", "unavoidable", "ratio");

    for (const auto size : blockSizes)
    {
        const auto base = cpu.find ("unavoidableWork/" + std::to_string (size));

        for (const auto style : timedStyles)
        {
            const auto timed =
                cpu.find (std::string ("processBlock/") + styleName (style) + "/" + std::to_string (size));

            if (base == cpu.end() || timed == cpu.end())
                continue;

            std::printf ("%8d  %-10s %11.0f ns %11.0f ns %8.2f\n", size, styleName (style), timed->second,
                         base->second, timed->second / base->second);
        }
    }
}

} // namespace

int main (int argc, char** argv)
{
    // The processor's parameter state needs the message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    registerBenchmarks();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    printSummary (reporter.cpuNanoseconds);
    std::printf ("\nFull repaint of 64 pads at 60 frames a second: %.0f messages a second\n",
                 fullRepaintPerSecond);
    return 0;
}
