// Held graph views and pictures of controls and panels.
#include <QPixmap>

#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

int QtProvider::SetGraphViewFrozen(int panel, int control, int frozen) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    g->setFrozen(frozen != 0);
    return 0;
}

int QtProvider::SaveCtrlImage(int panel, int control, const std::string& path) {
    QWidget* w = control == 0 ? panelWidget(panel) : ctrlWidget(panel, control);
    if (!w || path.empty()) return -1;
    QPixmap picture = w->grab();
    // One file pixel per layout pixel, whatever the screen's scale.
    if (picture.size() != w->size())
        picture = picture.scaled(w->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture.save(toQ(path), "PNG") ? 0 : -1;
}

}  // namespace kvex
