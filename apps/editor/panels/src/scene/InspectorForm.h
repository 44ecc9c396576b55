#pragma once

// The pieces the inspector's views share: the row label and the field form of every
// section, the icon of a component's section, the neutral value a row shows when its
// entity is gone, and where a material file may be edited from the inspector.

#include <string_view>

#include <QString>

#include <orvane/scene/FieldDesc.h>

class QFormLayout;
class QLabel;
class QWidget;

namespace orvane::editor {

// A muted label at least 92 px wide.
QLabel* makeRowLabel(const QString& text);
// The form of label and editor rows on `parent`.
QFormLayout* makeFieldForm(QWidget* parent);
// The theme icon name of a component's section ("settings" for the unlisted ones).
QString componentIconName(std::string_view componentKey);
// What a row of this kind shows when there is nothing to read.
FieldValue neutralFieldValue(FieldKind kind);
// Whether the inspector may write the material file `absolutePath`: only inside the
// project folder, with links followed (references come from shared scene files).
bool materialEditable(const QString& projectRoot, const QString& absolutePath);

} // namespace orvane::editor
