#pragma once

// Stands in for a third-party library that one inner area uses privately.

namespace fixthird {

int thirdValue();

} // namespace fixthird
