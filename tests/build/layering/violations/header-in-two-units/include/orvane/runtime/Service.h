#pragma once

// A second header under the path of the services' own.

namespace orvane {

int serviceValue();

} // namespace orvane
