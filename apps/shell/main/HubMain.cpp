/*
 * Starts the program as the hub and returns runOrvane's exit code.
 */
#include <orvane/shell/Entry.h>

int main(int argc, char** argv)
{
    return orvane::app::runOrvane(argc, argv, orvane::app::Flavor::Hub);
}
