#pragma once

// The Qt view behind a plat::ListBox. Internal to the layer.

#include <QTableWidget>

namespace plat {

class ListBox;

class ListBoxView : public QTableWidget
{
  public:
    ListBoxView();
    ListBox* owner = nullptr;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

} // namespace plat
