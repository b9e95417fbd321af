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

    // Lays out what is still to be laid out, scrolls the cell into view and tells whether its row now stands
    // wholly within the viewport.
    bool scrollRowIntoView(int row, int column);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void updateGeometries() override;
};

} // namespace plat
