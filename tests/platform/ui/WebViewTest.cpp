/*
 * Drives a web view in a window with pages made from strings and from files in an output folder. A
 * load begins on a turn of the run loop, so the tests start it, let pending work run and then look
 * at the result. They judge it by the delegate's log, the page title, the content height and the
 * pixels of the rendered window. The folder outlives a single test, so files whose absence matters
 * are removed first. The last test checks link resolution as a plain function, without a view.
 */
#include "ui/WebView.h"
#include "UiTestSupport.h"
#include "ui/AutomationDriver.h"
#include "ui/GraphicsContext.h"
#include "ui/Renderer.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

#include <fstream>
#include <sys/stat.h>

using namespace ui;

namespace {

// Keeps the delegate calls in order as short text lines, so that a whole navigation can be
// compared with one list.
class Recorder : public WebViewDelegate {
public:
    std::vector<std::string> log;
    // The answer to each question about a load. Set to false, it refuses the navigation after
    // logging it.
    bool allow = true;
    bool webViewShouldStartLoadWithRequest(WebView&, const net::Request& r,
                                           WebViewNavigationType t) override {
        log.push_back("should " + std::to_string(static_cast<int>(t)) + " " + r.url);
        return allow;
    }
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    // The title is read during the call, so the line also shows that the page was parsed by then.
    void webViewDidFinishLoad(WebView& w) override { log.push_back("finish " + w.title()); }
    void webViewDidFailLoadWithError(WebView&, const core::Error& e) override {
        log.push_back("fail " + std::to_string(e.code));
    }
};

// The tests rely on this layout: the bar fills the first 40 points and the link the next 40, so a
// tap at a height of 60 hits the link. The link and the picture are relative and resolve against
// the address given with the page.
const char* kPage = R"html(<!DOCTYPE html>
<html><head><title>Terms</title>
<style>
  body { margin: 0; font-family: sans-serif; color: #222; }
  .bar { background: #ffd400; height: 40px; }
  a.next { display: block; height: 40px; background: #00c000; color: white; }
  .box { width: 100px; height: 50px; background: #1040ff; border: 4px solid #000; }
</style></head>
<body>
<div class="bar"></div>
<a class="next" href="next.html">Next page</a>
<h1>Terms of Service</h1>
<p>By using the <b>application</b> you agree to <i>these</i> terms.</p>
<ul><li>First point</li><li>Second point</li></ul>
<table><tr><td>Cell one</td><td>Cell two</td></tr></table>
<div class="box"></div>
<img src="dot.png" width="20" height="20">
</body></html>)html";

class WebViewTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dir = outputDir() / "web";
        std::filesystem::create_directories(dir);
        // Another test or an earlier run may have left this file, and the link test needs it to be
        // missing.
        std::filesystem::remove(dir / "next.html");
        // An image beside the page.
        ImageContext ic({20, 20}, true, 1);
        ic.context().setFillColor(Color::redColor());
        ic.context().fillRect({0, 0, 20, 20});
        // Written before a page can ask for it, since the pages refer to it by name.
        ic.image()->writePNG((dir / "dot.png").string());
        window = Window::create({0, 0, 320, 480});
        web = WebView::create({0, 0, 320, 480});
        recorder = std::make_shared<Recorder>();
        web->setDelegate(recorder);
        window->addSubview(web);
        window->makeKeyAndVisible();
    }
    // Ends in a slash, so file names can be appended directly.
    std::string base() const { return "file://" + dir.string() + "/"; }
    std::filesystem::path dir;
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(WebViewTest, RendersASmallPageToPNG) {
    web->loadHTMLString(kPage, base() + "terms.html");
    EXPECT_TRUE(recorder->log.empty()); // loads begin on the next turn of the run loop
    runPending();
    // The delegate is asked first, and the start is reported after it has agreed.
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"should 5 " + base() + "terms.html", "start", "finish Terms"}));
    EXPECT_FALSE(web->isLoading());
    EXPECT_GT(web->scrollView()->contentSize().height, 300);
    auto png = outputDir() / "WebView.png";
    ASSERT_TRUE(Renderer::writePNG(*window, 2.0, png.string()));
    // Read back from disk, so the pixel checks cover the written file too.
    auto img = Image::fromFile(png.string());
    ASSERT_TRUE(img);
    using ui_test::near;
    // The image has two pixels to the point, so this is point (10, 10) in the bar. The colour
    // #ffd400 has a green of 212.
    EXPECT_TRUE(near(img->pixelAt(20, 20), 1, 212 / 255.0, 0));   // the yellow bar
    // Point (300, 50), inside the link block and well to the right of its text.
    EXPECT_TRUE(near(img->pixelAt(600, 100), 0, 192 / 255.0, 0)); // the link block
    // The heading's dark text somewhere below the link.
    bool text = false;
    // Rows 170 to 260 are points 85 to 130, just below the link, which ends at 80. The text colour
    // #222 is about 0.13 in each channel and passes the limit of 0.3.
    for (int y = 170; y < 260 && !text; ++y)
        for (int x = 10; x < 400 && !text; ++x)
            if (img->pixelAt(x, y).red() < 0.3 && img->pixelAt(x, y).green() < 0.3) text = true;
    EXPECT_TRUE(text);
    // The blue box and the red image from the file beside the page.
    bool blue = false, red = false;
    // Steps of two cannot miss the shapes: the picture is 40 pixels across at this scale and the
    // box is larger.
    for (int y = 0; y < img->pixelHeight(); y += 2)
        for (int x = 0; x < 400; x += 2) {
            Color c = img->pixelAt(x, y);
            if (near(c, 16 / 255.0, 64 / 255.0, 1)) blue = true;
            if (near(c, 1, 0, 0)) red = true;
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);
}

