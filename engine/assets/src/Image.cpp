#include <orvane/assets/Image.h>

#include <cctype>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <stb_image.h>

#include <orvane/core/FileSystem.h>

#include "JpegStreamCheck.h"
#include "RadianceStreamCheck.h"
#include "ImageLengthCheck.h"

namespace orvane {
namespace {

constexpr int kMaxImageSide = 16384;
// stb_image takes the data length as an int.
constexpr std::size_t kMaxEncodedBytes = 2147483647;
// The reason given for files whose data ends before the image does.
constexpr const char* kTruncatedFault = "truncated file";

bool sideInRange(int side)
{
    return side >= 1 && side <= kMaxImageSide;
}

struct StbImageFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};
template <typename T>
using StbPixels = std::unique_ptr<T, StbImageFree>;

// stb_image keeps its reason per thread; a null pointer must never reach fmt.
const char* decoderReason()
{
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "unknown reason";
}

std::string fileName(const std::filesystem::path& file)
{
    return file.filename().string();
}

// From the last dot of the last component, dot included; lower-cased byte by byte.
std::string lowerExtension(const std::filesystem::path& file)
{
    const std::string name = fileName(file);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// Copies the decoder's pixels; at most 16384² pixels, which may still not fit.
template <typename T>
bool copyPixels(const T* source, std::size_t count, std::vector<T>& target)
{
    try {
        target.assign(source, source + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

Result<ImageData> decodeImage(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > kMaxEncodedBytes) {
        return makeError("image data is empty or too large");
    }
    // Even reading the header of a JPEG file can overflow on a damaged Huffman table.
    const detail::JpegStream jpeg = detail::checkJpegStream(bytes);
    if (jpeg == detail::JpegStream::OversizedTable) {
        return makeError("unsupported or corrupt image ({})", detail::kJpegTableFault);
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
        return makeError("unsupported or corrupt image ({})", decoderReason());
    }
    // Checked from the header, so an oversized claim never reaches the decoder's allocation.
    if (!sideInRange(width) || !sideInRange(height)) {
        return makeError("image size {}x{} is out of range", width, height);
    }
    // The decoders read zeros past the end and allocate the whole image first, so
    // data shorter than the header implies is refused before decoding.
    const bool hdr = stbi_is_hdr_from_memory(bytes.data(), length) != 0;
    const detail::RadianceStream radiance = hdr ? detail::checkRadianceStream(bytes) : detail::RadianceStream::Readable;
    if (radiance == detail::RadianceStream::EndlessRun) {
        return makeError("image decode failed ({})", detail::kRadianceRunFault);
    }
    if (jpeg == detail::JpegStream::Truncated || radiance == detail::RadianceStream::Truncated ||
        !detail::bmpDataComplete(bytes) || !detail::tgaDataComplete(bytes) || !detail::pngChunksComplete(bytes)) {
        return makeError("image decode failed ({})", kTruncatedFault);
    }

    StbPixels<stbi_uc> decoded(stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
    if (!decoded) {
        return makeError("image decode failed ({})", decoderReason());
    }
    if (!sideInRange(width) || !sideInRange(height)) {
        return makeError("image size {}x{} is out of range", width, height);
    }
    ImageData image;
    image.width = width;
    image.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (!copyPixels(decoded.get(), count, image.pixels)) {
        return makeError("image decode failed (out of memory)");
    }
    return image;
}

Result<ImageData> loadImageFile(const std::filesystem::path& file)
{
    auto bytes = fs::readBinaryFile(file);
    if (!bytes) {
        return std::unexpected(std::move(bytes.error()));
    }
    auto image = decodeImage(*bytes);
    if (!image) {
        return makeError("{}: {}", fileName(file), image.error().message);
    }
    return image;
}

Result<HdrImage> loadHdrFile(const std::filesystem::path& file)
{
    auto bytes = fs::readBinaryFile(file);
    if (!bytes) {
        return std::unexpected(std::move(bytes.error()));
    }
    const std::string name = fileName(file);
    if (bytes->empty() || bytes->size() > kMaxEncodedBytes) {
        return makeError("{}: file is empty or too large", name);
    }
    const int length = static_cast<int>(bytes->size());
    if (stbi_is_hdr_from_memory(bytes->data(), length) == 0) {
        return makeError("{}: not a Radiance HDR image", name);
    }
    // The size claimed by the header is refused before the decoder allocates for it.
    // A header stb_image cannot read here is refused by its decoder as well, before
    // any allocation, with the more precise reason.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes->data(), length, &width, &height, &channels) != 0 &&
        (!sideInRange(width) || !sideInRange(height))) {
        return makeError("{}: image size {}x{} is out of range", name, width, height);
    }
    switch (detail::checkRadianceStream(*bytes)) {
    case detail::RadianceStream::Readable:
        break;
    case detail::RadianceStream::EndlessRun:
        return makeError("{}: HDR decode failed ({})", name, detail::kRadianceRunFault);
    case detail::RadianceStream::Truncated:
        return makeError("{}: HDR decode failed ({})", name, kTruncatedFault);
    }

    StbPixels<float> decoded(stbi_loadf_from_memory(bytes->data(), length, &width, &height, &channels, 3));
    if (!decoded) {
        return makeError("{}: HDR decode failed ({})", name, decoderReason());
    }
    if (!sideInRange(width) || !sideInRange(height)) {
        return makeError("{}: image size {}x{} is out of range", name, width, height);
    }
    HdrImage image;
    image.width = width;
    image.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (!copyPixels(decoded.get(), count, image.pixels)) {
        return makeError("{}: HDR decode failed (out of memory)", name);
    }
    return image;
}

bool isImageFile(const std::filesystem::path& file)
{
    const std::string extension = lowerExtension(file);
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".tga" ||
           extension == ".bmp";
}

bool isHdrFile(const std::filesystem::path& file)
{
    return lowerExtension(file) == ".hdr";
}

} // namespace orvane
