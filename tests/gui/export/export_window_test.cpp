// The export window TDatenExp and the script panel show the export command,
// started from the main window's "E&xport".
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include <sys/stat.h>

#include "export_site.h"
#include "gui/export/export_window.h"
#include "gui/export/script_panel.h"
#include "gui/mainwindow/hauptform.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;

// The main window with its export command, as the program wires it.
struct Station {
    explicit Station(ExportSite& site) : host(&window) {
        window.setOperator(&site.op);
        host.overviewShown = [] { return true; };
        window.setHandler("ExpBtnClick", [this, &site] {
            exporting::ExportCommand(site.ctx(), site.rebuild(), host, site.options()).expBtnClick();
        });
    }
    gui::THauptForm window;
    gui::ExportHostWindow host;
};

TEST_F(ExportTest, ExportButtonShowsTheRunInTheExportWindow) {
    site().finishedFarm(1, 501, "100000001");
    site().rebuildAll();
    Station s(site());
    site().op.tolerateMessages();
    s.window.runCommand("ExpBtnClick");

    auto* window = s.window.findChild<gui::TDatenExp*>("TDatenExp");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Datenexport");
    EXPECT_EQ(window->labelText(), "Anzahl Datensätze exportiert");
    EXPECT_EQ(window->progressValue(), 100);
    EXPECT_FALSE(window->isVisible()) << "closed after the run";
    EXPECT_TRUE(fs::exists(site().exportRoot() / "qob" / "LH_4711_1.ads"));

    // The next export reuses the window; with nothing finished it says so.
    site().op.messages.clear();
    s.window.runCommand("ExpBtnClick");
    EXPECT_EQ(site().op.messages, std::vector<std::string>{" Keinen Betrieb für den Export gefunden !"});
    EXPECT_EQ(s.window.findChildren<gui::TDatenExp*>().size(), 1);
}

TEST_F(ExportTest, ScriptPanelShowsTheScriptAndCancelsTheWait) {
    const fs::path script = site().program() / "sql" / "before_export.sh";
    std::ofstream(script) << "#!/bin/sh\nexec sleep 20\n";
    ::chmod(script.c_str(), 0755);
    site().finishedFarm(1, 501, "100000001");
    site().rebuildAll();
    Station s(site());
    QString shownName, caption;
    // The operator presses the panel's cancel button while the script runs.
    QTimer::singleShot(300, [&] {
        auto* panel = s.window.findChild<gui::ScriptPanel*>("ScriptPanel");
        ASSERT_NE(panel, nullptr);
        shownName = panel->nameText();
        caption = panel->captionText();
        panel->cancelButton()->click();
    });
    site().op.expectMessage("Das Warten auf das Script before_export.sh wurde abgebrochen.\rDer Export wurde nicht "
                            "gestartet.");
    s.window.runCommand("ExpBtnClick");
    EXPECT_EQ(shownName, "before_export.sh");
    EXPECT_EQ(caption, "Script wird ausgeführt");
    EXPECT_FALSE(s.window.findChild<gui::ScriptPanel*>("ScriptPanel")->isVisible());
    EXPECT_FALSE(fs::exists(site().exportRoot() / "qob" / "LH_4711_1.ads"));
}

}  // namespace
}  // namespace palvorin::test