TEST_F(WebViewTest, LinksAskTheDelegateThenLoad) {
    web->loadHTMLString(kPage, base() + "terms.html");
    runPending();
    recorder->log.clear();
    recorder->allow = false;
    AutomationDriver driver(window);
    EXPECT_TRUE(driver.tapAt({100, 60}));
    runPending();
    // Type 0 is a tapped link, where loads started by the application log 5. No start follows,
    // because the delegate refused.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"should 0 " + base() + "next.html"}));
    // The page shown before stays in place after the refusal.
    EXPECT_EQ(web->title(), "Terms");
    // Allowed, the link loads; the file does not exist.
    recorder->log.clear();
    recorder->allow = true;
    EXPECT_TRUE(driver.tapAt({100, 60}));
    runPending();
    // The missing file comes to light after the start is reported, so the load ends in a failure
    // and not in silence.
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"should 0 " + base() + "next.html", "start",
                                        "fail " + std::to_string(kWebViewErrorFileDoesNotExist)}));
    // A file that exists.
    std::ofstream((dir / "next.html").string())
        << "<html><head><title>Next</title></head><body>Two</body></html>";
    recorder->log.clear();
    web->loadURL(base() + "next.html");
    runPending();
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"should 5 " + base() + "next.html", "start", "finish Next"}));
}

TEST_F(WebViewTest, StopAndUnsupportedSchemes) {
    web->loadURL(base() + "missing.html");
    // Stopped before the run loop turns, the load is dropped without a single call to the
    // delegate.
    web->stopLoading();
    runPending();
    EXPECT_TRUE(recorder->log.empty());
    web->loadURL("mailto:someone@example.invalid");
    runPending();
    // The three entries are the question, the start and the failure. The size is asserted because
    // the next line reads the third.
    ASSERT_EQ(recorder->log.size(), 3u);
    EXPECT_EQ(recorder->log[2], "fail " + std::to_string(net::kErrorUnsupportedURL));
    // No bounce, as the screens ask.
    web->scrollView()->setBounces(false);
    EXPECT_FALSE(web->scrollView()->bounces());
}

// The page's picture and style sheet are files of this machine, named by absolute file URLs: a
// page of this machine or one the application wrote shows them; a page from the network, even
// one that sets its base to a file URL, neither reads them nor links to them.
TEST_F(WebViewTest, OnlyAPageOfThisMachineReachesItsFiles) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a page reads it.
    std::ofstream((dir / "look.css").string()) << "body { background: #00ff00; }";
    // The link's target exists, so a title that stays "P" comes from a link not followed and not
    // from a missing file.
    std::ofstream((dir / "next.html").string()) << "<html><head><title>Next</title></head></html>";
    const std::string page = "<html><head><title>P</title><base href=\"" + base() +
                             "\"><link rel=\"stylesheet\" href=\"" + base() +
                             "look.css\"></head><body><img src=\"" + base() +
                             "dot.png\" width=\"20\" height=\"20\"><a href=\"" + base() +
                             "next.html\" style=\"display:block;height:60px\">next</a></body></html>";
    // An empty address stands for a page the application wrote itself.
    struct Case {
        std::string pageURL;
        bool reachesFiles;
    };
    const Case cases[] = {{base() + "page.html", true},
                          {"", true},
                          {"https://example.invalid/terms.html", false},
                          {"http://127.0.0.1:9/terms.html", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageURL);
        web->loadHTMLString(page, c.pageURL);
        runPending();
        // Loading the page again puts the title back to "P", which the link check at the end
        // depends on.
        ASSERT_EQ(web->title(), "P");
        auto png = outputDir() / "WebViewFiles.png";
        ASSERT_TRUE(Renderer::writePNG(*window, 2.0, png.string()));
        auto img = Image::fromFile(png.string());
        ASSERT_TRUE(img);
        using ui_test::near;
        EXPECT_EQ(near(img->pixelAt(20, 20), 1, 0, 0), c.reachesFiles) << "the picture";
        // Point (200, 300) lies below the picture and the link, so it shows the body's background,
        // green only if the style sheet was read.
        EXPECT_EQ(near(img->pixelAt(400, 600), 0, 1, 0), c.reachesFiles) << "the style sheet";
        AutomationDriver driver(window);
        recorder->log.clear();
        // The link is a block 60 high under a picture of 20, so a height of 40 falls inside it.
        EXPECT_TRUE(driver.tapAt({100, 40}));
        runPending();
        EXPECT_EQ(web->title(), c.reachesFiles ? "Next" : "P") << "the link";
    }
}

