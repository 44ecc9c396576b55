// decodeImage on arbitrary bytes: it must return an error or a whole image, and
// never crash, hang, read outside its input or allocate far beyond what the
// input can fill.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <orvane/assets/Image.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto image = orvane::decodeImage(std::span(data, size));
    if (image) {
        const bool inRange = image->width >= 1 && image->width <= 16384 && image->height >= 1 && image->height <= 16384;
        const std::size_t expected =
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
        if (!inRange || image->pixels.size() != expected) {
            std::abort();
        }
    }
    return 0;
}
