#pragma once

// The widget behind OvalShape and RoundRectangle. Internal to the layer.

#include "platform/Color.h"

#include <QWidget>

namespace plat {

class ShapeWidget : public QWidget
{
  public:
    explicit ShapeWidget(bool oval) : oval_(oval) {}

    Color fill{255, 255, 255};
    Color border{0, 0, 0};
    int borderWidth = 1;
    int cornerWidth = 10;
    int cornerHeight = 10;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    bool oval_;
};

} // namespace plat