// A page of this machine whose picture is a device that never ends and whose style sheet is a
// FIFO that never answers is shown all the same, without them.
TEST_F(WebViewTest, APageOfThisMachineReadsNoDeviceOrFifo) {
    // Making a FIFO fails if the name is taken, so one left by an earlier run has to go first.
    std::filesystem::remove(dir / "pipe.css");
    ASSERT_EQ(::mkfifo((dir / "pipe.css").c_str(), 0600), 0);
    // Removes the link itself and not what it points to. Creating it again over an old one would
    // throw.
    std::filesystem::remove(dir / "zero.png");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    std::ofstream((dir / "page.html").string())
        << "<html><head><title>Q</title><link rel=\"stylesheet\" href=\"pipe.css\"></head>"
           "<body><img src=\"zero.png\" width=\"20\" height=\"20\">text</body></html>";
    // The load runs inside the next turn of the run loop, so a read that waits on the FIFO or
    // follows the device without end would hang the test here.
    web->loadURL(base() + "page.html");
    runPending();
    EXPECT_EQ(recorder->log.back(), "finish Q");
    std::filesystem::remove(dir / "page.html");
    // Nor is a FIFO or a device taken for the page itself.
    for (const char* name : {"pipe.css", "zero.png"}) {
        recorder->log.clear();
        web->loadURL(base() + name);
        runPending();
        // Both names exist in the folder, yet they are reported like a missing file because they
        // are not regular files.
        EXPECT_EQ(recorder->log.back(), "fail " + std::to_string(kWebViewErrorFileDoesNotExist)) << name;
    }
}

// Each line break starts a line, and a break that another one follows leaves an empty line, as
// in a browser: a mail's "\n\n" shows as a blank line between its paragraphs.
TEST_F(WebViewTest, EachLineBreakStartsALineEvenAnEmptyOne) {
    // Loads the text as one paragraph and returns the height of the whole content, margins
    // included.
    auto height = [&](const std::string& body) {
        web->loadHTMLString("<p>" + body + "</p>", "");
        runPending();
        return web->scrollView()->contentSize().height;
    };
    const double one = height("a");
    // Subtracting the page with one line removes the margins and leaves what one more line adds.
    const double line = height("a<br>b") - one;
    // If a line added nothing, the comparisons below would hold for any number of lines.
    ASSERT_GT(line, 10);
    struct Case {
        const char* body;
        int lines;
    };
    // Three lines mean the height of one plus two more. White space between two breaks adds
    // nothing and the case of the tag does not matter. A break at the very end closes its line
    // without opening another, so "a<br><bR>" has two. The tag "brx" is not a break.
    const Case cases[] = {{"a<br><br>b", 3},  {"a<br><br><br>b", 4}, {"a<BR/>\n <br />b", 3},
                          {"a<br>b<br>c", 3}, {"a<br><bR>", 2},      {"<b>a</b><br><br><i>b</i>", 3},
                          {"a<brx><br>b", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(height(c.body), one + (c.lines - 1) * line) << c.body;
}

// The cases cover the forms a link can take. A relative path replaces what follows the last slash
// of the base, and the base's query goes with it. Two dots climb one folder, a leading slash
// starts at the root, and two slashes keep just the scheme. A fragment is added to the full
// address, a host without a path gains a slash, and a link with its own scheme is returned as it
// is.
TEST(ResolveURL, RelativeLinks) {
    struct Case {
        const char* base;
        const char* link;
        const char* expected;
    } cases[] = {
        {"file:///a/b/c.html", "d.html", "file:///a/b/d.html"},
        {"file:///a/b/c.html", "../d.html", "file:///a/d.html"},
        {"file:///a/b/c.html", "/x/y.css", "file:///x/y.css"},
        {"http://host/a/b.html?q=1", "c.png", "http://host/a/c.png"},
        {"http://host/a/b.html", "#top", "http://host/a/b.html#top"},
        {"https://host/a/", "//cdn/x.js", "https://cdn/x.js"},
        {"http://host", "p.html", "http://host/p.html"},
        {"http://host/a/b.html", "mailto:x@y", "mailto:x@y"},
    };
    for (auto& c : cases)
        EXPECT_EQ(resolveURL(c.base, c.link), c.expected) << c.base << " + " << c.link;
}

} // namespace
