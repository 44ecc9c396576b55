#include <orvane/widgets/FieldEditor.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QAbstractItemView>

#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/WheelWithFocus.h>
#include <orvane/widgets/CancelEditOnEscape.h>
#include <orvane/widgets/ColorButton.h>
#include <orvane/widgets/LongText.h>
#include <orvane/widgets/ScrubLabel.h>

#include "NumberBox.h"
#include "UndoKeysOnceWritten.h"

namespace orvane::editor {

namespace {

// Half the largest float: the default range of a description counts as open.
constexpr float kOpenBound = 1.7014117e38f;
constexpr double kOpenRange = 1e9;
constexpr int kFieldSliderSteps = 1000;

// The alternative of the field's kind; a neutral value when the getter broke its
// promise, rather than an exception inside a Qt signal.
template <typename T>
T valueAs(const FieldValue& value)
{
    const T* held = std::get_if<T>(&value);
    return held != nullptr ? *held : T{};
}

int decimalsFor(const FieldDesc& desc)
{
    if (desc.step >= 1.0f) {
        return 1;
    }
    if (!(desc.step > 0.0f)) {
        return 2;
    }
    // The small allowance keeps 0.1 at 2 and 0.01 at 3 despite float rounding.
    const float digits = std::ceil(-std::log10(desc.step) - 1e-4f) + 1.0f;
    return static_cast<int>(std::clamp(digits, 2.0f, 4.0f));
}

NumberBox* makeSpinBox(const FieldDesc& desc)
{
    auto* box = new NumberBox();
    // Decimals first: setting them later would round the range and value again.
    box->setDecimals(desc.kind == FieldKind::Int ? 0 : decimalsFor(desc));
    const double minimum = desc.min <= -kOpenBound ? -kOpenRange : static_cast<double>(desc.min);
    const double maximum = desc.max >= kOpenBound ? kOpenRange : static_cast<double>(desc.max);
    box->setRange(minimum, maximum);
    box->setSingleStep(desc.step);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    app::takeWheelOnlyWithFocus(*box);
    passUndoKeysOnceWritten(*box, [box] { return box->holdsTypedText(); });
    return box;
}

// A float whose range lies inside 0..1 (and is not empty) gets a slider beside its box.
bool wantsSlider(const FieldDesc& desc)
{
    return desc.kind == FieldKind::Float && desc.min >= 0.0f && desc.max <= 1.0f && desc.max > desc.min;
}

QColor toColor(const glm::vec3& value)
{
    return QColor::fromRgbF(std::clamp(value.x, 0.0f, 1.0f), std::clamp(value.y, 0.0f, 1.0f),
                            std::clamp(value.z, 0.0f, 1.0f), 1.0f);
}

// The stored colour with the channels the dialog changed: a channel still equal to
// what the swatch showed keeps its stored value, brought into 0..1, rather than the
// dialog's rounded copy of it.
glm::vec3 editedColour(const glm::vec3& stored, const QColor& edited)
{
    // The swatch and the dialog work in 8 bits per channel (#RRGGBB).
    const QColor shown = toColor(stored);
    const std::array<bool, 3> same{shown.red() == edited.red(), shown.green() == edited.green(),
                                   shown.blue() == edited.blue()};
    const std::array<float, 3> picked{static_cast<float>(edited.redF()), static_cast<float>(edited.greenF()),
                                      static_cast<float>(edited.blueF())};
    glm::vec3 result;
    for (int i = 0; i < 3; ++i) {
        result[i] =
            same[static_cast<std::size_t>(i)] ? std::clamp(stored[i], 0.0f, 1.0f) : picked[static_cast<std::size_t>(i)];
    }
    return result;
}

// Whether `line` shows the stored text already: a refresh then sets nothing, which
// would lay the text out again (and keeps a focused line's cursor and selection).
bool showsStored(const QLineEdit& line, const FieldGetter& getter)
{
    return line.text() == lineEditText(valueAs<std::string>(getter()));
}

template <typename Widget>
void setQuietly(Widget* widget, const auto& apply)
{
    const QSignalBlocker blocker(widget);
    apply(widget);
}

QWidget* numberEditor(const FieldDesc& desc, const FieldGetter& getter, const FieldSetter& setter,
                      Refreshers& refreshers)
{
    NumberBox* box = makeSpinBox(desc);
    const bool isInt = desc.kind == FieldKind::Int;
    const auto read = [getter, isInt] {
        const FieldValue value = getter();
        return isInt ? static_cast<double>(valueAs<std::int32_t>(value)) : static_cast<double>(valueAs<float>(value));
    };
    box->setValue(read());
    cancelEditOnEscape(*box, [box, read] { box->showValue(read()); });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [setter, isInt](double value) {
        if (isInt) {
            setter(FieldValue(static_cast<std::int32_t>(std::lround(value))));
        } else {
            setter(FieldValue(static_cast<float>(value)));
        }
    });
    refreshers.emplace_back([box, read] {
        if (!box->holdsTypedText()) {
            box->showValue(read());
        }
    });
    if (!wantsSlider(desc)) {
        return box;
    }

    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    app::takeWheelOnlyWithFocus(*slider);
    slider->setRange(0, kFieldSliderSteps);
    const float low = desc.min;
    const float span = desc.max - desc.min;
    const auto position = [low, span](double value) {
        return static_cast<int>((value - low) / span * kFieldSliderSteps);
    };
    slider->setValue(position(box->value()));
    layout->addWidget(slider, 1);
    box->setMaximumWidth(64);
    layout->addWidget(box, 0);
    QObject::connect(slider, &QSlider::valueChanged, box, [box, low, span](int step) {
        box->setValue(low + static_cast<double>(span * static_cast<float>(step) / kFieldSliderSteps));
    });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, slider, [slider, position](double value) {
        setQuietly(slider, [&](QSlider* s) { s->setValue(position(value)); });
    });
    refreshers.emplace_back([slider, box, position] {
        if (!slider->isSliderDown()) {
            setQuietly(slider, [&](QSlider* s) { s->setValue(position(box->value())); });
        }
    });
    return row;
}

