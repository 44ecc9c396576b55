// The one place stb_image's decoders are compiled. Only the formats the engine
// accepts are built in (PNG, JPEG, BMP, TGA, Radiance HDR); every other format is
// refused as unknown. Decoding works on memory only. The library's symbols stay
// inside orvane_assets (hidden visibility), so another copy elsewhere cannot clash.

#include <cstdlib>

// Every block the decoders allocate starts zeroed: some of their state is read
// before it is written when a file is damaged (a JPEG scan that uses a Huffman
// table the file never defined, for one), and must not be leftover memory.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
