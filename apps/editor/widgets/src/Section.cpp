/*
 * Builds a foldable panel: a header row with a checkable title button, an optional remove button
 * and an arrow, above a body widget. The title's checked state drives the fold, so toggling it
 * shows or hides the body and swaps the arrow. A click on the remove button is only passed on
 * through removeRequested; nothing here deletes the section.
 */
#include <orvane/widgets/Section.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>

namespace orvane::editor {

namespace {
const QString kExpanded = QStringLiteral("\u25BE");
const QString kCollapsed = QStringLiteral("\u25B8");
} // namespace

Section::Section(const QString& title, const QIcon& icon, bool removable, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sectionHeader"));
    // Lets a style sheet rule paint the background of this plain widget.
    header->setAttribute(Qt::WA_StyledBackground);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(6, 3, 6, 3);
    headerLayout->setSpacing(4);

    title_ = new QToolButton(header);
    title_->setObjectName(QStringLiteral("sectionTitle"));
    title_->setText(title);
    title_->setIcon(icon);
    title_->setIconSize(QSize(15, 15));
    title_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    title_->setCheckable(true);
    // Set before toggled is connected below, so the handler cannot run while arrow_ and body_ are
    // still to be created. It matches their starting state, expanded and visible.
    title_->setChecked(true);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    headerLayout->addWidget(title_);

    if (removable) {
        remove_ = new QToolButton(header);
        remove_->setIcon(app::theme::icon(QStringLiteral("trash")));
        remove_->setIconSize(QSize(13, 13));
        remove_->setToolTip(tr("Remove component"));
        connect(remove_, &QToolButton::clicked, this, &Section::removeRequested);
        headerLayout->addWidget(remove_);
    }

    arrow_ = new QLabel(kExpanded, header);
    arrow_->setObjectName(QStringLiteral("sectionArrow"));
    headerLayout->addWidget(arrow_);

    layout->addWidget(header);
    body_ = new QWidget(this);
    layout->addWidget(body_);

    // A hidden body gives up its place in the layout, so a folded section shrinks to its header
    // and the 8-pixel bottom margin.
    connect(title_, &QToolButton::toggled, this, [this](bool on) {
        body_->setVisible(on);
        arrow_->setText(on ? kExpanded : kCollapsed);
    });
}

Section::~Section() = default;

} // namespace orvane::editor
