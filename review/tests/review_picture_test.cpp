// Page "27816" of the claim review on the Qt backend (offscreen), with the
// pictures drawn from the layout table: its picture is kept in the test's
// build folder as review-27816.png, and every picture of the table exists.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QImage>
#include <QWidget>
#include <filesystem>

#include "platform/gui/qt/qtkit_impl.hpp"
#include "platform/gui/qtkit.hpp"
#include "review/picture_layout.hpp"
#include "review/tests/review_fixture.hpp"
#include "review/ui/review_screens.hpp"

namespace zq::review {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

// Ties the layout table to the picture files: a cell is 48 pixels wide and 22 high, so a picture
// of 10 columns and 2 rows has to measure 480 by 44.
TEST(ReviewPictures, EveryPictureOfTheTableIsDrawn) {
    for (const PictureSize& p : kPictures) {
        const fs::path file = fs::path(ZQ_REVIEW_PICTURES) / (std::to_string(p.picture) + ".bmp");
        QImage img(QString::fromStdString(file.string()));
        // Stops the test here, as the size and pixel checks below mean nothing on an image that
        // did not load.
        ASSERT_FALSE(img.isNull()) << file;
        EXPECT_EQ(img.width(), p.cols * 48) << file;
        EXPECT_EQ(img.height(), p.rows * 22) << file;
        // Black outlines and text on a mostly white picture.
        EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black)) << file;
        long white = 0, black = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                white += c == QColor(Qt::white);
                black += c == QColor(Qt::black);
            }
        EXPECT_GT(white, img.width() * img.height() / 3) << file;
        // A one-pixel outline alone has about twice width plus height black pixels, so this bound
        // holds for a framed picture and fails for a nearly blank one.
        EXPECT_GT(black, img.width() + img.height()) << file;
    }
}

TEST(ReviewPictures, Page27816OnTheQtBackend) {
    // Has to come before makeQtKit, because Qt picks its platform when the application object is
    // created.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because a Qt application keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "zq_review_qt_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<gui::Kit> kit;
    try {
        kit = gui::makeQtKit(argc, argv, {.imageFolder = ZQ_REVIEW_PICTURES});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no offscreen Qt platform: " << e.what();
    }
    auto& qt = static_cast<gui::qt::QtKit&>(*kit);
    testing::ReviewClaim k;
    k.d.s().kit = kit.get();
    const fs::path png = fs::current_path() / "review-27816.png";
    // Removes the picture of an earlier run, so that the image loaded below can only come from
    // this one.
    fs::remove(png);
    std::string title;
    qt.dialogShown = [&](gui::qt::Form& f) {
        title = f.dialog().title();
        EXPECT_TRUE(f.dialog().saveImage(png.string()));
        f.dialog().end(0);
    };
    // The callback ends the dialog without pressing a button, so the page returns the "000" it
    // started with.
    EXPECT_EQ(ui::CTLD27816(k.d.s(), k.c), "000");
    k.d.s().kit = nullptr;
    EXPECT_EQ(title, "Claim # :I-1            Status : Released");
    QImage shot(QString::fromStdString(png.string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 400);
}

}  // namespace
}  // namespace zq::review
