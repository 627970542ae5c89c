/*
 * Checks drawing by its pixels: paths, gradients, text, stretched and encoded images, image files,
 * layer looks and content modes. Tests draw into an ImageContext or render a view tree, then
 * sample chosen points of the resulting image. Drawing coordinates are in points while pixelAt
 * counts pixels, so at scale 2 the sampled positions are doubled. Colours are compared with a
 * tolerance because of smoothed edges and lossy encoding. The image cache, resource root and
 * preferred scale are global, and the test that changes them restores them.
 */
#include "UiTestSupport.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Renderer.h"
#include "ui/Resources.h"
#include "ui/TextLayer.h"

#include <filesystem>

using namespace ui;
using ui_test::near;

namespace {

class DrawingTest : public ui_test::UiTest {};

TEST_F(DrawingTest, FillsStrokesAndRoundedCornersAtScaleTwo) {
    // At scale 2 the 20 points become 40 pixels, so the last pixel in each direction is 39.
    ImageContext ic({20, 20}, false, 2.0);
    auto& g = ic.context();
    g.setFillColor(Color::redColor());
    g.beginPath();
    // Only the top-left corner rounded.
    g.addRoundedRect({0, 0, 20, 20}, 8, RectCorner::TopLeft);
    g.fillPath();
    auto img = ic.image();
    EXPECT_EQ(img->pixelWidth(), 40);
    EXPECT_DOUBLE_EQ(img->size().width, 20);
    EXPECT_TRUE(near(img->pixelAt(20, 20), 1, 0, 0));
    EXPECT_DOUBLE_EQ(img->pixelAt(0, 0).alpha(), 0); // rounded away
    EXPECT_TRUE(near(img->pixelAt(39, 0), 1, 0, 0)); // square corner
    EXPECT_TRUE(near(img->pixelAt(0, 39), 1, 0, 0));

    ImageContext sc({20, 20}, false, 1.0);
    sc.context().setStrokeColor(Color::blueColor());
    sc.context().setLineWidth(2);
    // The line is centred on the rectangle's edge, so a width of 2 at x = 1 covers 0 to 2 and the
    // middle stays empty.
    sc.context().strokeRect({1, 1, 18, 18});
    auto s = sc.image();
    EXPECT_TRUE(near(s->pixelAt(1, 10), 0, 0, 1));
    EXPECT_DOUBLE_EQ(s->pixelAt(10, 10).alpha(), 0);
}

TEST_F(DrawingTest, GradientsFromTopToBottom) {
    ImageContext ic({10, 100}, false, 1.0);
    auto& g = ic.context();
    // The clip lasts until restore, so it does not affect later drawing in the same context.
    g.save();
    g.clipToRect({0, 0, 10, 100});
    // With no positions given the three colours are spread evenly, which puts black at y = 50. At
    // y = 25 the colour is halfway from white to black, about 0.5.
    g.drawLinearGradient({{Color::whiteColor(), Color::blackColor(), Color::whiteColor()}, {}}, {0, 0},
                         {0, 100});
    g.restore();
    auto img = ic.image();
    EXPECT_GT(img->pixelAt(5, 1).red(), 0.9);
    EXPECT_LT(img->pixelAt(5, 50).red(), 0.05);
    EXPECT_GT(img->pixelAt(5, 98).red(), 0.9);
    EXPECT_NEAR(img->pixelAt(5, 25).red(), 0.5, 0.05);
}

TEST_F(DrawingTest, TextStaysInsideItsRectangle) {
    ImageContext ic({200, 60}, false, 2.0);
    auto& g = ic.context();
    g.setFillColor(Color::blackColor());
    Rect r{50, 10, 100, 20};
    Size drawn = g.drawText("A line far too long to fit into the rectangle", r, Font::systemFont(17),
                            LineBreakMode::Clip, TextAlignment::Left, 1);
    EXPECT_LE(drawn.width, 100);
    auto img = ic.image();
    int inside = 0, outside = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x) {
            // Nearly clear pixels are skipped, so faint smoothing at the edge does not count as
            // ink.
            if (img->pixelAt(x, y).alpha() < 0.1) continue;
            // Pixels are halved into points, because the rectangle is given in points and the
            // image has scale 2.
            if (r.contains({x / 2.0, y / 2.0}))
                ++inside;
            else
                ++outside;
        }
    // Makes sure that text was drawn at all; an empty image would also have nothing outside.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(DrawingTest, StretchedImagesKeepTheirCaps) {
    // A 10 x 10 image: red border of 3, green middle.
    ImageContext src({10, 10}, false, 1.0);
    src.context().setFillColor(Color::redColor());
    src.context().fillRect({0, 0, 10, 10});
    src.context().setFillColor(Color::greenColor());
    src.context().fillRect({3, 3, 4, 4});
    // The insets equal the border width, so the border keeps its 3 points while the 4-point green
    // middle is stretched to fill the rest.
    auto caps = src.image()->resizableWithCapInsets({3, 3, 3, 3});
    ImageContext dst({100, 40}, false, 1.0);
    dst.context().drawImage(*caps, Rect{0, 0, 100, 40});
    auto out = dst.image();
    EXPECT_TRUE(near(out->pixelAt(1, 1), 1, 0, 0));
    EXPECT_TRUE(near(out->pixelAt(98, 38), 1, 0, 0));
    EXPECT_TRUE(near(out->pixelAt(50, 20), 0, 1, 0));
    EXPECT_TRUE(near(out->pixelAt(1, 20), 1, 0, 0));
    // Stretchable caps: left 3, top 3, the next point stretches.
    auto stretch = src.image()->stretchableWithCaps(3, 3);
    EXPECT_EQ(stretch->leftCapWidth(), 3);
    // One point stretches after each cap, so the far insets are 10 - 3 - 1 = 6.
    EXPECT_EQ(stretch->capInsets(), EdgeInsets(3, 3, 6, 6));
    // A negative inset stretches from that edge instead of failing.
    auto neg = src.image()->resizableWithCapInsets({-1, 3, 3, 3});
    EXPECT_EQ(neg->capInsets().top, 0);
}