QWidget* vectorEditor(const FieldDesc& desc, const FieldGetter& getter, const FieldSetter& setter,
                      Refreshers& refreshers)
{
    // The style sheet colours each axis label by its object name (axisX, axisY, axisZ).
    static constexpr std::array<const char*, 3> axes{"X", "Y", "Z"};

    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const glm::vec3 value = valueAs<glm::vec3>(getter());
    std::array<NumberBox*, 3> boxes{};
    for (int i = 0; i < 3; ++i) {
        boxes[i] = makeSpinBox(desc);
        boxes[i]->setProperty(app::theme::kCompact, true);
        boxes[i]->setValue(value[i]);
        auto* label = new ScrubLabel(QString::fromLatin1(axes[i]), boxes[i], row);
        label->setFixedWidth(16);
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(QStringLiteral("axis%1").arg(QLatin1String(axes[i])));
        layout->addWidget(label, 0);
        layout->addWidget(boxes[i], 1);
    }
    // A box shows its component rounded to its decimals: a change writes that box's
    // component into the stored vector, whose other components stay exactly as stored.
    for (int i = 0; i < 3; ++i) {
        QObject::connect(boxes[i], &QDoubleSpinBox::valueChanged, boxes[i], [getter, setter, i](double edited) {
            glm::vec3 written = valueAs<glm::vec3>(getter());
            written[i] = static_cast<float>(edited);
            setter(FieldValue(written));
        });
        cancelEditOnEscape(*boxes[i], [box = boxes[i], getter, i] { box->showValue(valueAs<glm::vec3>(getter())[i]); });
    }
    refreshers.emplace_back([getter, boxes] {
        const glm::vec3 current = valueAs<glm::vec3>(getter());
        for (int i = 0; i < 3; ++i) {
            if (!boxes[i]->holdsTypedText()) {
                boxes[i]->showValue(current[i]);
            }
        }
    });
    return row;
}

QWidget* colorEditor(const FieldGetter& getter, const FieldSetter& setter, Refreshers& refreshers)
{
    auto* button = new ColorButton(nullptr);
    button->setColor(toColor(valueAs<glm::vec3>(getter())));
    // The dialog's colours are compared with the value from before it opened, so that
    // cancelling it puts that value back exactly.
    auto before = std::make_shared<glm::vec3>(valueAs<glm::vec3>(getter()));
    QObject::connect(button, &QPushButton::pressed, button,
                     [getter, before] { *before = valueAs<glm::vec3>(getter()); });
    QObject::connect(button, &ColorButton::colorEdited, button,
                     [setter, before](const QColor& colour) { setter(FieldValue(editedColour(*before, colour))); });
    refreshers.emplace_back([button, getter] { button->setColor(toColor(valueAs<glm::vec3>(getter()))); });
    return button;
}

