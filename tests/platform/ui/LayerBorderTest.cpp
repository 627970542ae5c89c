/*
 * Renders small layer trees to an image and reads pixels back to check that a border is drawn only
 * where the layer has an area.
 */
#include "UiTestSupport.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Renderer.h"

using namespace ui;

namespace {

class LayerBorderTest : public ui_test::UiTest {};

TEST_F(LayerBorderTest, LayerWithoutAreaShowsNoBorder) {
    auto root = Layer::create();
    root->setBounds({0, 0, 40, 40});
    auto flat = Layer::create();
    flat->setFrame({0, 20, 40, 0});
    flat->setBorderWidth(1);
    root->addSublayer(flat);
    auto img = Renderer::renderLayer(*root, 1.0);
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x)
            ASSERT_LT(img->pixelAt(x, y).alpha(), 0.01) << x << "," << y;

    // With an area the border shows.
    auto box = Layer::create();
    box->setFrame({0, 10, 40, 20});
    box->setBorderWidth(1);
    root->addSublayer(box);
    img = Renderer::renderLayer(*root, 1.0);
    // The box starts at y = 10 with a border 1 point wide; at scale 1 that fills pixel row 10.
    EXPECT_GT(img->pixelAt(20, 10).alpha(), 0.9);
}

} // namespace
