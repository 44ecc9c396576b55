// A game library written without the SDK, to prove the loader's refusals: ABI_VERSION
// is the interface version it claims, and OMIT_COLLISION leaves out one entry point.

#include <cstdint>

#define ENTRY extern "C" __attribute__((visibility("default")))

ENTRY int orvane_script_abi()
{
    return ABI_VERSION;
}
ENTRY int orvane_script_count()
{
    return 1;
}
ENTRY const char* orvane_script_name(int)
{
    return "Handmade";
}
ENTRY void* orvane_script_create(int, const void*, std::uint64_t)
{
    return nullptr;
}
ENTRY int orvane_script_start(void*)
{
    return 0;
}
ENTRY int orvane_script_update(void*, float)
{
    return 0;
}
ENTRY void orvane_script_destroy(void*) {}
#ifndef OMIT_COLLISION
ENTRY int orvane_script_collision(void*, std::uint64_t)
{
    return 0;
}
#endif
ENTRY const char* orvane_script_last_error()
{
    return "handmade";
}
