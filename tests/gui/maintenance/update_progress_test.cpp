/*
 * Checks the update progress list on the main form. Its dock stays hidden until
 * setListVisible(true) and hides again on false. clear drops the lines added before it, and lines
 * added after the list is shown still land in it.
 */
#include "gui/maintenance/update_progress.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QListWidget>
#include <QTest>

#include "gui/mainwindow/hauptform.h"

namespace palvorin::gui {
namespace {

TEST(UpdateProgressList, HiddenUntilDownloadsArePendingAndShowsEveryLine) {
    THauptForm w;
    UpdateProgressList progress(&w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(progress.dock()->isVisible());

    progress.add("Connected");
    // Clearing drops "Connected", so four lines remain and item 0 is version.ini.
    progress.clear();
    progress.add("version.ini");
    progress.add("palvorin_1-09-026.exe");
    progress.setListVisible(true);
    progress.add("Datenübertragung gestartet");
    progress.add("16384 Bytes von insgesamt 200000 empfangen");
    EXPECT_TRUE(progress.dock()->isVisible());
    EXPECT_EQ(w.findChild<QDockWidget*>("UpdateListe"), progress.dock());
    ASSERT_EQ(progress.list()->count(), 4);
    EXPECT_EQ(progress.list()->item(0)->text(), "version.ini");
    EXPECT_EQ(progress.list()->item(2)->text(), QStringLiteral("Datenübertragung gestartet"));

    progress.setListVisible(false);
    EXPECT_FALSE(progress.dock()->isVisible());
}

}  // namespace
}  // namespace palvorin::gui
