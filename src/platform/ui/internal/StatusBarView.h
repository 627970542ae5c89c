#pragma once
// Private to the ui target: the status bar a window draws over its content.
#include "ui/View.h"

namespace ui {

class StatusBarView : public View {
public:
    StatusBarView();
    void drawRect(GraphicsContext& context, const Rect& rect) override;
};

} // namespace ui