QWidget* assetEditor(const FieldDesc& desc, const FieldGetter& getter, const FieldSetter& setter,
                     Refreshers& refreshers, const AssetPicker& pickAsset)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* path = new QLineEdit(row);
    path->setReadOnly(true);
    // An empty mesh field falls back to the component's built-in shape.
    path->setPlaceholderText(desc.assetKind == AssetKind::Mesh ? QObject::tr("None (built-in mesh)")
                                                               : QObject::tr("None"));
    const auto show = [path, getter] {
        showWholeOrCut(*path, valueAs<std::string>(getter()));
        path->setToolTip(app::plainToolTip(path->text()));
    };
    show();
    layout->addWidget(path, 1);

    auto* choose = new QToolButton(row);
    choose->setIcon(app::theme::icon(QStringLiteral("open")));
    choose->setToolTip(QObject::tr("Choose asset\u2026"));
    choose->setEnabled(static_cast<bool>(pickAsset));
    QObject::connect(choose, &QToolButton::clicked, row, [row, &desc, setter, pickAsset] {
        if (std::optional<std::string> chosen = pickAsset(row, desc)) {
            setter(FieldValue(std::move(*chosen)));
        }
    });
    layout->addWidget(choose);

    auto* clear = new QToolButton(row);
    clear->setIcon(app::theme::icon(QStringLiteral("close")));
    clear->setToolTip(QObject::tr("Clear"));
    QObject::connect(clear, &QToolButton::clicked, row, [setter] { setter(FieldValue(std::string())); });
    layout->addWidget(clear);

    refreshers.emplace_back([path, getter, show] {
        if (!showsStored(*path, getter)) {
            setQuietly(path, [&](QLineEdit*) { show(); });
        }
    });
    return row;
}

} // namespace

QWidget* createFieldEditor(const FieldDesc& desc, FieldGetter getter, FieldSetter setter, Refreshers& refreshers,
                           const AssetPicker& pickAsset)
{
    switch (desc.kind) {
    case FieldKind::Bool: {
        auto* box = new QCheckBox();
        box->setChecked(valueAs<bool>(getter()));
        QObject::connect(box, &QCheckBox::toggled, box, [setter](bool on) { setter(FieldValue(on)); });
        refreshers.emplace_back(
            [box, getter] { setQuietly(box, [&](QCheckBox* b) { b->setChecked(valueAs<bool>(getter())); }); });
        return box;
    }
    case FieldKind::Int:
    case FieldKind::Float:
        return numberEditor(desc, getter, setter, refreshers);
    case FieldKind::Vec3:
        return vectorEditor(desc, getter, setter, refreshers);
    case FieldKind::Color:
        return colorEditor(getter, setter, refreshers);
    case FieldKind::Text: {
        auto* line = new QLineEdit();
        const auto show = [line, getter] { line->setReadOnly(!showWholeOrCut(*line, valueAs<std::string>(getter()))); };
        show();
        // A text too long for the line shows cut and read-only: leaving it writes nothing.
        // Written, the line holds no typing of its own any more (isModified).
        QObject::connect(line, &QLineEdit::editingFinished, line, [line, setter] {
            if (!line->isReadOnly()) {
                setter(FieldValue(line->text().toStdString()));
                line->setModified(false);
            }
        });
        cancelEditOnEscape(*line, [line, show] { setQuietly(line, [&](QLineEdit*) { show(); }); });
        passUndoKeysOnceWritten(*line, [line] { return line->isModified(); });
        refreshers.emplace_back([line, getter, show] {
            if (!line->isModified() && !showsStored(*line, getter)) {
                setQuietly(line, [&](QLineEdit*) { show(); });
            }
        });
        return line;
    }
    case FieldKind::Enum: {
        auto* combo = new QComboBox();
        app::takeWheelOnlyWithFocus(*combo);
        for (const std::string& option : desc.options) {
            combo->addItem(QString::fromStdString(option));
        }
        combo->setCurrentIndex(valueAs<std::int32_t>(getter()));
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                         [setter](int index) { setter(FieldValue(static_cast<std::int32_t>(index))); });
        refreshers.emplace_back([combo, getter] {
            if (!combo->view()->isVisible()) {
                setQuietly(combo, [&](QComboBox* c) { c->setCurrentIndex(valueAs<std::int32_t>(getter())); });
            }
        });
        return combo;
    }
    case FieldKind::Asset:
        return assetEditor(desc, getter, setter, refreshers, pickAsset);
    }
    return new QWidget();
}

} // namespace orvane::editor
