#pragma once

// The files the script build writes: the fixed CMake project and entry-point source
// of a game library, and the source of a new behaviour.

#include <QByteArray>
#include <QString>

namespace orvane::app::scripts {

// The generated project's CMakeLists.txt: every .cpp under ORVANE_SCRIPTS_DIR and the
// entry-point source into the loadable module "game" in ORVANE_OUTPUT_DIR.
QByteArray cmakeProjectText();
// orvane_module.cpp: the SDK's entry points, included once.
QByteArray entryPointText();
// A new behaviour class `className`, with start and update filled in as an example.
QByteArray behaviourText(const QString& className);

// Whether `name` can be a C++ class name: an identifier that is not a keyword.
bool isValidClassName(const QString& name);

} // namespace orvane::app::scripts