TEST_F(DrawingTest, ImagesEncodeDecodeAndDerive) {
    auto solid = Image::fromColor(Color::rgb255(255, 128, 0), {4, 3}, 2.0);
    EXPECT_EQ(solid->pixelWidth(), 8);
    EXPECT_EQ(solid->pixelHeight(), 6);
    // The scale is passed in again so that 8 x 6 pixels come back as 4 x 3 points.
    auto png = Image::fromData(solid->pngData(), 2.0);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), Size(4, 3));
    EXPECT_TRUE(near(png->pixelAt(3, 3), 1, 128 / 255.0, 0));
    auto jpeg = Image::fromData(solid->jpegData(1.0));
    ASSERT_TRUE(jpeg);
    // JPEG loses detail even at full quality, hence the wider tolerance than for PNG.
    EXPECT_TRUE(near(jpeg->pixelAt(3, 3), 1, 128 / 255.0, 0, 1, 0.03));
    // The added 1 lets both sizes be equal, since an image of one colour may not shrink further.
    EXPECT_LT(solid->jpegData(0.1).size(), solid->jpegData(1.0).size() + 1);
    // Bytes that form no image give null instead of an exception.
    EXPECT_FALSE(Image::fromData({1, 2, 3, 4}));

    auto gray = Image::fromColor(Color::redColor())->grayScale();
    // Pure red turns into its brightness weight of 0.2989, the same in all three channels.
    EXPECT_NEAR(gray->pixelAt(0, 0).red(), 0.2989, 0.01);
    EXPECT_NEAR(gray->pixelAt(0, 0).green(), 0.2989, 0.01);

    // Mask: dark shows, light cuts.
    ImageContext m({2, 1}, false, 1.0);
    m.context().setFillColor(Color::blackColor());
    m.context().fillRect({0, 0, 1, 1});
    m.context().setFillColor(Color::whiteColor());
    m.context().fillRect({1, 0, 1, 1});
    // The left mask pixel is black and keeps the blue; the right one is white and makes it clear.
    auto masked = Image::fromColor(Color::blueColor(), {2, 1})->maskedWith(*m.image());
    EXPECT_NEAR(masked->pixelAt(0, 0).alpha(), 1, 0.01);
    EXPECT_NEAR(masked->pixelAt(1, 0).alpha(), 0, 0.01);

    auto resized = solid->resized({8, 6}, 1.0);
    EXPECT_EQ(resized->pixelWidth(), 8);
    // At scale 1 the 8 pixels stand for 8 points, whereas the source showed the same pixel width
    // as 4 points.
    EXPECT_EQ(resized->size(), Size(8, 6));
}

