#pragma once

// A label's text fitted into its box (the platform's own; StaticText and the window checks use it).

#include "platform/StaticText.h"

#include <QFont>
#include <QLabel>
#include <QString>

namespace plat {

// The text in lines no wider than width and together no taller than height: wrapped at blanks (a word wider than
// the width breaks before a "/" or "(", so a chord's tensions and bass go to the next line), drawn from the font's
// size down to minSize while it does not fit whole, and at minSize the last line that has room and each line still
// too wide shortened at their end with an ellipsis. A "\n" starts a new line.
FittedText fitText(const QString& text, const QFont& font, int width, int height, int minSize);

// The label of a StaticText: Qt draws its text, or, with a fitting size set, the lines fitText gives.
class FitLabel : public QLabel
{
  public:
    explicit FitLabel(QWidget* parent) : QLabel(parent) {}
    // 0: Qt draws the text as it is.
    int minSize() const { return minSize_; }
    void setMinSize(int size);
    // The lines as drawn now, from the text, the font and the box.
    FittedText fitted() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int minSize_ = 0;
    // The last fit and what it was made from.
    mutable QString fitText_;
    mutable QFont fitFont_;
    mutable QSize fitBox_;
    mutable int fitMin_ = -1;
    mutable FittedText fit_;
};

} // namespace plat
