#include <orvane/core/Uuid.h>

#include <array>
#include <charconv>
#include <mutex>
#include <random>

#include <fmt/format.h>

#include <orvane/core/Platform.h>

namespace orvane {
namespace {

struct Generator {
    std::mutex mutex;
    std::mt19937_64 engine;

    Generator()
    {
        std::array<std::uint32_t, 8> seed{};
        if (!platform::secureRandomBytes(std::as_writable_bytes(std::span(seed)))) {
            // Only kernels without getrandom get here; the standard device is the next best source.
            std::random_device device;
            for (auto& word : seed) {
                word = device();
            }
        }
        std::seed_seq sequence(seed.begin(), seed.end());
        engine.seed(sequence);
    }
};

// Never destroyed: jobs may still draw identifiers while the process exits.
Generator& generator()
{
    static Generator* const instance = new Generator;
    return *instance;
}

} // namespace

std::string Uuid::toString() const
{
    return fmt::format("{:016x}", value_);
}

Uuid Uuid::generate()
{
    Generator& shared = generator();
    std::lock_guard lock(shared.mutex);
    std::uint64_t value = 0;
    while (value == 0) {
        value = shared.engine();
    }
    return Uuid(value);
}

Result<Uuid> Uuid::parse(std::string_view text)
{
    if (text.empty() || text.size() > 16) {
        return makeError("invalid UUID '{}': expected 1-16 hex digits", text);
    }
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no sign, prefix or space in base 16; it must consume everything.
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    if (error != std::errc{} || stop != end) {
        return makeError("invalid UUID '{}': not a hex number", text);
    }
    return Uuid(value);
}

} // namespace orvane
