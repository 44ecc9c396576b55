#pragma once

// The project's script build folder ("Saved/ScriptBuild"), kept inside the project.
// Projects come from other people, and everything the build writes there (the
// generated project, CMake's tree, the compiler's output, the loader's copies) would
// follow a link that a project ships: a link on the way to the folder or anywhere
// below it makes the build refuse, and the generated files are replaced, never
// written through.

#include <QByteArray>
#include <QString>

namespace orvane::app::scripts {

// Creates "Saved/ScriptBuild/src" and "Saved/ScriptBuild/bin" below `projectRoot`
// without following links, checks that nothing below "Saved/ScriptBuild" is a link,
// and writes the generated CMake project and entry-point source into "src" (only
// what changed). False with the reason in `error` (when given): "cannot create
// <build folder>: <reason>" (a link or something else on the way), "<path> is a
// link: the script build writes only inside the project", "cannot write <path>:
// <reason>".
bool writeGeneratedProject(const QString& projectRoot, QString* error);

} // namespace orvane::app::scripts
