// A driver for the fuzz targets where libFuzzer is not available (g++ builds): runs every seed,
// then a fixed number of deterministic mutations of them. It takes the libFuzzer options the
// tests pass (-runs, -seed, -max_total_time; the rest are ignored) and corpus folders or files.
// No coverage feedback: it finds less than libFuzzer, but the same inputs always run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Weak, so a target without this function still links; its address is then null and main skips the
// call.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
using Input = std::vector<uint8_t>;

// A file that cannot be opened gives an empty input.
Input readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Texts that readers of numbers and lists tend to mishandle.
const char* const kTokens[] = {",", "\r\n", "\n", "\r", "0", "-1", "32767", "32768", "-32769", "99999999999",
                               "1e308", "-1e308", "1e-320", "nan", "inf", "True", "False", " ", "\xff", ""};

// Applies one to four random edits in place. On an empty input the bit flip, overwrite, erase and
// copy cases do nothing, while the two insert cases can still make it grow.
void mutate(Input& in, std::mt19937_64& rng) {
    // Gives an index from 0 to n - 1, and 0 for n = 0, where the modulo would divide by zero.
    // Callers pass size() + 1 when the position past the last byte is allowed too.
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 7) {
            case 0:
                if (!in.empty()) in[pick(in.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                if (!in.empty()) in[pick(in.size())] = static_cast<uint8_t>(rng());
                break;
            case 2: in.insert(in.begin() + static_cast<long>(pick(in.size() + 1)), static_cast<uint8_t>(rng())); break;
            case 3:
                if (!in.empty()) {
                    // The length is held to what follows the start, and to 64: with 10 bytes and
                    // at = 7, n is 1 to 3, so the erase cannot run past the end.
                    const size_t at = pick(in.size()), n = 1 + pick(std::min<size_t>(in.size() - at, 64));
                    in.erase(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
                }
                break;
            case 4: {
                const char* t = kTokens[pick(std::size(kTokens))];
                in.insert(in.begin() + static_cast<long>(pick(in.size() + 1)), t, t + std::strlen(t));
                break;
            }
            case 5:
                if (!in.empty()) {
                    const size_t at = pick(in.size()), n = 1 + pick(std::min<size_t>(in.size() - at, 256));
                    // Copied out first, because a vector may not insert a range of its own
                    // elements into itself.
                    const Input chunk(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
                    in.insert(in.begin() + static_cast<long>(pick(in.size() + 1)), chunk.begin(), chunk.end());
                }
                break;
            default: in.resize(pick(in.size() + 1)); break;  // cut short
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    long runs = 1000, seconds = 0;
    uint64_t seed = 1;
    std::vector<Input> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind with position 0 tests for a prefix; substr then skips it, so "-runs=500" leaves
        // "500". A count of zero or less runs the seeds alone.
        if (a.rfind("-runs=", 0) == 0) runs = std::stol(a.substr(6));
        else if (a.rfind("-seed=", 0) == 0) seed = std::stoull(a.substr(6));
        else if (a.rfind("-max_total_time=", 0) == 0) seconds = std::stol(a.substr(16));
        else if (a[0] == '-') continue;
        else if (std::filesystem::is_directory(a)) {
            std::vector<std::filesystem::path> files;
            // Subfolders are not entered; only regular files directly in the folder become seeds.
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());  // the same order on every machine
            for (const auto& f : files) corpus.push_back(readFile(f));
        } else {
            corpus.push_back(readFile(a));
        }
    }
    // One empty seed stands in when none was given, which also keeps the modulo by corpus.size()
    // below from dividing by zero.
    if (corpus.empty()) corpus.emplace_back();
    for (const Input& in : corpus) LLVMFuzzerTestOneInput(in.data(), in.size());
    std::mt19937_64 rng(seed);
    // The clock starts after the seeds have run, so the limit covers the mutations alone. It is
    // tested between runs, and 0 seconds means no limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long done = 0;
    for (; done < runs; ++done) {
        if (seconds > 0 && std::chrono::steady_clock::now() > end) break;
        // Works on a copy, so edits do not pile up from run to run and the seeds stay as loaded.
        Input in = corpus[rng() % corpus.size()];
        mutate(in, rng);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    // The count covers mutated runs; the plain pass over the seeds is not in it.
    std::printf("Done %ld runs over %zu seeds\n", done, corpus.size());
    return 0;
}