TEST_F(DrawingTest, ResourceImagesByNameWithScaleVariants) {
    auto dir = outputDir() / "resources-test";
    // Files left by an earlier run could answer a lookup that should fail, so the directory starts
    // empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "images");
    Image::fromColor(Color::redColor(), {10, 10}, 1.0)->writePNG((dir / "images" / "dot.png").string());
    // The two variants differ in colour, so a sampled pixel tells which file was loaded.
    Image::fromColor(Color::blueColor(), {10, 10}, 2.0)->writePNG((dir / "images" / "dot@2x.png").string());
    Image::fromColor(Color::greenColor(), {10, 10}, 2.0)
        ->writePNG((dir / "images" / "bg-568h@2x.png").string());
    auto oldRoot = Resources::root();
    Resources::setRoot(dir.string());
    // The cache is cleared after the root changes and again at the end, so no image is served from
    // another root.
    Image::clearCache();
    auto dot = Image::named("dot");
    ASSERT_TRUE(dot);
    EXPECT_DOUBLE_EQ(dot->scale(), 2.0); // the @2x file first
    EXPECT_EQ(dot->size(), Size(10, 10));
    EXPECT_TRUE(near(dot->pixelAt(0, 0), 0, 0, 1));
    // Compares the pointers, so it holds only if both calls return the same object.
    EXPECT_EQ(Image::named("dot.png"), Image::named("dot.png")); // cached
    auto tall = Image::named("bg-568h");
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->name(), "bg-568h");
    EXPECT_FALSE(Image::named("missing"));
    Image::setPreferredScale(1.0);
    // The 2x image was loaded before, yet the lookup honours the new preference and returns the
    // plain file.
    EXPECT_DOUBLE_EQ(Image::named("dot")->scale(), 1.0);
    Image::setPreferredScale(2.0);
    Resources::setRoot(oldRoot);
    Image::clearCache();
}

TEST_F(DrawingTest, LayerLookBackgroundCornersBorderMaskAndShadow) {
    auto v = View::create({0, 0, 40, 40});
    v->setBackgroundColor(Color::whiteColor());
    auto card = View::create({10, 10, 20, 20});
    card->setBackgroundColor(Color::redColor());
    // The radius is half the card's side, which makes it a circle, so the corner of its box at
    // (10, 10) shows the white behind it.
    card->layer()->setCornerRadius(10);
    card->layer()->setBorderWidth(2);
    card->layer()->setBorderColor(Color::blueColor());
    v->addSubview(card);
    auto img = Renderer::renderView(*v, 1.0);
    EXPECT_TRUE(near(img->pixelAt(20, 20), 1, 0, 0));
    EXPECT_TRUE(near(img->pixelAt(10, 10), 1, 1, 1));         // the corner is round: background shows
    EXPECT_TRUE(near(img->pixelAt(20, 11), 0, 0, 1, 1, 0.1)); // border at the top edge

    card->layer()->setShadowOpacity(1);
    card->layer()->setShadowColor(Color::blackColor());
    card->layer()->setShadowOffset({0, 6});
    card->layer()->setShadowRadius(1);
    card->layer()->setBorderWidth(0);
    img = Renderer::renderView(*v, 1.0);
    // The card ends at y = 30 and the shadow lies 6 points lower, down to about 36, so y = 34
    // shows shadow alone.
    EXPECT_LT(img->pixelAt(20, 34).red(), 0.5); // shadow below the card

    // A mask layer: only its opaque part shows.
    auto mask = Layer::create();
    // The mask's frame is in the card's own coordinates, so it covers x = 10 to 20 of the picture:
    // 15 stays red and 25 shows the white behind.
    mask->setFrame({0, 0, 10, 20});
    mask->setBackgroundColor(Color::blackColor());
    // Shadow and rounding are switched off, so the mask alone decides which pixels show.
    card->layer()->setShadowOpacity(0);
    card->layer()->setCornerRadius(0);
    card->layer()->setMask(mask);
    img = Renderer::renderView(*v, 1.0);
    EXPECT_TRUE(near(img->pixelAt(15, 20), 1, 0, 0));
    EXPECT_TRUE(near(img->pixelAt(25, 20), 1, 1, 1));
}

