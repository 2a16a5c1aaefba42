// The file dialog shows the classic filters of the core in Qt's form and
// offers the files of a filter whatever the case of their names.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QListView>
#include <QTest>
#include <fstream>
#include <memory>

#include "gui/import/file_dialog.h"
#include "import/parameter_import.h"
#include "temp_dir.h"

namespace palvorin::gui {
namespace {

namespace fs = std::filesystem;

TEST(FileDialog, ClassicFiltersInQtForm) {
    EXPECT_EQ(qtNameFilters(import::parameter_text::Filter),
              (QStringList{"Update Dateien (*.UPD)", "Insert Dateien (*.PRM)", "Beide Dateiarten (*.UPD *.PRM)"}));
    EXPECT_EQ(qtNameFilters("Alle|*.*"), QStringList{"Alle (*.*)"});
    EXPECT_EQ(qtNameFilters("CSV (*.csv);;Alle (*)"), (QStringList{"CSV (*.csv)", "Alle (*)"}));
    EXPECT_TRUE(qtNameFilters("").isEmpty());
}

TEST(FileDialog, OffersMatchingFilesInAnyCase) {
    const fs::path dir = test::makeTempDir();
    for (const char* name : {"werte.upd", "A.UPD", "b.prm", "c.txt"}) std::ofstream(dir / name) << "x";
    std::unique_ptr<QFileDialog> dialog(
        makeFileDialog(nullptr, import::parameter_text::Caption, dir, import::parameter_text::Filter));
    EXPECT_EQ(dialog->windowTitle(), "Parameter/Optionen einlesen");
    // The list fills in the background: wait until it shows what it should, or time out.
    auto shown = [&](const QString& filter, const QStringList& expected) {
        dialog->selectNameFilter(filter);
        dialog->setDirectory(QString::fromStdString(dir.string()));
        dialog->show();
        auto* view = dialog->findChild<QListView*>("listView");
        QStringList names;
        const bool settled = QTest::qWaitFor(
            [&] {
                names.clear();
                const auto root = view->rootIndex();
                for (int r = 0; r < view->model()->rowCount(root); ++r)
                    names << view->model()->index(r, 0, root).data().toString();
                names.sort();
                return names == expected;
            },
            5000);
        EXPECT_TRUE(settled);
        return names;
    };
    const QStringList updates{"A.UPD", "werte.upd"}, both{"A.UPD", "b.prm", "werte.upd"};
    EXPECT_EQ(shown("Update Dateien (*.UPD)", updates), updates);
    EXPECT_EQ(shown("Beide Dateiarten (*.UPD *.PRM)", both), both);
    dialog->hide();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace palvorin::gui
