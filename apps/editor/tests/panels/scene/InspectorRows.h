#pragma once

// Finds a field of the Inspector as a user does: by its component's section and its
// row's label. Main thread only.

#include <QFormLayout>
#include <QLabel>
#include <QLatin1String>
#include <QWidget>

#include <orvane/panels/InspectorPanel.h>

namespace orvane::editor {

// The editor of the row labelled `label` in the section of the component `key`; null
// when the Inspector shows no such row.
inline QWidget* inspectorRow(const InspectorPanel& inspector, const char* key, const char* label)
{
    auto* section = inspector.content()->findChild<QWidget*>(QString::fromLatin1(key));
    auto* form = section != nullptr ? section->findChild<QFormLayout*>() : nullptr;
    for (int i = 0; form != nullptr && i < form->rowCount(); ++i) {
        if (qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole)->widget())->text() == QLatin1String(label)) {
            return form->itemAt(i, QFormLayout::FieldRole)->widget();
        }
    }
    return nullptr;
}

} // namespace orvane::editor
