#pragma once

// The New Project dialog's templates as one row of cards, each a picture over the
// template's title. The row never scrolls and never cuts a card off: its cards share
// its width, each as large as that allows between a smallest size and the full
// size, and its height follows theirs. Narrower than its smallest cards it never
// gets, which its minimum size says. GUI thread only.

#include <QListWidget>
#include <QSize>

namespace orvane::app {

class TemplateStrip : public QListWidget {
public:
    // A card's picture at full size; pictures are made at least this large and the
    // strip scales them down to its cards.
    static constexpr QSize kFullPicture{224, 126};

    explicit TemplateStrip(QWidget* parent = nullptr);

    // Every card at full size.
    QSize sizeHint() const override;
    // Every card at its smallest.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The strip's size with every card holding a picture of `picture`'s size.
    QSize sizeWith(QSize picture) const;
    // Makes the cards as large as the strip's width lets all of them be.
    void fitCards();
};

} // namespace orvane::app