TEST_F(DrawingTest, ImageViewContentModes) {
    auto red = Image::fromColor(Color::redColor(), {10, 10});
    struct Case {
        ContentMode mode;
        Point inside, outside;
    };
    // Unscaled, the 10-point image centred in 40 x 30 covers x 15 to 25 and y 10 to 20. Aspect fit
    // enlarges it to 30 x 30 from x = 5 to 35, so x = 2 stays clear.
    const Case cases[] = {
        {ContentMode::ScaleToFill, {1, 1}, {-1, -1}},
        {ContentMode::Center, {20, 15}, {5, 5}},
        {ContentMode::Top, {20, 2}, {20, 20}},
        {ContentMode::Left, {2, 15}, {30, 15}},
        {ContentMode::ScaleAspectFit, {20, 15}, {2, 15}},
    };
    for (auto& c : cases) {
        auto root = View::create({0, 0, 40, 30});
        auto iv = ImageView::create({0, 0, 40, 30});
        iv->setImage(red);
        iv->setContentMode(c.mode);
        root->addSubview(iv);
        auto img = Renderer::renderView(*root, 1.0);
        EXPECT_TRUE(near(img->pixelAt(int(c.inside.x), int(c.inside.y)), 1, 0, 0)) << int(c.mode);
        // A negative point marks a mode that fills the whole view, so there is no clear pixel to
        // check.
        if (c.outside.x >= 0) {
            EXPECT_DOUBLE_EQ(img->pixelAt(int(c.outside.x), int(c.outside.y)).alpha(), 0) << int(c.mode);
        }
    }
}

TEST_F(DrawingTest, CustomDrawnLayersAndTextLayers) {
    auto v = View::create({0, 0, 60, 40});
    auto text = TextLayer::create();
    text->setFrame({0, 0, 60, 20});
    text->setString("88");
    text->setFontSize(18);
    text->setForegroundColor(Color::redColor());
    auto drawn = Layer::create();
    drawn->setFrame({0, 20, 60, 20});
    int draws = 0;
    drawn->setDrawCallback([&](Layer&, GraphicsContext& g) {
        // The counter is captured by reference and shows how often the layer really asks for its
        // content.
        ++draws;
        g.setFillColor(Color::greenColor());
        g.fillRect({0, 0, 30, 20});
    });
    // A flipped sublayer draws upside down.
    drawn->setTransform(Transform::scale(-1, 1));
    v->layer()->addSublayer(text);
    v->layer()->addSublayer(drawn);
    auto img = Renderer::renderView(*v, 2.0);
    int red = 0;
    // The first 40 pixel rows are the text layer's 20 points; the green layer begins below them.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (near(img->pixelAt(x, y), 1, 0, 0, 1, 0.2)) ++red;
    EXPECT_GT(red, 20);
    // Pixel (100, 60) is the point (50, 30). Mirroring about the layer's middle maps x = 50 to 10,
    // inside the green half from 0 to 30.
    EXPECT_TRUE(near(img->pixelAt(100, 60), 0, 1, 0)); // mirrored: the green half is on the right
    EXPECT_DOUBLE_EQ(img->pixelAt(20, 60).alpha(), 0);
    Renderer::renderView(*v, 2.0);
    EXPECT_EQ(draws, 1); // drawn once, then kept
    // Marking the layer makes the next render call the callback again; rendering alone reuses the
    // kept content.
    drawn->setNeedsDisplay();
    Renderer::renderView(*v, 2.0);
    EXPECT_EQ(draws, 2);
}

} // namespace
