// The import window TDatenImp shows the run of an import command.
#include <gtest/gtest.h>

#include <QLabel>

#include "import/commands.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/import_window.h"
#include "msc_line.h"
#include "msc_site.h"
#include "processing/rebuild.h"

namespace palvorin::import {
namespace {

using test::mscField;

// Uses the import site's helpers: source() for an input directory, writeFile, conn, ctx and the
// scripted operator op.
class ImportWindowTest : public test::ImportSiteTest {};

TEST_F(ImportWindowTest, ShowsTheCountersOfTheAnalysisImport) {
    const auto src = source(2, "msc");
    test::MscLineSpec s;
    // Three records carry the same three codes; the test expects them to give 3 records read, 2
    // analyses taken and 1 batch.
    s.codes = {"#F0/", "#F3/", "#01/"};
    s.records = {{mscField("#F0/", "11"), mscField("#F3/", "1"), mscField("#01/", "4.00")},
                 {mscField("#F0/", "0"), mscField("#F3/", "2"), mscField("#01/", "4.10")},
                 {mscField("#F0/", "13"), mscField("#F3/", "3"), mscField("#01/", "4.20")}};
    writeFile(src / "A.TXT", test::mscLine(s));
    // The host window is parented to the main form, where the import window is then looked up by
    // its object name.
    gui::THauptForm main;
    gui::ImportHostWindow host(&main);
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    ImportCommands commands(ctx(), rebuild, host);
    // The closing message is expected before the command runs and shows it.
    op.expectMessage("1 Batches eingelesen");
    ASSERT_EQ(commands.mscEinlesenClick(), CommandOutcome::Done);

    auto* window = main.findChild<gui::TDatenImp*>("TDatenImp");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Datenimport");
    EXPECT_FALSE(window->isVisible()) << "closed after the command";
    EXPECT_EQ(window->counterText(0), "3");  // records read
    EXPECT_EQ(window->counterText(2), "2");  // analyses taken
    EXPECT_EQ(window->counterText(3), "1");  // batches
    EXPECT_EQ(window->gaugeValue(0), 100);
    QStringList captions;
    for (auto* l : window->findChildren<QLabel*>()) captions << l->text();
    // Each caption listed in kCounterCaptions must appear as the text of some label in the window,
    // whatever its position.
    for (const char* c : gui::TDatenImp::kCounterCaptions) EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;

    // A second command uses the same window.
    writeFile(src / "B.TXT", test::mscLine(s));
    op.expectMessage("1 Batches eingelesen");
    ASSERT_EQ(commands.mscEinlesenClick(), CommandOutcome::Done);
    // After a second import, exactly one import window still exists under the main form.
    EXPECT_EQ(main.findChildren<gui::TDatenImp*>().size(), 1);
}

}  // namespace
}  // namespace palvorin::import
