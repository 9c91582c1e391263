// Runs a fuzz target once on each input file (or every file of each folder) given, without
// libFuzzer: the plain replay of the seeds and of every crash the fuzzers found. A broken property
// aborts the program, which fails the test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
void replay (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (stream)),
                                   std::istreambuf_iterator<char>());
    std::printf ("replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush (stdout);
    LLVMFuzzerTestOneInput ((const uint8_t*) bytes.data(), bytes.size());
}
} // namespace

int main (int argc, char** argv)
{
    int replayed = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path (argv[i]);

        if (std::filesystem::is_directory (path))
        {
            for (const auto& entry : std::filesystem::directory_iterator (path))
                if (entry.is_regular_file() && entry.path().filename() != ".keep")
                    replay (entry.path()), ++replayed;
        }
        else if (std::filesystem::exists (path))
        {
            replay (path);
            ++replayed;
        }
    }

    std::printf ("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
